#pragma once
// Logging in again when the service says the login has expired (a token lives a working
// day). The program's session renewer (sessionrenewal.h) first logs in silently with the
// password the operator asked the settings file to remember, when it is the logged-in
// account's; otherwise it asks the operator in TfmRelogin: the account's password, or a
// code texted to the account's mobile number. Only a login of the same account counts; the
// profile, the rules and the open tasks stay as they are, so no work is lost while the
// command that met the expired login waits.

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

class TfmRelogin : public QDialog {
  Q_OBJECT
public:
  explicit TfmRelogin(QWidget *AOwner);

  QLabel *lbTopic;
  QLabel *lbUserCode;
  QLineEdit *edPassword;
  QLineEdit *edMP;
  QLineEdit *edVC;
  QPushButton *btnSendVC;
  QPushButton *BtnOK;
  QPushButton *BtnCancel;
  QTimer *Timer;
  int F再次发送许可倒计时 = 0;

public slots:
  // By the code when one was typed, else by the password.
  void onOkClicked();
  void onSendCodeClicked();
  void onTimerTick();
};

// Installs the session renewer of the desktop program: a login with the remembered user code
// and password of the settings file when the remembered code is the logged-in account's
// (never another account's; after one failure not again in this run), else TfmRelogin
// (application-modal, without owner: the window of the waiting command is disabled). The
// new session's token becomes CurrentPassword.
void InstallSessionRenewer();
