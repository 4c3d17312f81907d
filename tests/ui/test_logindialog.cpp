// The login dialog against the local service: the remembered values and their switches, the
// two tabs, the SMS button's countdown, both ways in with what a login loads, the refusals,
// the forced verification and the customer-service contact.

#include "app/clientsettings.h"
#include "app/loginform.h"
#include "app/programstate.h"
#include "app/setpwform.h"
#include "app/submitmpform.h"
#include "app/tabpager.h"
#include "foundation/kwerror.h"
#include "loginservice.h"
#include "model/ckbook.h"
#include "ui/widgets/modal.h"
#include "ui/widgets/shellopen.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

// Reads the stored settings afresh at each call, so a test that compares its result sees what was
// really written and not the state of the dialog's own fields.
TCulinfoRemember remembered() {
  TCulinfoRemember r;
  LoadRememberedLogin(r);
  return r;
}

// Gives a six-digit code that is sure to differ from the one passed: 000000, or 111111 when the
// real code happens to be 000000. A fixed wrong code could by chance be the right one.
QString otherCode(const QString &code) {
  return code == u"000000"_s ? u"111111"_s : u"000000"_s;
}

// Asks for a code for mp in the dialog (after the countdown of an earlier one) and gives the
// code the service sent.
QString askCode(LoginService &s, TfmLogin2022 &dlg, const QString &mp) {
  // A running countdown keeps the button disabled, and a click on a disabled button does nothing.
  // Calling the tick handler by hand runs the countdown out without waiting real seconds.
  while (!dlg.btnSendVC->isEnabled())
    dlg.onTimerTick();
  dlg.edMP->setText(mp);
  dlg.btnSendVC->click();
  return s.code(mp);
}

// Logs the demonstration account in on the account tab.
void accountLogin(TfmLogin2022 &dlg) {
  // The tab comes first because BtnOK logs in by the way that belongs to the active page; on page
  // 0 the same click would try the mobile login.
  dlg.TabPager->SetActivePageIndex(1);
  dlg.edUserCode->setText(u"demo"_s);
  dlg.edPassword->setText(LoginService::kPassword);
  dlg.BtnOK->click();
}

} // namespace

// Each test builds a LoginService before its dialogs, since the dialog takes its start values from
// the settings and talks to that service. Timer ticks and modal dialogs are driven by direct calls
// and hooks, so nothing here waits for a real second or for a person.
class TestLoginDialog : public QObject {
  Q_OBJECT
private slots:
  // Covers a first start without settings and a start with remembered values. The inner block ends
  // the first dialog and service before the second service brings its own settings text.
  void opensOnTheRememberedTabAndWritesNothing() {
    {
      LoginService s;
      TfmLogin2022 dlg;
      QCOMPARE(dlg.TabPager->ActivePageIndex(), 0);
      QCOMPARE(dlg.BtnOK->toolTip(), u"手机号登录"_s);
      QVERIFY(!dlg.ck记住帐号->isChecked() && !dlg.ck记住密码->isChecked() &&
              !dlg.ck记住手机->isChecked());
      QVERIFY(!dlg.Timer->isActive());
      QCOMPARE(dlg.Timer->interval(), 1000);
      QCOMPARE(dlg.windowTitle(), u"PelsaPelsa分班 登录"_s);
    }
    // The user code is stored with a blank at each end so that the test can tell that loading
    // hands the text back untrimmed. No mobile number is stored, so that switch and its edit must
    // stay empty below.
    LoginService s("DefaultLVM=" + ClientSettingsScope::coded(u"帐号"_s) +
                   "\nRememberedUserCode=" + ClientSettingsScope::coded(u" demo "_s) + "\n");
    WriteRememberedPassword(u"pelsa demo"_s);
    // Taken after the password has been written, so the comparison below covers just the building
    // and showing of the dialog.
    const QByteArray before = ClientSettingsScope::bytes();
    TfmLogin2022 dlg;
    dlg.show();
    // Opening fills edits and ticks boxes from the settings. None of that may come back as a
    // write, although the same boxes and edits do write when the operator changes them.
    QCOMPARE(ClientSettingsScope::bytes(), before);
    QCOMPARE(dlg.TabPager->ActivePageIndex(), 1);
    QCOMPARE(dlg.BtnOKWay(), TfmLogin2022::LoginWay::Account);
    QCOMPARE(dlg.BtnOK->toolTip(), u"帐号登录"_s);
    // The active tab is marked by font alone: 9 point bold against 8 point plain for the other
    // one.
    QCOMPARE(dlg.TabPager->TabFont(1).pointSize(), 9);
    QVERIFY(dlg.TabPager->TabFont(1).bold());
    QCOMPARE(dlg.TabPager->TabFont(0).pointSize(), 8);
    QVERIFY(!dlg.TabPager->TabFont(0).bold());
    QVERIFY(dlg.ck记住帐号->isChecked() && dlg.ck记住密码->isChecked());
    QVERIFY(!dlg.ck记住手机->isChecked());
    QCOMPARE(dlg.edUserCode->text(), u" demo "_s);
    QCOMPARE(dlg.edPassword->text(), u"pelsa demo"_s);
    QVERIFY(dlg.edMP->text().isEmpty());
    // The SMS code is masked in the same way as the password.
    QCOMPARE(dlg.edPassword->echoMode(), QLineEdit::Password);
    QCOMPARE(dlg.edVC->echoMode(), QLineEdit::Password);
  }

