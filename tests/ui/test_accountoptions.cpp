// The account option dialogs against the local service: each option goes to the service
// first and into the profile only when the service took it.

#include "app/loginreply.h"
#include "app/markwarningform.h"
#include "app/polyphonicform.h"
#include "app/setpwform.h"
#include "app/usersettingmexform.h"
#include "app/vfxoptionform.h"
#include "loginservice.h"
#include "service/attachmentcodec.h"
#include "ui/grid/gridview.h"
#include "ui/widgets/modal.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// Logs the demonstration account in as the login dialog does.
void logIn(LoginService &s) {
  // Login needs somewhere to put its notice; these tests do not look at it.
  QString notice;
  // The reply is applied first because the next line takes the account's code and password from
  // ClientUser().
  ApplyLoginReply(s.isr().Login(u"Pelsa"_s, u"demo"_s, LoginService::kPassword, {}, {}, notice));
  SetLoggedInState(ClientUser().UserCode, ClientUser().PW);
}

// The profile as the service keeps it now (a fresh login's reply).
TClientUser storedProfile(LoginService &s) {
  QString notice;
  // Asks the service object directly and builds a separate profile, leaving ClientUser() alone. A
  // test can so tell what was stored from what the program merely remembers. It logs in with
  // kPassword, so it does not suit a test that has changed the password.
  const QByteArray reply =
      s.isr().Login(u"Pelsa"_s, u"demo"_s, LoginService::kPassword, {}, {}, notice);
  return TClientUser::CreateFromJosn(
      AttachmentToJson(reply).object().value(u"ClientUser"_s).toObject());
}

} // namespace

// Each slot makes its own LoginService and logs in, so settings, injected faults and prompts do
// not carry over. The service is declared before the dialog and so outlives it. The tests then
// press the dialog's own button and compare the prompt, the profile, the request count and whether
// the dialog stayed open.
class TestAccountOptions : public QObject {
  Q_OBJECT
private slots:
  void warningThresholdsAreCheckedBeforeAnyCall() {
    LoginService s;
    logIn(s);
    // Set in the program's profile only, and before the dialog exists, as the dialog takes its
    // first values from there. 0.3 is the low threshold and 1.7 the high one.
    ClientUser().XingmingMarkWarningSetting = {true, true, 0.3, true, 1.7};
    TfmXingmingMarkWarningSetting f(nullptr);
    f.show();
    QCOMPARE(f.windowTitle(), u"异常姓名分值检测警示"_s);
    QCOMPARE(f.edHighMarkCordon->text(), u"1.7"_s);
    QCOMPARE(f.edLowMarkCordon->text(), u"0.3"_s);
    QVERIFY(f.ckXingming->isChecked() && f.ckHighMarkWarning->isChecked() &&
            f.ckLowMarkWarning->isChecked());
    // Tested whether or not the warnings are ticked.
    f.ckHighMarkWarning->setChecked(false);
    f.ckLowMarkWarning->setChecked(false);
    const QString high = u"过高警戒阀值填写有误！"_s, low = u"过低警戒阀值填写有误！"_s;
    // The high threshold must lie above 1 and the low one between 0 and 1, with the limits
    // themselves refused: 1 fails in either field, 0 fails as low. Empty text and a lone point are
    // no numbers. Two wrong fields give one prompt, the high message first.
    const struct {
      QString high, low, message;
    } cases[] = {
        {u"1"_s, u"0.5"_s, high},    {u"1.5"_s, u"1"_s, low},
        {u"1.5"_s, u"0"_s, low},     {u"1"_s, u"1"_s, high + u"\r\n"_s + low},
        {QString(), u"0.5"_s, high}, {u"."_s, u"-0.5"_s, high + u"\r\n"_s + low},
    };
    for (const auto &c : cases) {
      f.edHighMarkCordon->setText(c.high);
      f.edLowMarkCordon->setText(c.low);
      // Cleared each time, so that the count of 1 below belongs to this click alone.
      s.prompter().clear();
      f.BtnOK->click();
      QCOMPARE(s.prompter().shown().size(), 1);
      QCOMPARE(s.prompter().shown()[0].text, c.message);
      QCOMPARE(s.prompter().shown()[0].caption, u"提示"_s);
      QCOMPARE(s.prompter().shown()[0].icon, PromptIcon::Information);
    }
    // Six clicks on OK and no request: the fields are checked before the service is called.
    QCOMPARE(s.requests(u"UpdateXingmingMarkWarning"_s), 0);
    QVERIFY(f.isVisible());
    // A comma is no decimal point, whatever the system's language.
    f.edHighMarkCordon->clear();
    // Sent as key presses because setText goes around a line edit's validator. The comma is
    // dropped and the digits stay, which gives 125.
    QTest::keyClicks(f.edHighMarkCordon, u"1,25"_s);
    QCOMPARE(f.edHighMarkCordon->text(), u"125"_s);
  }

