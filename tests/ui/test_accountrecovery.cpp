// The forced mobile verification and the account recovery against the local service.

#include "app/recoveryform.h"
#include "app/submitmpform.h"
#include "foundation/aestextcodec.h"
#include "loginservice.h"
#include "service/isr.h"
#include "ui/widgets/modal.h"
#include "ui/widgets/textform.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// What the recovery's result window showed.
struct Shown {
  QString title;
  QString text;
  // This and readOnly start at values the finished result must not have (20 points, read-only), so
  // an unfilled record can't pass.
  int points = 0;
  bool readOnly = false;
};

} // namespace

// Each slot makes its LoginService before the form, so the form is destroyed first and the service
// it talks to outlives it. The form's handlers are mostly called directly instead of waiting for
// focus or time, and the service's request counts show whether an input was refused before
// anything was sent.
class TestAccountRecovery : public QObject {
  Q_OBJECT
private slots:
  void verificationPayloadAndInputs() {
    LoginService s;
    SetCurrentAccount(u"demo"_s, u"x"_s);
    const QString enct =
        MakeSubmitMPPayload(u"Pelsa"_s, u"demo"_s, u"13912345678"_s, u"246810"_s, u"ticket"_s);
    // Decrypting with the forced key's scope and comparing parsed objects checks every field,
    // while the order of the keys in the JSON text doesn't matter.
    const QJsonObject payload =
        QJsonDocument::fromJson(DecryptTextHex(enct, ClientSettingsScope::kForcedKey).toUtf8())
            .object();
    QCOMPARE(payload, (QJsonObject{{u"BrandRestricted"_s, u"Pelsa"_s},
                                   {u"UserCode"_s, u"demo"_s},
                                   {u"MP"_s, u"13912345678"_s},
                                   {u"vcUserInputed"_s, u"246810"_s},
                                   {u"Ticket"_s, u"ticket"_s}}));
    QCOMPARE(enct, enct.toUpper());

    TfmSubmitMP f(nullptr);
    f.show();
    QCOMPARE(f.lbHeading->text(), u"为了保障帐户安全，请进行手机验证"_s);
    QCOMPARE(f.edMP->toolTip(), u"请注意确保手机正常开通，暂时停止短信屏蔽拦截！"_s);
    QCOMPARE(f.edVC->echoMode(), QLineEdit::Password);
    QVERIFY(f.BtnOK->isDefault());
    f.btnSendVC->click();
    QCOMPARE(s.prompter().lastText(), u"请正确填写手机号！"_s);
    f.edMP->setText(u"13912345678"_s);
    // Five digits are one short of the codes accepted elsewhere here. The zero SubmitMP count
    // below shows that the form itself refused them.
    f.edVC->setText(u"12345"_s);
    f.BtnOK->click();
    QCOMPARE(s.prompter().lastText(), u"请正确填写验证码！"_s);
    QCOMPARE(s.requests(u"SubmitMP"_s), 0);
    f.btnSendVC->click();
    QCOMPARE(s.requests(u"TrySendDuanxin_VerificationCode"_s), 1);
    QVERIFY(!f.btnSendVC->isEnabled());
    // One tick by hand stands for one second, so the caption already reads 59 while no time has to
    // pass.
    f.onTimerTick();
    QCOMPARE(f.btnSendVC->text(), u"再次发送(59秒)"_s);
    // No password login waits for a verification: the service refuses, the dialog stays.
    f.edVC->setText(s.code(u"13912345678"_s));
    f.BtnOK->click();
    QCOMPARE(s.prompter().lastText(), u"验证码错误或过时！"_s);
    QCOMPARE(s.prompter().shown().last().icon, PromptIcon::Information);
    QVERIFY(f.isVisible());
  }

