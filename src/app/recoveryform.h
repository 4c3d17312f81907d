#pragma once
// The account recovery, opened from the login dialog's recovery link: the operator names the
// region and school, a mobile number and the SMS code sent to it; the service finds the
// account of that number and gives it a new password of its own, which it sends to that
// number as it sends codes; the dialog shows the user code and says where the password went
// (the next login with it must set a new one). After a success the inputs are locked and
// BtnGet shows the result again.

#include <QDialog>
#include <QString>

// The result's third line.
inline const QString kRecoveredPasswordText = QStringLiteral("新密码已通过短信发至您的手机");

class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTimer;

class TfmAccountRecovery : public QDialog {
  Q_OBJECT
public:
  explicit TfmAccountRecovery(QWidget *AOwner);

  QLabel *lbTitle;
  QLineEdit *edSchool;
  QLineEdit *edMP;
  QLineEdit *edVC;
  QLabel *lbSchool提示;
  QLabel *lbMP提示;
  QLabel *lbVC提示;
  QPushButton *btnSendVC;
  QPushButton *BtnGet;
  QLabel *lbServiceQQ;
  QLabel *imgServiceQQ;
  QMenu *pmQQCopy;
  QTimer *Timer;
  // The user code the service found; empty until a recovery succeeded.
  QString FUserCode;
  int F再次发送许可倒计时 = 0;

  // The three lines of the result window.
  QString ResultText() const;

public slots:
  void onSchoolEntered();
  void onSchoolLeft();
  void onMobileLeft();
  void onCodeLeft();
  void onSendCodeClicked();
  void onTimerTick();
  void onGetClicked();
  void onContactClicked();
  void onContactMenuAboutToShow();

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  // "请正确填写地区及学校全称！" when the school fails its test.
  bool checkSchool();
  void showResult();
};

// The dialog's own name (moc takes ASCII class names only).
using Tfm帐密找回 = TfmAccountRecovery;

// Shows the recovery modally with owner as owner and frees it.
void ShowAccountRecovery(QWidget *owner);
