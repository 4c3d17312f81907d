#pragma once
// The login dialog: the operator logs in by mobile number and SMS code (first tab) or by
// account and password (second tab). A successful login loads the login reply into the
// program (ApplyLoginReply) and sets the logged-in state; an account login whose profile
// demands it must also pass the forced mobile verification (submitmpform.h). On request
// the dialog remembers the user code, password and mobile number in the settings file, and
// it opens on the tab used last.
//
// Opening the dialog writes nothing: the handlers that write remembered values are attached
// only after the remembered values have been loaded into the controls.

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTimer;
class TTabPager;

class TfmLogin2022 : public QDialog {
  Q_OBJECT
public:
  explicit TfmLogin2022(QWidget *AOwner = nullptr);

  // The way BtnOK logs in: it follows the active tab.
  enum class LoginWay { Mobile, Account };
  LoginWay BtnOKWay() const { return FBtnOKWay; }

  TTabPager *TabPager;
  QWidget *tab手机验证;
  QWidget *tab帐号验证;
  QLineEdit *edMP;
  QLineEdit *edVC;
  QPushButton *btnSendVC;
  QCheckBox *ck记住手机;
  QLineEdit *edUserCode;
  QLineEdit *edPassword;
  QCheckBox *ck记住帐号;
  QCheckBox *ck记住密码;
  QPushButton *BtnOK;
  QPushButton *BtnCancel;
  QLabel *lbQQ;
  QLabel *imgQQ;
  QMenu *pmQQCopy;
  QPushButton *lb账密找回;
  QLabel *lbTopic;
  QTimer *Timer;
  // Seconds left before another SMS code may be asked for.
  int F再次发送许可倒计时 = 0;

  void BtnOKClick_手机直登();
  void BtnOKClick_帐号登录();

public slots:
  // The pager's page change: fonts of the two titles, BtnOK's way and hint.
  void onTabChanged(int previous, int current);
  void onSendCodeClicked();
  void onTimerTick();
  // BtnOK: the login of the active tab.
  void onOkClicked();
  void onMobileLoginClicked();
  void onAccountLoginClicked();
  void onContactClicked();
  void onContactMenuAboutToShow();
  void onRecoveryLinkClicked();

protected:
  void showEvent(QShowEvent *event) override;

private:
  void loadRemembered();
  void attachRememberHandlers();

  LoginWay FBtnOKWay = LoginWay::Mobile;
};

// Creates the dialog, shows it modally and frees it; true when the operator logged in.
bool ShowLoginDialog();
