#pragma once
// The warning shown when the new-task wizard's balance mode is switched to the
// point-by-point mode: it explains the mode and asks for an explicit confirmation.

#include <QDialog>

class QLabel;
class QPushButton;

// TFM超强逐点均衡启用警示 (an ASCII class name: moc cuts names at their first Chinese character).
class BalanceModeWarningForm : public QDialog {
  Q_OBJECT
public:
  explicit BalanceModeWarningForm(QWidget *owner);

  // 6 confirmed, 2 given up, 7 closed any other way (the value until a button is pressed).
  int MessageResult = 7;

  QLabel *lb = nullptr;
  QLabel *lbText超强用户 = nullptr;
  QPushButton *BtnOK = nullptr;
  QPushButton *BtnCancel = nullptr;

public slots:
  void BtnOKClick();
  void BtnCancelClick();
};

using TFM超强逐点均衡启用警示 = BalanceModeWarningForm;

// Shows the warning modally and gives its MessageResult.
int Confirm超强逐点均衡(QWidget *owner);