  void tabChangesSwapFontsAndTheLoginWay() {
    LoginService s;
    TfmLogin2022 dlg;
    dlg.show();
    QCOMPARE(dlg.TabPager->TabFont(0).pointSize(), 9);
    // Clicks the tab's own button rather than setting the page index, so the way an operator takes
    // is tested. Fonts, tool tip and login way must all follow, and change back again on the
    // return click.
    dlg.TabPager->TabButton(1)->click();
    QCOMPARE(dlg.TabPager->ActivePageIndex(), 1);
    QCOMPARE(dlg.BtnOKWay(), TfmLogin2022::LoginWay::Account);
    QCOMPARE(dlg.BtnOK->toolTip(), u"帐号登录"_s);
    QCOMPARE(dlg.TabPager->TabFont(0).pointSize(), 8);
    QVERIFY(!dlg.TabPager->TabFont(0).bold());
    QVERIFY(dlg.TabPager->TabFont(1).bold());
    dlg.TabPager->TabButton(0)->click();
    QCOMPARE(dlg.BtnOKWay(), TfmLogin2022::LoginWay::Mobile);
    QCOMPARE(dlg.BtnOK->toolTip(), u"手机号登录"_s);
    QVERIFY(dlg.TabPager->TabFont(0).bold());
    QCOMPARE(dlg.TabPager->TabFont(1).pointSize(), 8);
    QCOMPARE(dlg.TabPager->TabButton(0)->text(), u"手机号直接登录"_s);
    QCOMPARE(dlg.TabPager->TabButton(1)->text(), u"帐号密码登录"_s);
  }

  void rememberSwitchesWriteAtOnce() {
    LoginService s;
    TfmLogin2022 dlg;
    dlg.show();
    // Pointers to members let one loop run the same steps for all three switches: on names the
    // flag and value the text in the record that remembered() loads.
    struct Case {
      QCheckBox *box;
      QLineEdit *edit;
      bool TCulinfoRemember::*on;
      QString TCulinfoRemember::*value;
    };
    const Case cases[] = {
        {dlg.ck记住帐号, dlg.edUserCode, &TCulinfoRemember::RememberUserCode,
         &TCulinfoRemember::RememberedUserCode},
        {dlg.ck记住密码, dlg.edPassword, &TCulinfoRemember::RememberPassword,
         &TCulinfoRemember::RememberedPassword},
        {dlg.ck记住手机, dlg.edMP, &TCulinfoRemember::RememberMobilephone,
         &TCulinfoRemember::RememberedMobilephone},
    };
    for (const Case &c : cases) {
      const QByteArray before = ClientSettingsScope::bytes();
      c.edit->setText(u" a b "_s);
      QCOMPARE(ClientSettingsScope::bytes(), before); // not ticked: nothing written
      // Ticking must store the text already in the edit, not wait for the next change.
      c.box->click();
      QVERIFY(remembered().*c.on);
      QCOMPARE(remembered().*c.value, u" a b "_s); // as typed, blanks included
      // While the box is ticked, each change of the text reaches the settings at once, without a
      // login or a close of the dialog.
      c.edit->setText(u"later"_s);
      QCOMPARE(remembered().*c.value, u"later"_s);
      c.box->click();
      QVERIFY(!(remembered().*c.on));
      // Typing after the box is cleared must not switch remembering on again. The check is on the
      // flag; the stored text is not looked at.
      c.edit->setText(u"not kept"_s);
      QVERIFY(!(remembered().*c.on));
    }
  }