  void recoveryHints() {
    LoginService s;
    TfmAccountRecovery f(nullptr);
    f.show();
    for (QLabel *l : {f.lbSchool提示, f.lbMP提示, f.lbVC提示})
      QVERIFY(!l->isVisible());
    QCOMPARE(f.lbServiceQQ->text(), u"联系在线客服QQ800012345"_s);
    QCOMPARE(f.lbServiceQQ->toolTip(), u"鼠标右键复制QQ号"_s);

    f.onSchoolEntered();
    QVERIFY(f.lbSchool提示->isVisible());
    QCOMPARE(f.lbSchool提示->text(), u"中文填写地区及学校全称，如:XX市XX区XXX中学"_s);
    // Three characters, 南京区, bring the refusal on leaving; the four of 南京市中 are accepted and take
    // the hint away.
    f.edSchool->setText(u"南京区"_s);
    f.onSchoolLeft();
    QCOMPARE(f.lbSchool提示->text(), u"请正确填写地区及学校全称"_s);
    QVERIFY(f.lbSchool提示->isVisible());
    f.edSchool->setText(u"南京市中"_s);
    f.onSchoolLeft();
    QVERIFY(!f.lbSchool提示->isVisible());

    f.edMP->setText(u"1380013800"_s);
    f.onMobileLeft();
    QVERIFY(f.lbMP提示->isVisible());
    QCOMPARE(f.lbMP提示->text(), u"请正确填写手机号"_s);
    f.edMP->setText(LoginService::kMobile);
    f.onMobileLeft();
    QVERIFY(!f.lbMP提示->isVisible());

    f.edVC->setText(u"12345"_s);
    f.onCodeLeft();
    QVERIFY(f.lbVC提示->isVisible());
    QCOMPARE(f.lbVC提示->text(), u"请正确填写核验码！"_s);
    f.edVC->setText(u"123456"_s);
    f.onCodeLeft();
    QVERIFY(!f.lbVC提示->isVisible());

    // Focus moving through the edits works the same hints.
    f.edSchool->clear();
    // Focus events need an active window. The school was emptied first, so moving on to edMP
    // leaves an edit that has to be refused.
    f.activateWindow();
    f.edSchool->setFocus();
    f.edMP->setFocus();
    QCOMPARE(f.lbSchool提示->text(), u"请正确填写地区及学校全称"_s);
  }