  void warningSettingsGoToTheServiceFirst() {
    LoginService s;
    logIn(s);
    // A copy, not a reference, so that it still holds the old values after the profile changes.
    const TXingmingMarkWarningSetting before = ClientUser().XingmingMarkWarningSetting;
    TfmXingmingMarkWarningSetting f(nullptr);
    f.show();
    f.edHighMarkCordon->setText(u"1.234567"_s);
    f.edLowMarkCordon->setText(u"0.75"_s);
    f.ckXingming->setChecked(false);
    f.ckHighMarkWarning->setChecked(true);
    f.ckLowMarkWarning->setChecked(false);

    // A fault is set anew before each click that should fail; the last click relies on none being
    // left over.
    s.service().injectFault(u"UpdateXingmingMarkWarning"_s, FaultKind::Refuse);
    f.BtnOK->click();
    QCOMPARE(s.prompter().lastText(), u"操作失败!请重新尝试"_s);
    QCOMPARE(s.prompter().shown().last().icon, PromptIcon::Error);
    QCOMPARE(ClientUser().XingmingMarkWarningSetting.HighMarkCordon, before.HighMarkCordon);
    QVERIFY(f.isVisible());

    // No answer from the service has its own text, apart from that of a refusal, and leaves the
    // profile alone just the same.
    s.service().injectFault(u"UpdateXingmingMarkWarning"_s, FaultKind::Http503);
    f.BtnOK->click();
    QCOMPARE(s.prompter().lastText(), u"服务连接失败，请检查网络"_s);
    QCOMPARE(ClientUser().XingmingMarkWarningSetting.HighMarkCordon, before.HighMarkCordon);

    // Nothing is typed again: the dialog has kept the entries through both failures, and they now
    // go through.
    f.BtnOK->click();
    QCOMPARE(s.prompter().lastText(), u"操作成功!"_s);
    QCOMPARE(s.prompter().shown().last().icon, PromptIcon::Information);
    QCOMPARE(f.result(), int(QDialog::Accepted));
    const TXingmingMarkWarningSetting now = ClientUser().XingmingMarkWarningSetting;
    QCOMPARE(now.HighMarkCordon, 1.234567); // as typed, not rounded to the shown form
    QCOMPARE(now.LowMarkCordon, 0.75);
    QVERIFY(!now.XingmingWarning && now.HighMarkWarning && !now.LowMarkWarning);
    QCOMPARE(storedProfile(s).XingmingMarkWarningSetting.HighMarkCordon, 1.234567);
  }