  void codeButtonCountsDown() {
    LoginService s;
    TfmLogin2022 dlg;
    dlg.show();
    // Ten digits, one short of a mobile number: the dialog refuses it itself, so the request count
    // stays at 0.
    dlg.edMP->setText(u"1380013800"_s);
    dlg.btnSendVC->click();
    QCOMPARE(s.prompter().lastText(), u"请正确填写手机号！"_s);
    QCOMPARE(s.requests(u"TrySendDuanxin_VerificationCode"_s), 0);

    // The button keeps one width that holds every caption: the row does not shift.
    const int width = dlg.btnSendVC->width();
    s.prompter().clear();
    QCOMPARE(askCode(s, dlg, LoginService::kMobile).size(), 6);
    QCOMPARE(s.prompter().shown().size(), 1);
    QCOMPARE(s.prompter().shown()[0].text, u"操作验证码已发送至您的手机，5分钟内输入有效"_s);
    QCOMPARE(s.prompter().shown()[0].caption, u"提示"_s);
    QCOMPARE(s.prompter().shown()[0].icon, PromptIcon::Information);
    QVERIFY(!dlg.btnSendVC->isEnabled());
    // The count starts at 60 and the first tick makes it 59, so the caption with seconds first
    // appears as 59.
    QCOMPARE(dlg.F再次发送许可倒计时, 60);
    QVERIFY(dlg.Timer->isActive());
    dlg.onTimerTick();
    QCOMPARE(dlg.btnSendVC->text(), u"再次发送(59秒)"_s);
    QVERIFY(!dlg.btnSendVC->isEnabled());
    QCoreApplication::processEvents(); // the layout follows the new caption
    QCOMPARE(dlg.btnSendVC->width(), width);
    QVERIFY(dlg.btnSendVC->sizeHint().width() <= width);
    // 58 more ticks take the count from 59 to 1. The button is still locked there; the tick after
    // that, the 60th in all, frees it, drops the seconds from the caption and stops the timer.
    for (int i = 0; i < 58; ++i)
      dlg.onTimerTick();
    QCOMPARE(dlg.btnSendVC->text(), u"再次发送(1秒)"_s);
    QVERIFY(dlg.Timer->isActive());
    dlg.onTimerTick();
    QCOMPARE(dlg.btnSendVC->text(), u"再次发送"_s);
    QVERIFY(dlg.btnSendVC->isEnabled());
    QVERIFY(!dlg.Timer->isActive());

    // A code the service will not send yet: nothing is shown, the button stays as it is.
    s.prompter().clear();
    // The ticks ran down the button's count, not the service's clock, which moves by advance(). So
    // the dialog lets the click through while the service still declines.
    dlg.btnSendVC->click();
    // One request for the code that was sent and one for this declined attempt; the ten-digit
    // number never reached the service.
    QCOMPARE(s.requests(u"TrySendDuanxin_VerificationCode"_s), 2);
    QVERIFY(s.prompter().shown().isEmpty());
    QVERIFY(dlg.btnSendVC->isEnabled());
    QVERIFY(!dlg.Timer->isActive());
  }