  void recoveryShowsItsResultOnceAndAsksNoMore() {
    LoginService s;
    QList<Shown> shown;
    // Every dialog is answered with Rejected, so none waits for a user, but only a TTextForm is
    // recorded. The list is declared before the hook that refers to it and therefore outlives it.
    ModalHookScope hook([&](QDialog &d) {
      if (auto *t = qobject_cast<TTextForm *>(&d))
        shown.append({t->windowTitle(), t->Memo1->toPlainText(), t->Memo1->font().pointSize(),
                      t->Memo1->isReadOnly()});
      return int(QDialog::Rejected);
    });
    TfmAccountRecovery f(nullptr);
    f.show();
    // The inputs are checked before anything is asked.
    f.edSchool->setText(u"第一中学校"_s);
    // Five characters, yet refused, so length alone does not decide. The number and the code are
    // empty too, and still the school's message comes: it is judged first, by both buttons.
    f.btnSendVC->click();
    QCOMPARE(s.prompter().lastText(), u"请正确填写地区及学校全称！"_s);
    f.BtnGet->click();
    QCOMPARE(s.prompter().lastText(), u"请正确填写地区及学校全称！"_s);
    f.edSchool->setText(u"江苏省南京市第一中学"_s);
    f.edMP->setText(u"123"_s);
    f.btnSendVC->click();
    QCOMPARE(s.prompter().lastText(), u"请正确填写手机号！"_s);
    f.edMP->setText(LoginService::kMobile);
    f.BtnGet->click();
    QCOMPARE(s.prompter().lastText(), u"请正确填写验证码！"_s);
    QCOMPARE(s.requests(u"TrySendDuanxin_VerificationCode"_s), 0);
    QCOMPARE(s.requests(u"RetrieveUCPW"_s), 0);

    // Measured before the countdown caption goes in, to show that the longer text neither widens
    // the button nor needs more room than it has.
    const int width = f.btnSendVC->width();
    f.btnSendVC->click();
    QCOMPARE(s.prompter().lastText(), u"操作验证码已发送至您的手机，5分钟内输入有效"_s);
    QVERIFY(f.Timer->isActive());
    f.onTimerTick();
    QCOMPARE(f.btnSendVC->text(), u"再次发送验证码\r\n(剩余时间59秒)"_s);
    QCoreApplication::processEvents(); // the layout follows the new caption
    QCOMPARE(f.btnSendVC->width(), width);
    QVERIFY(f.btnSendVC->sizeHint().width() <= width);
    const QString code = s.code();
    // The wrong code must differ from the real one: a real 000000 is tried as 111111, and 482913,
    // say, as 000000.
    f.edVC->setText(code == u"000000"_s ? u"111111"_s : u"000000"_s);
    f.BtnGet->click();
    QCOMPARE(s.prompter().lastText(), u"验证码无效或已过期"_s);
    QCOMPARE(s.prompter().shown().last().icon, PromptIcon::Information);
    QVERIFY(shown.isEmpty());

    f.edVC->setText(code);
    f.BtnGet->click();
    // One request for the wrong code and one for the right; the wrong try did not use up the code.
    QCOMPARE(s.requests(u"RetrieveUCPW"_s), 2);
    QCOMPARE(f.FUserCode, u"demo"_s);
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].title, u"帐密找回结果"_s);
    QCOMPARE(shown[0].text, u"==Pelsa分班帐密找回结果==\n已经找回帐号:demo\n"
                            "新密码已通过短信发至您的手机"_s);
    QCOMPARE(shown[0].points, 20);
    QVERIFY(shown[0].readOnly);
    QVERIFY(!f.edSchool->isEnabled() && !f.edMP->isEnabled() && !f.edVC->isEnabled());
    QVERIFY(f.btnSendVC->isHidden());
    QCOMPARE(f.BtnGet->text(), u"显示找回结果"_s);

    // The second press repeats the kept result: another window with the same text, but the count
    // of RetrieveUCPW stays at 2.
    f.BtnGet->click();
    QCOMPARE(s.requests(u"RetrieveUCPW"_s), 2);
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown[1].text, shown[0].text);

    // The service reset the password to one of its own, sent to the number.
    QString notice;
    QVERIFY(!s.recoveredPassword(f.edMP->text()).isEmpty());
    QVERIFY(!s.isr()
                 .Login(u"Pelsa"_s, u"demo"_s, s.recoveredPassword(f.edMP->text()), {}, {}, notice)
                 .isEmpty());
  }

  void recoveryRefusals() {
    LoginService s;
    TfmAccountRecovery f(nullptr);
    f.show();
    f.edSchool->setText(u"南京市第一中学"_s);
    // A number behind which there is no account.
    f.edMP->setText(u"13900000000"_s);
    f.btnSendVC->click();
    f.edVC->setText(s.code(u"13900000000"_s));
    // Sending the code prompts as well, so the list is emptied to let the count of 1 stand for the
    // retrieval alone.
    s.prompter().clear();
    f.BtnGet->click();
    QCOMPARE(s.prompter().shown().size(), 1);
    QCOMPARE(s.prompter().shown()[0].text,
             u"找回失败！您的软件账号可能有风险！\r\n请速联系客服获取帮助！"_s);
    QCOMPARE(s.prompter().shown()[0].icon, PromptIcon::Warning);
    QVERIFY(f.FUserCode.isEmpty());
    QVERIFY(f.edSchool->isEnabled());
    // A transport failure: the handler's message, the dialog as it was.
    s.service().injectFault(u"RetrieveUCPW"_s, FaultKind::Http503);
    f.BtnGet->click();
    QCOMPARE(s.prompter().lastText(), u"服务连接失败，请检查网络"_s);
    QVERIFY(f.isVisible() && f.FUserCode.isEmpty());
  }

  void recoveryEntryRoutine() {
    LoginService s;
    QString title;
    // Reads the title and rejects the dialog, which lets ShowAccountRecovery return without a
    // user.
    ModalHookScope hook([&](QDialog &d) {
      title = d.windowTitle();
      return int(QDialog::Rejected);
    });
    ShowAccountRecovery(nullptr);
    QCOMPARE(title, u"找回账号密码"_s);
  }
};

QTEST_MAIN(TestAccountRecovery)
#include "service/currentaccount.h"
#include "test_accountrecovery.moc"