  // Blanks are taken out of both entries before they are compared, inner ones included, and an
  // entry with nothing left is refused.
  void passwordsDifferingOnlyByBlanksAreOne() {
    LoginService s;
    logIn(s);
    // After the login this is the session's token, not the password typed, so a password change
    // need not alter it.
    const QString token = CurrentPassword();
    TfmSetPW f(nullptr);
    f.show();
    QCOMPARE(f.windowTitle(), u"帐户密码设置"_s);
    // Two equal entries are not enough: both empty and both blank are refused, like a real
    // difference or one missing entry.
    for (const auto &[a, b] : {std::pair{u""_s, u""_s}, std::pair{u"  "_s, u"  "_s},
                               std::pair{u"abc"_s, u"abd"_s}, std::pair{u"abc"_s, u""_s}}) {
      f.ed1->setText(a);
      f.ed2->setText(b);
      f.btnOK->click();
      QCOMPARE(s.prompter().lastText(), u"请正确输入，并确保两次输入一致！"_s);
    }
    QCOMPARE(s.requests(u"ChangePassword"_s), 0);

    // Both become "newpw". The login below with that text shows that the service got it without
    // blanks.
    f.ed1->setText(u" new pw "_s);
    f.ed2->setText(u"newpw"_s);
    f.btnOK->click();
    QCOMPARE(f.result(), int(QDialog::Accepted));
    QCOMPARE(s.prompter().lastText(), u"密码设置成功！"_s);
    QCOMPARE(s.prompter().shown().last().icon, PromptIcon::None);
    QString notice;
    QVERIFY(!s.isr().Login(u"Pelsa"_s, u"demo"_s, u"newpw"_s, {}, {}, notice).isEmpty());
    // The session that changed it goes on with its token.
    QCOMPARE(CurrentPassword(), token);
    // This comes after the second login as well, so the first token has outlived both the change
    // and a newer session.
    QVERIFY(s.isr().UpdateIV_M(u"demo"_s, token, true));
    // A password in the token's place (a reply without one) gives way to the new password.
    SetCurrentAccount(u"demo"_s, u"newpw"_s);
    // The dialog was accepted and hidden above, but click() works on any enabled button, so the
    // same dialog can be used again.
    f.ed1->setText(u"newpw2"_s);
    f.ed2->setText(u"newpw2"_s);
    f.btnOK->click();
    QCOMPARE(CurrentPassword(), u"newpw2"_s);
    QVERIFY(s.isr().UpdateIV_M(u"demo"_s, CurrentPassword(), true));
  }

  // Three ways to fail, with no connection, with a refusal and with a password the service
  // rejects, must all leave the program's stored credential as it was. Otherwise its later calls
  // would carry one the service does not know.
  void aFailedPasswordChangeKeepsTheCurrentPassword() {
    LoginService s;
    logIn(s);
    const QString current = CurrentPassword();
    TfmSetPW f(nullptr);
    f.show();
    f.ed1->setText(u"newpw"_s);
    f.ed2->setText(u"newpw"_s);
    s.service().injectFault(u"ChangePassword"_s, FaultKind::Http503);
    f.btnOK->click();
    QCOMPARE(s.prompter().lastText(), u"服务连接失败，请检查网络"_s);
    QCOMPARE(CurrentPassword(), current);
    QVERIFY(f.isVisible());
    // A refusal (a fault) too: the service kept the old password, so must the program; the
    // dialog stays open and shows the refusal's text.
    s.prompter().clear();
    s.service().injectFault(u"ChangePassword"_s, FaultKind::Refuse);
    f.btnOK->click();
    QCOMPARE(s.prompter().lastText(), u"服务拒绝"_s);
    QCOMPARE(s.prompter().shown().last().icon, PromptIcon::Error);
    QCOMPARE(CurrentPassword(), current);
    QVERIFY(f.isVisible());
    // A password the service does not take (longer than 128 characters).
    s.prompter().clear();
    // 129 is one above the limit. The two entries are equal and not blank, so they pass the
    // dialog's own check and the rejection comes from the service, with no fault injected.
    f.ed1->setText(QString(129, u'p'));
    f.ed2->setText(QString(129, u'p'));
    f.btnOK->click();
    QCOMPARE(s.prompter().lastText(), u"新密码无效"_s);
    QCOMPARE(s.prompter().shown().size(), 1);
    QCOMPARE(CurrentPassword(), current);
    QVERIFY(f.isVisible());
    // The old credential still works after all three failures, so the service has changed nothing
    // either.
    QVERIFY(s.isr().UpdateIV_M(u"demo"_s, current, true));
  }