  void mobileLoginLoadsTheReply() {
    LoginService s;
    TfmLogin2022 dlg;
    dlg.show();
    // askCode() has already filled in the number, so just the code is missing.
    dlg.edVC->setText(askCode(s, dlg, LoginService::kMobile));
    dlg.BtnOK->click();
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QVERIFY(!dlg.isVisible());

    QCOMPARE(CurrentUserCode(), u"demo"_s);
    // A mobile login has no typed password. What the program keeps as the current password is the
    // token from the reply, and later calls identify themselves with it.
    QCOMPARE(CurrentPassword(), ClientUser().PW);
    QCOMPARE(CurrentPassword().size(), 32);                  // the session token of the reply
    QVERIFY(ProgramState().AccountServiceContact.isEmpty()); // the administrator account
    QCOMPARE(ClientUser().UserCode, u"demo"_s);
    QVERIFY(!ClientUser().MenuedTracks.isEmpty());
    QVERIFY(!FNMRuleBook().FRules().empty());
    QCOMPARE(字音Manager().Get姓名默认读音(u"单"_s), u"SHan"_s);
    // The value above zero shows that something was loaded; the next comparison ties it to the
    // figure in the reply.
    QVERIFY(CKBook()->Mubject.Maverage.班均SD > 0);
    QCOMPARE(CKBook()->Mubject.Maverage.班均SD, ClientUser().CKInfo.Maverage_班均SD);
    // A completed login also stores its way, so the next start opens on the mobile tab.
    QCOMPARE(remembered().DefaultLoginVerifyMode, TLoginVerifyMode::lvm手机);
    // Proves that the token is accepted by a call made after the login, not merely that it has the
    // right length.
    QVERIFY(s.isr().UpdateIV_M(u"demo"_s, CurrentPassword(), true));
  }

  // Goes from the checks the dialog makes itself to the answers of the service. The same dialog is
  // used throughout, so each step builds on the fields left by the one before.
  void refusalKinds() {
    LoginService s;
    TfmLogin2022 dlg;
    dlg.show();
    // The inputs first, without a call.
    dlg.edMP->setText(u"12800138000"_s);
    dlg.BtnOK->click();
    QCOMPARE(s.prompter().lastText(), u"请正确填写手机号！"_s);
    dlg.edMP->setText(LoginService::kMobile);
    // The number is now valid, so the check moves on to the code, which is one digit short of six.
    dlg.edVC->setText(u"12345"_s);
    dlg.BtnOK->click();
    QCOMPARE(s.prompter().lastText(), u"请正确填写验证码！"_s);
    QCOMPARE(s.requests(u"Login2023手机"_s), 0);

    // 0: a wrong code.
    dlg.edVC->setText(otherCode(askCode(s, dlg, LoginService::kMobile)));
    s.prompter().clear();
    dlg.BtnOK->click();
    QCOMPARE(s.prompter().shown().size(), 1);
    QCOMPARE(s.prompter().shown()[0].text, u"验证码错误或过时！"_s);
    QCOMPARE(s.prompter().shown()[0].caption, u"提示"_s);
    QCOMPARE(s.prompter().shown()[0].icon, PromptIcon::Warning);
    QVERIFY(dlg.isVisible());

    // 1: the service refuses.
    s.service().injectFault(u"Login2023手机"_s, FaultKind::Refuse);
    dlg.BtnOK->click();
    QCOMPARE(s.prompter().lastText(), u"验证失败！"_s);
    QCOMPARE(s.prompter().shown().last().icon, PromptIcon::Warning);

    // 4: no account behind the number; No stays, Yes switches to the account tab.
    const QString stranger = u"13900000000"_s;
    // No has to come first: it leaves the dialog on the mobile tab, which the second pass needs
    // for its own login. Yes ends on the account tab, as the checks after the loop expect.
    for (const PromptAnswer answer : {PromptAnswer::No, PromptAnswer::Yes}) {
      // Moves the service's clock on, because it does not send a second code for the same number
      // right away.
      s.advance(10 * 60);
      dlg.edVC->setText(askCode(s, dlg, stranger));
      s.prompter().clear();
      // The answer is laid ready before the click, since the question is asked and answered while
      // the click is being handled.
      s.prompter().answer(answer);
      dlg.BtnOK->click();
      QCOMPARE(s.prompter().shown().size(), 1);
      const ShownPrompt &q = s.prompter().shown()[0];
      QCOMPARE(
          q.text,
          u"验证失败！您也可尝试以帐号方式登录，或者联系客服帮助解决。\r\n\r\n是否切换至帐号登录方式？\r\n————点击“是”切换到帐号登录"_s);
      QCOMPARE(q.caption, u"提示"_s);
      QCOMPARE(q.icon, PromptIcon::Warning);
      QCOMPARE(q.buttons, PromptButtons::YesNo);
      QCOMPARE(dlg.TabPager->ActivePageIndex(), answer == PromptAnswer::Yes ? 1 : 0);
    }
    QCOMPARE(dlg.BtnOK->toolTip(), u"帐号登录"_s);
    QVERIFY(dlg.isVisible());
    // None of the refusals above may leave a current user behind.
    QVERIFY(CurrentUserCode().isEmpty());
  }

