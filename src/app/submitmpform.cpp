/*
 * Collects a mobile number and the SMS code for it, and submits both to the service as one
 * enciphered text. Asking for a code hands the button, the timer and the countdown to SendSmsCode;
 * each timeout passes the same three to TickResendCountdown, so they must stay together. OK checks
 * both inputs, joins them with the account's own data in MakeSubmitMPPayload and closes the dialog
 * only when the service answers true.
 */
#include "app/submitmpform.h"

#include "app/accountdialogparts.h"
#include "app/logininputs.h"
#include "foundation/aestextcodec.h"
#include "foundation/prompter.h"
#include "service/brandinfo.h"
#include "service/clientuser.h"
#include "service/currentaccount.h"
#include "service/installsettings.h"
#include "service/isr.h"
#include "ui/dialogs/dialogparts.h"
#include "ui/widgets/looks.h"
#include "ui/widgets/modal.h"
#include "ui/widgets/slotguard.h"

#include <QApplication>
#include <QGridLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

TfmSubmitMP::TfmSubmitMP(QWidget *AOwner) : QDialog(AOwner, kFormFlags) {
  setObjectName(u"fmSubmitMP"_s);
  setWindowTitle(QApplication::applicationDisplayName());
  QWidget *band = nullptr;
  lbHeading = addHeadingBand(this, band, u"为了保障帐户安全，请进行手机验证"_s, "lbHeading");

  edMP = new QLineEdit(this);
  edMP->setObjectName(u"edMP"_s);
  edMP->setToolTip(u"请注意确保手机正常开通，暂时停止短信屏蔽拦截！"_s);
  // Limits only the length while typing; whether the text is an acceptable number is left to the
  // checks in the click handlers.
  edMP->setMaxLength(20);
  edVC = new QLineEdit(this);
  edVC->setObjectName(u"edVC"_s);
  edVC->setEchoMode(QLineEdit::Password);
  for (QLineEdit *e : {edMP, edVC})
    e->setMinimumHeight(designPx(28));
  btnSendVC = dialogButton(this, "btnSendVC", u"获取验证码"_s);
  btnSendVC->setMinimumWidth(designPx(104));
  // Takes the same caption set as onTimerTick. Change both together, or the button is fitted to
  // captions other than those the countdown uses.
  FitResendButton(btnSendVC, LoginResendCaptions());
  BtnOK = dialogButton(this, "BtnOK", u"提交验证"_s, true);
  btnCancel = dialogButton(this, "btnCancel", u"取消"_s);

  auto *form = new QGridLayout;
  form->setHorizontalSpacing(designPx(10));
  form->setVerticalSpacing(designPx(12));
  form->addWidget(new QLabel(u"手机号"_s, this), 0, 0);
  // The number spans columns 1 and 2, so the row below can hold the code field and its button;
  // column 1 takes the spare width.
  form->addWidget(edMP, 0, 1, 1, 2);
  form->addWidget(new QLabel(u"验证码"_s, this), 1, 0);
  form->addWidget(edVC, 1, 1);
  form->addWidget(btnSendVC, 1, 2);
  form->setColumnStretch(1, 1);
  auto *body = new QVBoxLayout;
  body->setContentsMargins(designPx(22), designPx(18), designPx(22), designPx(16));
  body->setSpacing(designPx(18));
  body->addLayout(form);
  body->addStretch();
  body->addLayout(buttonRow({BtnOK, btnCancel}, false));
  setBandedLayout(this, band, body);
  setFixedSize(designPx(400), designPx(236));

  // Must exist before the connections below, which use it as a sender.
  Timer = MakeResendTimer(this);
  connect(btnSendVC, &QPushButton::clicked, this, &TfmSubmitMP::onSendCodeClicked);
  connect(Timer, &QTimer::timeout, this, &TfmSubmitMP::onTimerTick);
  connect(BtnOK, &QPushButton::clicked, this, &TfmSubmitMP::onOkClicked);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfmSubmitMP::onSendCodeClicked() {
  guardSlot(this, [&] {
    if (!CheckMobileInput(edMP->text()))
      return;
    // The form itself assigns nothing to the countdown after its initial 0; the two helpers work
    // on it.
    SendSmsCode(btnSendVC, Timer, F再次发送许可倒计时, edMP->text(), u"SubmitMP"_s, QString());
  });
}

void TfmSubmitMP::onTimerTick() {
  guardSlot(this, [&] {
    TickResendCountdown(btnSendVC, Timer, F再次发送许可倒计时, LoginResendCaptions());
  });
}

void TfmSubmitMP::onOkClicked() {
  guardSlot(this, [&] {
    // The number is checked again because it can be edited after a code was requested; the payload
    // takes what the field holds now.
    if (!CheckMobileAndCodeInput(edMP->text(), edVC->text()))
      return;
    const QString enct = MakeSubmitMPPayload(BrandInfo().NameCH, CurrentUserCode(), edMP->text(),
                                             edVC->text(), ClientUser().SubmitMPTicket);
    // A false answer keeps the dialog open with its fields, so the operator can correct the code
    // and submit again.
    if (GetISr()->SubmitMP(enct))
      accept();
    else
      prompter().inform(kCodeWrongText, kPromptCaption, PromptIcon::Information);
  });
}

QString MakeSubmitMPPayload(const QString &brand, const QString &userCode, const QString &mp,
                            const QString &code, const QString &ticket) {
  // The key names are the format agreed with the service, spelling included. QJsonObject sorts its
  // keys, so the order here does not matter: B, U, 1, 2, T gives
  // {"BrandRestricted":"B","MP":"1","Ticket":"T","UserCode":"U","vcUserInputed":"2"}. It also
  // escapes quotes inside the values.
  const QJsonObject payload{{u"BrandRestricted"_s, brand},
                            {u"UserCode"_s, userCode},
                            {u"MP"_s, mp},
                            {u"vcUserInputed"_s, code},
                            {u"Ticket"_s, ticket}};
  // toJson gives UTF-8 bytes; fromUtf8 turns them back into text, so a Chinese brand name reaches
  // the cipher routine intact.
  return EncryptTextHex(QString::fromUtf8(QJsonDocument(payload).toJson(QJsonDocument::Compact)),
                        installSettings().forcedVerificationKey);
}

bool ShowSubmitMPDialog(QWidget *owner) {
  return RunFormModal<TfmSubmitMP>(owner);
}