  void balancingDefaults() {
    LoginService s;
    logIn(s);
    // Known starting values, chosen so that the edits below change both the style and the low
    // option, and a profile updated too early would show.
    ClientUser().PBStyle = TPBStyle::pbs名次;
    ClientUser().AutoGenHMexparas = true;
    ClientUser().AutoGenLMexparas = false;
    TFMUserSettingMEX f(nullptr);
    f.show();
    QCOMPARE(f.windowTitle(), u"系统设置-高低分均衡"_s);
    QCOMPARE(f.edPBS->count(), 2);
    QCOMPARE(f.edPBS->itemText(0), u"名次"_s);
    QCOMPARE(f.edPBS->itemText(1), u"分值"_s);
    QVERIFY(!f.edPBS->isEditable());
    QCOMPARE(f.edPBS->currentText(), u"名次"_s);
    QVERIFY(f.ckMEH->isChecked() && !f.ckMEL->isChecked());

    // Index 1 is 分值, as the item texts above show.
    f.edPBS->setCurrentIndex(1);
    f.ckMEL->setChecked(true);
    s.service().injectFault(u"UpdatePBStyleAndAutoMEX"_s, FaultKind::Refuse);
    f.BtnOK->click();
    QCOMPARE(s.prompter().lastText(), u"操作失败!"_s);
    QCOMPARE(s.prompter().shown().last().icon, PromptIcon::Error);
    QCOMPARE(ClientUser().PBStyle, TPBStyle::pbs名次);
    QVERIFY(f.isVisible());

    f.BtnOK->click();
    QCOMPARE(f.result(), int(QDialog::Accepted));
    QCOMPARE(s.prompter().lastText(), u"操作成功!"_s);
    QCOMPARE(ClientUser().PBStyle, TPBStyle::pbs分值);
    QVERIFY(ClientUser().AutoGenLMexparas);
    // Read through a new login, since the profile in the program alone would not prove that the
    // service stored the choice.
    QCOMPARE(storedProfile(s).PBStyle, TPBStyle::pbs分值);
  }

  void liveScreenDefaults() {
    LoginService s;
    logIn(s);
    // One option off and one on, so that swapped check boxes would be noticed.
    ClientUser().生VFX = false;
    ClientUser().师VFX = true;
    TfmVFXOption f(nullptr);
    f.show();
    QCOMPARE(f.windowTitle(), u"现场效果选项(新建任务)"_s);
    QVERIFY(!f.ck生抽->isChecked() && f.ck师抽->isChecked());
    // OK without a change is answered by the dialog itself: no request is sent and it stays open.
    f.btnOK->click();
    QCOMPARE(s.prompter().lastText(), u"当前设置没有变动，无需提交更新！"_s);
    QCOMPARE(s.prompter().shown().last().caption, u"提示"_s);
    QCOMPARE(s.requests(u"UpdateVFXOption"_s), 0);
    QVERIFY(f.isVisible());

    f.ck生抽->setChecked(true);
    s.service().injectFault(u"UpdateVFXOption"_s, FaultKind::Http503);
    // Needed for the indexes below, as the prompt about the unchanged settings is still in the
    // list.
    s.prompter().clear();
    f.btnOK->click();
    // A lost connection gives two prompts here, first the cause and then the general failure.
    QCOMPARE(s.prompter().shown().size(), 2);
    QCOMPARE(s.prompter().shown()[0].text, u"服务连接失败，请检查网络！"_s);
    QCOMPARE(s.prompter().shown()[0].caption, u"异常"_s);
    QCOMPARE(s.prompter().shown()[0].icon, PromptIcon::Error);
    QCOMPARE(s.prompter().shown()[1].text, u"操作失败！"_s);
    QCOMPARE(s.prompter().shown()[1].caption, u"异常"_s);
    QVERIFY(!ClientUser().生VFX);
    QVERIFY(f.isVisible());

    f.btnOK->click();
    QCOMPARE(s.prompter().lastText(), u"操作成功！"_s);
    QCOMPARE(s.prompter().shown().last().caption, u"提示"_s);
    QCOMPARE(f.result(), int(QDialog::Accepted));
    // Only the first option was edited; the second must come through the update unchanged.
    QVERIFY(ClientUser().生VFX && ClientUser().师VFX);
    QVERIFY(storedProfile(s).生VFX);
  }

