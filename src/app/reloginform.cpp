/*
 * Renews an expired session while the program keeps running. RenewExpiredSession, installed as the
 * session renewer, first tries a silent login with the remembered password and otherwise opens
 * TfmRelogin, if it runs on the application's thread. The dialog takes either a mobile number with
 * an SMS code or the account's password. On each path the reply's user code must equal
 * CurrentUserCode() before the new token is stored, so a session cannot pass to another account.
 */
#include "app/reloginform.h"

#include "app/accountdialogparts.h"
#include "app/clientsettings.h"
#include "app/logininputs.h"
#include "foundation/kwerror.h"
#include "foundation/prompter.h"
#include "service/attachmentcodec.h"
#include "service/brandinfo.h"
#include "service/clientuser.h"
#include "service/cuclasses.h"
#include "service/currentaccount.h"
#include "service/isr.h"
#include "service/sessionrenewal.h"
#include "service/soaperror.h"
#include "ui/dialogs/dialogparts.h"
#include "ui/widgets/looks.h"
#include "ui/widgets/modal.h"
#include "ui/widgets/slotguard.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

// The account of a login reply; empty when the reply cannot be read.
TClientUser replyAccount(const QByteArray &attachment) {
  try {
    const QJsonObject user =
        AttachmentToJson(attachment).object().value(u"ClientUser"_s).toObject();
    return TClientUser::CreateFromJosn(user);
  } catch (const KwError &) {
    // An empty account has no user code, so while an account is logged in the callers' comparison
    // with CurrentUserCode() refuses an unreadable reply just like another account's.
    return {};
  }
}

// The number only prefills an edit, so settings that cannot be read count as no number and do not
// keep the dialog from opening.
QString rememberedMobile() {
  TCulinfoRemember remembered;
  try {
    LoadRememberedLogin(remembered);
  } catch (const KwError &) {
    return {};
  }
  return remembered.RememberMobilephone ? remembered.RememberedMobilephone : QString();
}

// A login of another account must not take over this session.
bool isThisAccount(const TClientUser &account) {
  if (account.UserCode == CurrentUserCode())
    return true;
  prompter().inform(u"请用当前帐号“%1”登录！"_s.arg(CurrentUserCode()), kPromptCaption,
                    PromptIcon::Warning);
  return false;
}

} // namespace

TfmRelogin::TfmRelogin(QWidget *AOwner) : QDialog(AOwner, kFormFlags) {
  setObjectName(u"fmRelogin"_s);
  setWindowTitle(u"重新登录"_s);
  setWindowModality(Qt::ApplicationModal);

  lbTopic = new QLabel(SessionRenewalReason() + u"（未保存的内容仍在）"_s, this);
  lbTopic->setObjectName(u"lbTopic"_s);
  lbTopic->setWordWrap(true);
  lbTopic->setFont(partFont(u"微软雅黑"_s, 10, true));
  // The user code is a label and not an edit, because only the current account may log in here.
  lbUserCode = new QLabel(CurrentUserCode(), this);
  lbUserCode->setObjectName(u"lbUserCode"_s);
  edPassword = new QLineEdit(this);
  edPassword->setObjectName(u"edPassword"_s);
  edPassword->setEchoMode(QLineEdit::Password);
  edMP = new QLineEdit(this);
  edMP->setObjectName(u"edMP"_s);
  edMP->setText(rememberedMobile());
  edVC = new QLineEdit(this);
  edVC->setObjectName(u"edVC"_s);
  btnSendVC = new QPushButton(u"获取验证码"_s, this);
  btnSendVC->setObjectName(u"btnSendVC"_s);
  // A push button in a dialog is an auto-default button; without this, Enter could press the SMS
  // button instead of BtnOK.
  btnSendVC->setAutoDefault(false);
  FitResendButton(btnSendVC, LoginResendCaptions());
  Timer = MakeResendTimer(this);
  for (QLineEdit *e : {edPassword, edMP, edVC})
    e->setMinimumHeight(designPx(26));
  BtnOK = dialogButton(this, "BtnOK", u"登录"_s, true);
  BtnCancel = dialogButton(this, "BtnCancel", u"取消"_s);

  auto *form = new QFormLayout;
  form->setHorizontalSpacing(designPx(10));
  form->setVerticalSpacing(designPx(10));
  form->addRow(u"帐号"_s, lbUserCode);
  form->addRow(u"密码"_s, edPassword);
  auto *or_ = new QLabel(u"或用手机验证码登录："_s, this);
  or_->setObjectName(u"lbOr"_s);
  form->addRow(or_);
  form->addRow(u"手机号"_s, edMP);
  auto *codeRow = new QHBoxLayout;
  codeRow->setSpacing(designPx(6));
  codeRow->addWidget(edVC, 1);
  codeRow->addWidget(btnSendVC);
  form->addRow(u"验证码"_s, codeRow);
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(designPx(20), designPx(16), designPx(20), designPx(14));
  layout->setSpacing(designPx(14));
  layout->addWidget(lbTopic);
  layout->addLayout(form);
  layout->addStretch();
  layout->addLayout(buttonRow({BtnOK, BtnCancel}, false));
  setFixedWidth(designPx(380));

  connect(BtnOK, &QPushButton::clicked, this, &TfmRelogin::onOkClicked);
  connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(btnSendVC, &QPushButton::clicked, this, &TfmRelogin::onSendCodeClicked);
  connect(Timer, &QTimer::timeout, this, &TfmRelogin::onTimerTick);
}

