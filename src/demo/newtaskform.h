#pragma once
// The new-task step of the walkthrough: the pictures of the client's new-task wizard before
// and after the import, with the form's own buttons over the pictured ones. Steps:
// CSP1 (empty): "导入名单" in a red frame; CSP2 (list imported): "创建分班任务" in a red
// frame, "清空数据" back to CSP1.

#include <QDialog>

class QLabel;
class QPushButton;
class PointerLabel;
class RedFrame;

class DemoNewTaskForm : public QDialog {
  Q_OBJECT
public:
  explicit DemoNewTaskForm(QWidget *owner);

  // The two steps; every control listed in the step table is set.
  void CSP1();
  void CSP2();

  QLabel *Image1 = nullptr;
  QLabel *Image2 = nullptr;
  QPushButton *BtnImport = nullptr;
  QPushButton *BtnClear = nullptr;
  QPushButton *BtnOK = nullptr;
  QPushButton *BtnCancel = nullptr;
  RedFrame *Shape1 = nullptr;
  RedFrame *Shape2 = nullptr;
  PointerLabel *指示1 = nullptr;
  PointerLabel *指示2 = nullptr;

public slots:
  // "导入名单": the import progress window, then CSP2.
  void BtnImportClick();
  // "清空数据": CSP1.
  void BtnClearClick();
  // "创建分班任务": the success message, then closes with OK.
  void BtnOKClick();
};

using TFM新建任务 = DemoNewTaskForm;

namespace 新建任务 {
// Shows the form modally over owner; true when it closed with OK.
bool Dialog(QWidget *owner);
} // namespace 新建任务