  void readingsFilterAndChoices() {
    LoginService s;
    logIn(s);
    TFM多音字常用音 f(nullptr);
    f.show();
    QCOMPARE(f.windowTitle(), u"FM多音字常用音"_s);
    const GridModel &m = f.DBGridEh1->model();
    QCOMPARE(m.rowCount(), int(字音Manager().多音字_常用音.size()));
    QCOMPARE(m.column(0).caption(), u"多音字"_s);
    QCOMPARE(m.column(1).caption(), u"作姓读音"_s);
    QCOMPARE(m.column(2).caption(), u"作名读音"_s);
    // The character is fixed; its readings can be edited.
    QVERIFY(!(m.flags(m.index(0, 0)) & Qt::ItemIsEditable));
    QVERIFY(m.flags(m.index(0, 1)) & Qt::ItemIsEditable);
    QCOMPARE(f.DBGridEh1->currentRow(), 0);

    // The filter hides rows of the view and leaves the model whole, so the numbers collected here
    // are model rows and can be passed to cellText.
    auto shownRows = [&] {
      QList<int> rows;
      for (int r = 0; r < m.rowCount(); ++r)
        if (!f.DBGridEh1->table()->isRowHidden(r))
          rows.append(r);
      return rows;
    };
    f.edFilter->setText(u"单"_s);
    const QList<int> one = shownRows();
    QCOMPARE(one.size(), 1);
    const int row = one[0];
    QCOMPARE(m.cellText(row, 0), u"单"_s);
    QCOMPARE(m.cellText(row, 1), u"SHan"_s);
    // The choices are the character's known readings with an empty one at the end, for no reading.
    // The minimum of 3 checked below thus means at least two real readings.
    QStringList choices = 字音Manager().HC_Yins.value(QChar(u'单'));
    choices.append(QString());
    QCOMPARE(f.ReadingChoices(row), choices);
    QVERIFY(choices.size() >= 3);
    // A click on a reading cell offers the choices; the choice stays in the dialog's table.
    QTableView *table = f.DBGridEh1->table();
    const QModelIndex cell = m.index(row, 2);
    table->setCurrentIndex(cell);
    table->edit(cell);
    auto *box = table->findChild<QComboBox *>(u"cbReading"_s);
    // Stops the test here if no editor was opened; the next lines use the pointer.
    QVERIFY(box);
    QCOMPARE(box->count(), int(choices.size()));
    QCOMPARE(box->itemText(box->count() - 1), QString());
    box->setCurrentIndex(0);
    // commitData is a protected slot, so it is called by name. It carries the editor's value into
    // the model at once, without waiting for the box to lose focus.
    QVERIFY(QMetaObject::invokeMethod(table, "commitData", Q_ARG(QWidget *, box)));
    QCOMPARE(m.cellText(row, 2), choices[0]);
    // The filter works on a single character: two of them, like an empty field, show every row,
    // while one unknown character hides them all.
    f.edFilter->setText(u"单曾"_s);
    QCOMPARE(shownRows().size(), m.rowCount());
    f.edFilter->setText(u"犇"_s); // no such polyphonic character
    QVERIFY(shownRows().isEmpty());
    f.edFilter->clear();
    QCOMPARE(shownRows().size(), m.rowCount());

    // "应用" stores nothing and keeps the dialog; "确定" ends it.
    f.btnApply->click();
    QVERIFY(f.isVisible());
    f.btnOK->click();
    QCOMPARE(f.result(), int(QDialog::Accepted));
  }

  void entryRoutinesReportOk() {
    LoginService s;
    logIn(s);
    QStringList titles;
    // The hook answers in place of a user: it notes the title and returns Accepted. No button is
    // pressed, so this checks only that the routines turn that result into true.
    ModalHookScope hook([&](QDialog &d) {
      titles.append(d.windowTitle());
      return int(QDialog::Accepted);
    });
    QVERIFY(OpenXingmingMarkWarningDialog(nullptr));
    QVERIFY(OpenSetPWDialog(nullptr));
    QVERIFY(OpenUserSettingMEXDialog(nullptr));
    QVERIFY(OpenVFXOptionDialog(nullptr));
    QVERIFY(Open多音字常用音Dialog(nullptr));
    // The list is in call order, so it also shows that each routine opened its own dialog, and
    // just once.
    QCOMPARE(titles,
             (QStringList{u"异常姓名分值检测警示"_s, u"帐户密码设置"_s, u"系统设置-高低分均衡"_s,
                          u"现场效果选项(新建任务)"_s, u"FM多音字常用音"_s}));
  }
};

// Makes the application object that widgets need and runs the slots. The moc file is included
// below because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestAccountOptions)
#include "service/currentaccount.h"
#include "test_accountoptions.moc"