  void accountLoginTakesBlankFreeTexts() {
    LoginService s;
    // With this profile value the login fills in AccountServiceContact, checked at the end. In the
    // mobile login test, which does not set it, the contact stays empty.
    s.isr().setProfileValue(u"demo"_s, u"Template"_s, u"学校"_s);
    TfmLogin2022 dlg;
    dlg.show();
    dlg.TabPager->SetActivePageIndex(1);
    // An empty user code is refused by the dialog, without a request.
    dlg.BtnOK->click();
    QCOMPARE(s.prompter().lastText(), u"请正确输入账号!"_s);
    QCOMPARE(s.prompter().shown().last().icon, PromptIcon::Information);
    QCOMPARE(s.requests(u"Login"_s), 0);

    // A user code of blanks passes the test and is sent empty.
    dlg.edUserCode->setText(u"   "_s);
    dlg.edPassword->setText(LoginService::kPassword);
    dlg.BtnOK->click();
    QCOMPARE(s.requests(u"Login"_s), 1);
    QCOMPARE(s.prompter().lastText(), u"帐号或密码错误！"_s);
    QCOMPARE(s.prompter().shown().last().icon, PromptIcon::Warning);

    // Blanks inside the text go as well as those at the ends: " de mo " logs in as demo. This
    // differs from the remembered values, which keep their blanks as typed.
    dlg.edUserCode->setText(u" de mo "_s);
    dlg.edPassword->setText(u" pelsa- demo"_s);
    dlg.BtnOK->click();
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(CurrentUserCode(), u"demo"_s);
    // The calls after the login carry the session's token.
    QCOMPARE(CurrentPassword(), ClientUser().PW);
    QVERIFY(CurrentPassword() != LoginService::kPassword);
    QCOMPARE(ProgramState().AccountServiceContact, u"800067890"_s);
    QCOMPARE(remembered().DefaultLoginVerifyMode, TLoginVerifyMode::lvm帐号);
  }

  // The account is made to need a mobile number, and the operator gives up at that step. The login
  // must then count as not completed, though the service has accepted it.
  void forcedVerificationCancelledKeepsTheDialogOpen() {
    LoginService s;
    s.isr().setProfileValue(u"demo"_s, u"ForceSubmitMP"_s, true);
    int shown = 0;
    // Takes the place of running a modal dialog: it receives the dialog and gives back its result.
    // The cast is null for another type of dialog, so shown counts just the verification.
    ModalHookScope hook([&](QDialog &d) {
      shown += qobject_cast<TfmSubmitMP *>(&d) != nullptr;
      return int(QDialog::Rejected);
    });
    TfmLogin2022 dlg;
    dlg.show();
    accountLogin(dlg);
    QCOMPARE(shown, 1);
    QVERIFY(dlg.isVisible());
    QCOMPARE(dlg.result(), 0);
    // The login way is stored after the verification, so a cancelled one must leave no default
    // behind.
    QVERIFY(!ClientSettingsScope::bytes().contains("DefaultLVM"));
    // What the login loaded stays, as before the verification.
    QCOMPARE(CurrentUserCode(), u"demo"_s);
  }

