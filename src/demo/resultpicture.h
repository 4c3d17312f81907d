#pragma once
// The end of the export: a full-window picture of an exported result workbook, a note that
// it only stands for the workbook, and two ways out ("关闭" and the small close button over
// the pictured window's own).

#include <QDialog>

class QLabel;
class QPushButton;
class QToolButton;

class DemoResultPicture : public QDialog {
  Q_OBJECT
public:
  explicit DemoResultPicture(QWidget *owner = nullptr);

  QLabel *Image1 = nullptr;
  QLabel *Label1 = nullptr;
  QPushButton *RzButton1 = nullptr;
  QToolButton *BtnClose = nullptr;
};

using TFM结果Excel = DemoResultPicture;

namespace 结果Excel {
// Shows the picture modally, centred on the screen, until one of its buttons closes it.
void Dialog(QWidget *owner);
} // namespace 结果Excel
