#pragma once
// The forced mobile verification after an account login whose profile demands it: the
// operator proves a mobile number with an SMS code, and the number, the code and the
// account go to the service enciphered (ISr.SubmitMP).

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

class TfmSubmitMP : public QDialog {
  Q_OBJECT
public:
  explicit TfmSubmitMP(QWidget *AOwner);

  QLabel *lbHeading;
  QLineEdit *edMP;
  QLineEdit *edVC;
  QPushButton *btnSendVC;
  QPushButton *BtnOK;
  QPushButton *btnCancel;
  QTimer *Timer;
  int F再次发送许可倒计时 = 0;

public slots:
  void onSendCodeClicked();
  void onTimerTick();
  void onOkClicked();
};

// The payload of SubmitMP: {"BrandRestricted", "UserCode", "MP", "vcUserInputed", "Ticket"}
// as compact JSON, enciphered with EncryptTextHex under the installation's forced-verification
// key. The ticket is the one the password login handed out (ClientUser.SubmitMPTicket): the
// key is in every installation, the ticket only with the one who logged in.
QString MakeSubmitMPPayload(const QString &brand, const QString &userCode, const QString &mp,
                            const QString &code, const QString &ticket);

// Shows the verification modally with owner as owner and frees it; true when it was
// accepted by the service.
bool ShowSubmitMPDialog(QWidget *owner);