  void forcedVerificationPassed() {
    LoginService s;
    s.isr().setProfileValue(u"demo"_s, u"ForceSubmitMP"_s, true);
    const QString mp = u"13912345678"_s;
    // Plays the operator inside the verification dialog: asks for a code, tries a wrong one, then
    // enters the right one.
    ModalHookScope hook([&](QDialog &d) {
      auto *f = qobject_cast<TfmSubmitMP *>(&d);
      if (!f)
        return int(QDialog::Rejected);
      f->edMP->setText(mp);
      f->btnSendVC->click();
      const QString code = s.code(mp);
      f->edVC->setText(otherCode(code));
      f->BtnOK->click();
      // The wrong code must leave the dialog open with its message. The test macros return without
      // a value and cannot be used in a lambda that returns int, so a failure here returns
      // Rejected and shows up in the result check after the login.
      if (!f->isVisible() || s.prompter().lastText() != u"验证码错误或过时！"_s)
        return int(QDialog::Rejected);
      f->edVC->setText(code);
      f->BtnOK->click();
      return int(QDialog::Rejected); // the dialog's own result counts when it closed itself
    });
    TfmLogin2022 dlg;
    dlg.show();
    accountLogin(dlg);
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    // One request for the wrong code and one for the right one.
    QCOMPARE(s.requests(u"SubmitMP"_s), 2);

    // The number now leads to the account.
    s.advance(60);
    QVERIFY(s.isr().TrySendDuanxin_VerificationCode(u"Pelsa"_s, mp, u"手机直登"_s, {}));
    qint32 kind = -1, band = 0;
    QByteArray reply;
    // Logs in straight through the service with the new number, which shows that the number was
    // stored with the account and not just accepted by the dialog.
    QVERIFY(s.isr().Login2023手机(u"Pelsa"_s, {}, mp, s.code(mp), {}, {}, kind, band, reply));
  }

  void aRecoveredPasswordMustBeReplacedFirst() {
    LoginService s;
    const QString recovered = s.recover();
    QVERIFY(!recovered.isEmpty());
    int asked = 0;
    // Captured by reference, so the loop below can change what the hook does between its two
    // passes.
    bool setIt = false;
    ModalHookScope hook([&](QDialog &d) {
      auto *f = qobject_cast<TfmSetPW *>(&d);
      if (!f)
        return int(QDialog::Rejected);
      ++asked;
      if (!setIt)
        return int(QDialog::Rejected);
      f->ed1->setText(u"我的新密码"_s);
      f->ed2->setText(u"我的新密码"_s);
      f->btnOK->click();
      return int(QDialog::Rejected); // the dialog's own result counts when it closed itself
    });
    // The first pass cancels the new password, the second sets it. The recovered password must
    // still log in on the second pass and bring up the request again, so asked goes from 1 to 2.
    for (const bool set : {false, true}) {
      setIt = set;
      TfmLogin2022 dlg;
      dlg.show();
      dlg.TabPager->SetActivePageIndex(1);
      dlg.edUserCode->setText(u"demo"_s);
      dlg.edPassword->setText(recovered);
      dlg.BtnOK->click();
      QCOMPARE(asked, set ? 2 : 1);
      QCOMPARE(s.prompter().shown().first().text, u"密码已重置，请先设置新密码！"_s);
      QCOMPARE(dlg.result(), set ? int(QDialog::Accepted) : 0);
    }
    // The session that set it goes on, no longer restricted.
    QCOMPARE(CurrentPassword(), ClientUser().PW);
    QVERIFY(s.isr().UpdateIV_M(u"demo"_s, CurrentPassword(), true));
    QString notice;
    // An empty reply is a refused login: the recovered password has lost its use, while the new
    // one on the next line gets a reply.
    QVERIFY(s.isr().Login(u"Pelsa"_s, u"demo"_s, recovered, {}, {}, notice).isEmpty());
    QVERIFY(!s.isr().Login(u"Pelsa"_s, u"demo"_s, u"我的新密码"_s, {}, {}, notice).isEmpty());
  }