void TfmRelogin::onOkClicked() {
  guardSlot(this, [&] {
    // The code field decides the path: any text in it, even a blank, means the SMS login, and a
    // password typed as well is then ignored.
    if (!edVC->text().isEmpty()) {
      if (!CheckMobileAndCodeInput(edMP->text(), edVC->text()))
        return;
      qint32 kind = -1;
      qint32 bandVerify = 0;
      QByteArray attachment;
      if (!GetISr()->Login2023手机(BrandInfo().NameCH, QString(), edMP->text(), edVC->text(),
                                   QString(), QString(), kind, bandVerify, attachment)) {
        // Kind 0 is reported as a wrong code; any other value, the starting -1 included, gives the
        // general text.
        prompter().inform(kind == 0 ? kCodeWrongText : u"验证失败！"_s, kPromptCaption,
                          PromptIcon::Warning);
        return;
      }
      const TClientUser account = replyAccount(attachment);
      // Compared before anything is stored: the mobile number may belong to another account, whose
      // token must not enter this session.
      if (!isThisAccount(account))
        return;
      // No password was typed on this path, so only the user code and the token are handed over;
      // the password path below passes the password too.
      SetCurrentSession(CurrentUserCode(), account.PW);
      accept();
      return;
    }
    // Blanks are removed before the test, so a password of nothing but blanks counts as missing
    // and the service is not asked.
    const QString password = RemoveBlanks(edPassword->text());
    if (password.isEmpty()) {
      prompter().inform(u"请输入密码或手机验证码！"_s, kPromptCaption, PromptIcon::Information);
      return;
    }
    QString notice;
    // The user code comes from the session, not from an input. An empty attachment means a
    // refusal, and notice then holds the text for the operator.
    const QByteArray attachment = GetISr()->Login(Culinfo().BrandNameCH, CurrentUserCode(),
                                                  password, QString(), QString(), notice);
    if (attachment.isEmpty()) {
      prompter().inform(notice, kPromptCaption, PromptIcon::Warning);
      return;
    }
    const TClientUser account = replyAccount(attachment);
    if (!isThisAccount(account))
      return;
    SetCurrentLogin(CurrentUserCode(), account.PW, password);
    accept();
  });
}

void TfmRelogin::onSendCodeClicked() {
  guardSlot(this, [&] {
    if (CheckMobileInput(edMP->text()))
      SendSmsCode(btnSendVC, Timer, F再次发送许可倒计时, edMP->text(), u"手机直登"_s, QString());
  });
}

void TfmRelogin::onTimerTick() {
  guardSlot(this, [&] {
    TickResendCountdown(btnSendVC, Timer, F再次发送许可倒计时, LoginResendCaptions());
  });
}

namespace {

// The silent login with the remembered password failed in this run of the program: it is
// not tried again (a stale remembered password must not hold the account back), the
// operator is asked instead.
bool g_silentLoginFailed = false;

// Logs the logged-in account in again with the remembered user code and password of the
// settings file, only when they are its own and no such login failed before; true when the
// service took them (CurrentPassword is then the new session's token).
bool RenewSessionWithRememberedLogin() {
  if (g_silentLoginFailed)
    return false;
  TCulinfoRemember remembered;
  try {
    LoadRememberedLogin(remembered);
  } catch (const KwError &e) {
    // The failure flag stays unset here, as it does when the remembered login is not this
    // account's: no login was tried, so the next expiry may look at the settings again.
    qWarning().noquote() << "remembered login not read:" << e.message();
    return false;
  }
  const QString userCode = RemoveBlanks(remembered.RememberedUserCode);
  const QString password = RemoveBlanks(remembered.RememberedPassword);
  // Another account's remembered login (or a mobile number) is never used: a login speaks
  // for the account it names.
  if (!remembered.RememberUserCode || !remembered.RememberPassword ||
      userCode != CurrentUserCode() || password.isEmpty())
    return false;
  QString notice;
  const QByteArray attachment =
      GetISr()->Login(Culinfo().BrandNameCH, userCode, password, QString(), QString(), notice);
  const TClientUser account = replyAccount(attachment);
  // A refusal, an unreadable reply and a reply for another account all count as a failed login and
  // set the flag. An exception thrown by Login would leave the function before this point, with
  // the flag unset.
  if (attachment.isEmpty() || account.UserCode != CurrentUserCode()) {
    qWarning().noquote() << "silent login with the remembered password failed:" << notice;
    g_silentLoginFailed = true;
    return false;
  }
  SetCurrentLogin(CurrentUserCode(), account.PW, password);
  return true;
}

// The renewer: RenewSessionWithRememberedLogin, else the dialog. True when logged in again.
bool RenewExpiredSession() {
  if (RenewSessionWithRememberedLogin())
    return true;
  // Only the window thread may ask the operator.
  if (!QCoreApplication::instance() ||
      QThread::currentThread() != QCoreApplication::instance()->thread())
    return false;
  // The caller waits while the dialog is open. The result is true only when onOkClicked has
  // accepted it, so Cancel leaves the session expired.
  return RunFormModal<TfmRelogin>(nullptr);
}

} // namespace

void InstallSessionRenewer() {
  // Installing the renewer gives the silent login a new chance; nothing else here resets the flag
  // once it is set.
  g_silentLoginFailed = false;
  setSessionRenewer(RenewExpiredSession);
}
