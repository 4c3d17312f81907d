#pragma once
// The account password: typed twice (blanks do not count), sent with ChangePassword. The
// new password becomes the one every later call passes only when the service took it (the
// call returned without a fault).

#include <QDialog>

class QLineEdit;
class QPushButton;

class TfmSetPW : public QDialog {
  Q_OBJECT
public:
  explicit TfmSetPW(QWidget *AOwner);

  QLineEdit *ed1;
  QLineEdit *ed2;
  QPushButton *btnOK;
  QPushButton *btnCancel;

public slots:
  void onOkClicked();
};

// Shows the dialog modally with owner as owner and frees it; true when it ended with OK.
bool OpenSetPWDialog(QWidget *owner);