  // The mobile way uses no password at all, yet a recovered account must not get past the request
  // for a new one by taking it.
  void aMobileLoginAfterARecoveryAsksForTheNewPasswordToo() {
    LoginService s;
    QVERIFY(!s.recover().isEmpty());
    s.advance(60);
    int asked = 0;
    ModalHookScope hook([&](QDialog &d) {
      auto *f = qobject_cast<TfmSetPW *>(&d);
      if (!f)
        return int(QDialog::Rejected);
      ++asked;
      f->ed1->setText(u"手机改的"_s);
      f->ed2->setText(u"手机改的"_s);
      f->btnOK->click();
      return int(QDialog::Rejected); // the dialog's own result counts when it closed itself
    });
    TfmLogin2022 dlg;
    dlg.show();
    dlg.edVC->setText(askCode(s, dlg, LoginService::kMobile));
    dlg.BtnOK->click();
    QCOMPARE(asked, 1);
    const auto shown = s.prompter().shown();
    // Searches the whole list because sending the code has already shown a prompt, so the notice
    // is not the first one here.
    QVERIFY(std::any_of(shown.begin(), shown.end(),
                        [](const auto &p) { return p.text == u"密码已重置，请先设置新密码！"_s; }));
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    // The session that set it goes on with its token, no longer restricted.
    QCOMPARE(CurrentPassword(), ClientUser().PW);
    QVERIFY(s.isr().UpdateIV_M(u"demo"_s, CurrentPassword(), true));
    QString notice;
    QVERIFY(!s.isr().Login(u"Pelsa"_s, u"demo"_s, u"手机改的"_s, {}, {}, notice).isEmpty());
  }

  // The rule book outlives the dialog, so a second login in the same run must replace its rules.
  // If they were added instead, the count would come out at twice the first.
  void aSecondLoginReplacesWhatTheFirstLoaded() {
    LoginService s;
    int rules = 0;
    for (int i = 0; i < 2; ++i) {
      TfmLogin2022 dlg;
      dlg.show();
      accountLogin(dlg);
      QCOMPARE(dlg.result(), int(QDialog::Accepted));
      if (i == 0)
        rules = int(FNMRuleBook().FRules().size());
    }
    // Without this, two empty loads would also compare as equal.
    QVERIFY(rules > 0);
    QCOMPARE(int(FNMRuleBook().FRules().size()), rules);
  }

