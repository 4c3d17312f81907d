/*
 * Checks what the operator typed and takes an SMS button through its waiting time. The Is
 * functions only test a text, while the Check functions also prompt when it fails. SendSmsCode()
 * starts the wait, and the dialog must then pass each timeout to TickResendCountdown() with the
 * same button, timer and counter. The counter belongs to the dialog and goes in by reference, so
 * no countdown is kept here.
 */
#include "app/logininputs.h"

#include "foundation/prompter.h"
#include "foundation/textrules.h"
#include "service/brandinfo.h"
#include "service/isr.h"

#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;

bool IsMobileNumberText(const QString &text) {
  // Built on the first call and reused afterwards.
  static const QRegularExpression re(kMobilePattern);
  return re.match(text).hasMatch();
}

bool IsSmsCodeText(const QString &text) {
  static const QRegularExpression re(kSmsCodePattern);
  return re.match(text).hasMatch();
}

bool IsSchoolNameText(const QString &text) {
  static const QString kPlaceCharacters = u"省市州区县旗盟师团"_s;
  static const QRegularExpression chinese(kChinesePattern);
  // For example 海淀区一小 has 5 characters and contains 区, so it passes, while 区一小 has only 3 and
  // fails here.
  if (trimBlanks(text).size() < 4 || !chinese.match(text).hasMatch())
    return false;
  for (const QChar c : kPlaceCharacters)
    if (text.contains(c))
      return true;
  return false;
}

const TResendCaptions &LoginResendCaptions() {
  static const TResendCaptions captions{u"再次发送"_s, [](int seconds) {
                                          return u"再次发送("_s + QString::number(seconds) +
                                                 u"秒)"_s;
                                        }};
  return captions;
}

const TResendCaptions &RecoveryResendCaptions() {
  static const TResendCaptions captions{u"再次发送验证码"_s, [](int seconds) {
                                          return u"再次发送验证码\r\n(剩余时间"_s +
                                                 QString::number(seconds) + u"秒)"_s;
                                        }};
  return captions;
}

void FitResendButton(QPushButton *button, const TResendCaptions &captions) {
  const QString first = button->text();
  int width = button->minimumWidth();
  // sizeHint() depends on the current text, so each caption is put on the button in turn and
  // measured. The start value of 60 seconds represents the two-digit countdown captions.
  for (const QString &caption : {first, captions.done, captions.running(kResendSeconds)}) {
    button->setText(caption);
    width = qMax(width, button->sizeHint().width());
  }
  button->setText(first);
  button->setFixedWidth(width);
}

QTimer *MakeResendTimer(QObject *parent) {
  auto *timer = new QTimer(parent);
  timer->setObjectName(u"Timer"_s);
  timer->setInterval(kResendTickMs);
  return timer;
}

bool CheckMobileInput(const QString &mp) {
  if (IsMobileNumberText(mp))
    return true;
  prompter().inform(kBadMobileText, kPromptCaption, PromptIcon::Information);
  return false;
}

bool CheckMobileAndCodeInput(const QString &mp, const QString &code) {
  // The number is tested first and a failure ends the check, so at most one prompt appears.
  if (!CheckMobileInput(mp))
    return false;
  if (IsSmsCodeText(code))
    return true;
  prompter().inform(kBadCodeText, kPromptCaption, PromptIcon::Information);
  return false;
}

bool SendSmsCode(QPushButton *button, QTimer *timer, int &countdown, const QString &mp,
                 const QString &forwhat, const QString &note) {
  // Nothing is changed before the service agrees: after false or an exception the button can still
  // be pressed and the counter is as it was.
  if (!GetISr()->TrySendDuanxin_VerificationCode(BrandInfo().NameCH, mp, forwhat, note))
    return false;
  button->setEnabled(false);
  countdown = kResendSeconds;
  // Started before the prompt, so the wait does not depend on when the operator closes it.
  timer->start();
  prompter().inform(kCodeSentText, kPromptCaption, PromptIcon::Information);
  return true;
}

void TickResendCountdown(QPushButton *button, QTimer *timer, int &countdown,
                         const TResendCaptions &captions) {
  // From 60 the first tick gives 59 and shows it; the sixtieth gives 0, which restores the button
  // and stops the timer.
  --countdown;
  if (countdown == 0) {
    button->setText(captions.done);
    button->setEnabled(true);
    timer->stop();
  } else if (countdown > 0) {
    button->setText(captions.running(countdown));
  }
  if (countdown < 1)
    button->setEnabled(true);
}
