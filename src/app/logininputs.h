#pragma once
// What the login, the forced mobile verification and the account recovery share: the tests
// of what the operator typed, their texts, and the SMS button with its 60-second resend
// countdown (a 1000 ms timer that runs only after a code was sent).

#include <QString>

#include <functional>

class QObject;
class QPushButton;
class QTimer;

// Regular-expression tests, as the dialogs have always applied them (PCRE).
// The mobile number, on the whole text. The class "[0-4,5-9]" after 15 holds a comma.
inline const QString kMobilePattern =
    QStringLiteral("^((13[0-9])|(14[0-9])|(15[0-4,5-9])|(16[0,1,2,3,4-9])|(17[0-9])|(18[0-9])|"
                   "(19[0-9]))[0-9]{8}$");
// The SMS code, unanchored: six digits in a row anywhere in the text.
inline const QString kSmsCodePattern = QStringLiteral("[0-9]{6}");
// A Chinese character.
inline const QString kChinesePattern = QStringLiteral("[\\x{4e00}-\\x{9fa5}]");

bool IsMobileNumberText(const QString &text);
bool IsSmsCodeText(const QString &text);
// Region and school: at least 4 characters once blanks at either end are removed, a Chinese
// character, and one of 省 市 州 区 县 旗 盟 师 团.
bool IsSchoolNameText(const QString &text);

inline const QString kPromptCaption = QStringLiteral("提示");
inline const QString kBadMobileText = QStringLiteral("请正确填写手机号！");
inline const QString kBadCodeText = QStringLiteral("请正确填写验证码！");
inline const QString kCodeSentText = QStringLiteral("操作验证码已发送至您的手机，5分钟内输入有效");
inline const QString kCodeWrongText = QStringLiteral("验证码错误或过时！");

// The captions of an SMS button while it counts down and when it may be pressed again.
struct TResendCaptions {
  QString done;
  std::function<QString(int seconds)> running;
};
// The login and the forced verification: "再次发送", "再次发送(59秒)".
const TResendCaptions &LoginResendCaptions();
// The account recovery: "再次发送验证码", "再次发送验证码\r\n(剩余时间59秒)".
const TResendCaptions &RecoveryResendCaptions();

constexpr int kResendSeconds = 60;
constexpr int kResendTickMs = 1000;

// Gives the SMS button a fixed width that holds its first caption and every countdown
// caption, so that the row does not shift while the seconds run down.
void FitResendButton(QPushButton *button, const TResendCaptions &captions);

// The dialog's resend timer ("Timer", 1000 ms, not running).
QTimer *MakeResendTimer(QObject *parent);

// The checks before a code is asked for or used: each tells the operator what is wrong
// ("请正确填写手机号！", "请正确填写验证码！", caption "提示", information icon) and gives false.
bool CheckMobileInput(const QString &mp);
bool CheckMobileAndCodeInput(const QString &mp, const QString &code);

// Asks the service to text a code to mp (TrySendDuanxin_VerificationCode with the brand
// record's name, forwhat and note). When it did: the button is disabled, countdown is 60,
// the timer runs and the operator is told "操作验证码已发送至您的手机，5分钟内输入有效". When it
// did not, nothing is shown. A transport failure raises (the application handler shows it).
bool SendSmsCode(QPushButton *button, QTimer *timer, int &countdown, const QString &mp,
                 const QString &forwhat, const QString &note);
// One tick: the countdown goes down; at 0 the done caption, the button enabled and the timer
// stopped; above 0 the running caption; below 1 the button is enabled.
void TickResendCountdown(QPushButton *button, QTimer *timer, int &countdown,
                         const TResendCaptions &captions);