  void contactOpensOnlyCheckedAddresses() {
    LoginService s;
    QList<QUrl> opened;
    bool opens = true;
    // Stands in for the system's opener: it records each address and reports success or failure by
    // the flag, which is changed further down.
    ShellOpenerScope opener([&](const QUrl &url) {
      opened.append(url);
      return opens;
    });
    struct Case {
      QString contact;
      QString caption;
      QString url; // empty: nothing opened
      bool copyItem;
    };
    // Four kinds of contact: a plain number becomes a message link and can be copied; a web
    // address is opened, its scheme in lower case; a scheme without a host opens nothing; a number
    // with a blank keeps the number caption and the copy item but is not opened.
    const Case cases[] = {
        {u"800012345"_s, u"客服QQ800012345"_s, u"tencent://message/?uin=800012345&Menu=yes"_s,
         true},
        {u"HTTPS://kf.example.com/chat"_s, u"客服"_s, u"https://kf.example.com/chat"_s, false},
        {u"http://"_s, u"客服"_s, {}, false},
        {u"80001 2345"_s, u"客服QQ80001 2345"_s, {}, true},
    };
    for (const Case &c : cases) {
      // Set before the dialog is built, so each case needs a new dialog.
      ProgramState().ServiceContact1 = c.contact;
      opened.clear();
      TfmLogin2022 dlg;
      dlg.show();
      QVERIFY(dlg.lbQQ->isVisible() && dlg.imgQQ->isVisible());
      QCOMPARE(dlg.lbQQ->text(), c.caption);
      QTest::mouseClick(dlg.lbQQ, Qt::LeftButton);
      QTest::mouseClick(dlg.imgQQ, Qt::LeftButton);
      if (c.url.isEmpty()) {
        QVERIFY(opened.isEmpty());
      } else {
        // The label and the picture were each clicked once and both must open the contact, hence
        // two.
        QCOMPARE(opened.size(), 2);
        QCOMPARE(opened[0].toString(), c.url);
      }
      // Called twice, as when the menu is opened a second time: the item must be built anew and
      // not added again, or the count would be 2.
      dlg.onContactMenuAboutToShow();
      dlg.onContactMenuAboutToShow();
      QCOMPARE(dlg.pmQQCopy->actions().size(), c.copyItem ? 1 : 0);
      if (c.copyItem) {
        QCOMPARE(dlg.pmQQCopy->actions()[0]->text(), u"QQ号复制:"_s + c.contact);
        dlg.pmQQCopy->actions()[0]->trigger();
        QCOMPARE(QGuiApplication::clipboard()->text(), c.contact);
      }
    }
    // Nothing takes the address: the operator is told, with the address or the number.
    opens = false;
    // Just the two contacts that lead to an address; the others never reach the opener, so its
    // failure could not show.
    for (const Case &c : {cases[0], cases[1]}) {
      ProgramState().ServiceContact1 = c.contact;
      s.prompter().clear();
      TfmLogin2022 dlg;
      dlg.show();
      QTest::mouseClick(dlg.lbQQ, Qt::LeftButton);
      QCOMPARE(s.prompter().lastText(),
               c.copyItem ? u"未能打开QQ对话窗口，请在QQ中添加客服号码："_s + c.contact
                          : u"未能打开链接，请把下面的地址复制到浏览器中打开：\n"_s + c.contact);
    }
    // No contact: no label, no picture; no recovery switch: no link.
    ProgramState().ServiceContact1.clear();
    BrandInfo().YunpianEnabled = false;
    TfmLogin2022 dlg;
    dlg.show();
    QVERIFY(!dlg.lbQQ->isVisible() && !dlg.imgQQ->isVisible());
    QVERIFY(!dlg.lb账密找回->isVisible());
  }

  void transportFailureKeepsTheDialogOpen() {
    LoginService s;
    TfmLogin2022 dlg;
    dlg.show();
    // The dialog is already open when the service goes away, so both buttons meet the failure
    // during their own call.
    s.service().stop();
    dlg.edMP->setText(LoginService::kMobile);
    dlg.btnSendVC->click();
    QCOMPARE(s.prompter().lastText(), u"服务连接失败，请检查网络"_s);
    // A send that failed must not start the countdown, or the operator would have to wait before
    // trying again.
    QVERIFY(dlg.btnSendVC->isEnabled());
    dlg.TabPager->SetActivePageIndex(1);
    // Fills the user code so that the click passes the input check and really tries the
    // connection.
    dlg.edUserCode->setText(u"demo"_s);
    s.prompter().clear();
    dlg.BtnOK->click();
    QCOMPARE(s.prompter().lastText(), u"服务连接失败，请检查网络"_s);
    QVERIFY(dlg.isVisible());
    QVERIFY(CurrentUserCode().isEmpty());
  }

  void showLoginDialogIsTrueOnlyAfterALogin() {
    LoginService s;
    {
      ModalHookScope hook([](QDialog &) { return int(QDialog::Rejected); });
      QVERIFY(!ShowLoginDialog());
    }
    ModalHookScope hook([](QDialog &d) {
      // ShowLoginDialog() runs its login dialog through the hook, so the reference can be cast
      // back and the login carried out on it.
      auto &dlg = static_cast<TfmLogin2022 &>(d);
      accountLogin(dlg);
      // Rejected is returned on purpose: the dialog has closed itself by the login, and its own
      // result must win for ShowLoginDialog() to be true.
      return int(QDialog::Rejected);
    });
    QVERIFY(ShowLoginDialog());
  }
};

// Supplies main() with the application object that widgets need. The test class is declared in a
// source file, so its generated meta-object code has to be included below.
QTEST_MAIN(TestLoginDialog)
#include "service/currentaccount.h"
#include "test_logindialog.moc"
