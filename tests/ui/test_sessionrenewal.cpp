// A login that expires while a task is open (a token lives a working day): the save and the
// export meet the service's "expired" fault, the client logs in again (silently with the
// remembered password, else by asking the operator) and repeats the call; nothing of the
// task is lost, also when the operator declines. Most cases have the service answer with the
// fault; one lets a real token outlive its lifetime on the service's moved clock.

#include "app/loginform.h"
#include "app/logininputs.h"
#include "app/reloginform.h"
#include "app/setpwform.h"
#include "app/tabpager.h"
#include "foundation/basics.h"
#include "localservice/localisr.h"
#include "localservice/sqlitedb.h"
#include "model/inst.h"
#include "model/instmanager.h"
#include "service/brandinfo.h"
#include "service/clientuser.h"
#include "service/cuclasses.h"
#include "service/currentaccount.h"
#include "service/scunit.h"
#include "service/sessionrenewal.h"
#include "service/soaperror.h"
#include "support/clientsettingsscope.h"
#include "support/fixturetask.h"
#include "support/scriptedfilechooser.h"
#include "support/scriptedprompter.h"
#include "ui/commandhoststub.h"
#include "ui/main/storagecommands.h"
#include "ui/servicesession.h"
#include "ui/widgets/fmmessage.h"
#include "ui/widgets/modal.h"
#include "ui/wizard/newtaskcreation.h"
#include "ui/wizardtestdata.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

// Answers the re-login dialog with password, counting the dialogs (and keeping what they
// say at their top in topics); other dialogs say OK.
ModalHook answerRelogin(int &dialogs, const QString &password, QStringList *topics = nullptr) {
  return [&dialogs, password, topics](QDialog &d) {
    auto *dlg = qobject_cast<TfmRelogin *>(&d);
    if (!dlg)
      return int(QDialog::Accepted);
    ++dialogs;
    if (topics)
      topics->append(dlg->lbTopic->text());
    dlg->edPassword->setText(password);
    dlg->BtnOK->click();
    return dlg->result();
  };
}

// Changes the active task and saves it through the command: what the operator was told.
QStringList saveChanged(CommandHostStub &host, TInst &inst) {
  inst.生师ExecTogether = !inst.生师ExecTogether;
  ScriptedPrompter prompts;
  SaveActiveTask(host);
  return texts(prompts);
}

} // namespace

class TestSessionRenewal : public QObject {
  Q_OBJECT
private slots:
  void init() {
    m_session = std::make_unique<ServiceSession>();
    m_token = CurrentPassword();
    m_host = std::make_unique<CommandHostStub>();
    InstallSessionRenewer();
  }
  void cleanup() {
    setSessionRenewer({});
    m_host.reset();
    ModelShutdown();
    m_settings.reset();
    m_session.reset();
  }

  void rememberedPasswordRenewsTheSaveSilently_data();
  void rememberedPasswordRenewsTheSaveSilently();
  void operatorLogsInAgainForTheExport();
  void declinedLoginKeepsTheTaskAndSaysWhy();
  void operatorLogsInAgainByTextedCode();
  void renewerUsesOnlyTheAccountsOwnRememberedLogin_data();
  void renewerUsesOnlyTheAccountsOwnRememberedLogin();
  void staleTokenRenewedSilently_data();
  void staleTokenRenewedSilently();
  void floodFromTheOperatorsAddressStopsNeitherSaveNorExport();
  void twoProgramsOfOneAccountWithAPasswordChange();

private:
  // The settings file, with the remembered login lines given (as the file stores them).
  void remember(const QByteArray &lines) {
    m_settings.reset();
    m_settings = std::make_unique<ClientSettingsScope>(lines, m_session->service().endpoint());
    QVERIFY(m_settings->loaded());
  }
  static QByteArray rememberedLogin(const QString &userCode, const QString &password) {
    return "RememberedUserCode=" + ClientSettingsScope::coded(userCode) +
           "\nRememberedPassword=" + ClientSettingsScope::coded(password) + "\n";
  }
  // Logs the demonstration account in as the operator does: the login dialog's account tab
  // with the typed password (nothing remembered).
  bool logInByTypedPassword() {
    remember({});
    TfmLogin2022 dlg;
    dlg.TabPager->SetActivePageIndex(1);
    dlg.edUserCode->setText(u"demo"_s);
    dlg.edPassword->setText(u"pelsa-demo"_s);
    ScriptedPrompter quiet;
    dlg.BtnOK->click();
    return dlg.result() == QDialog::Accepted && CurrentUserCode() == u"demo"_s &&
           CurrentPasswordIsSessionToken();
  }
  TInst *openRegistered(QChar storage, int students = 120) {
    FixtureTaskOptions options;
    options.students = students;
    options.classes = students / 30;
    TInst *inst = MakeFixtureTask(options);
    ClientUser().存储位置 = u'■';
    QString name;
    {
      ScriptedPrompter quiet;
      if (!RegisterNewInst(*inst, storage, inst->Name, name, nullptr))
        return nullptr;
    }
    inst->Name = name;
    inst->Set存储位置(storage);
    m_host->OpenInstudioTab(inst);
    return inst;
  }
  // The demo account's password remembered, and a registered task of storage open with a
  // change not saved yet (the students and head teachers drawn together).
  TInst *openChangedWithRememberedLogin(QChar storage, int students = 120) {
    remember(rememberedLogin(u"demo"_s, u"pelsa-demo"_s));
    TInst *inst = openRegistered(storage, students);
    if (inst)
      inst->生师ExecTogether = true;
    return inst;
  }
  // Declines every dialog, counting them.
  static ModalHook countingRejects(int &count) {
    return [&count](QDialog &) {
      ++count;
      return int(QDialog::Rejected);
    };
  }
  int requests(const QString &operation) { return m_session->service().requestCount(operation); }

  std::unique_ptr<ServiceSession> m_session;
  std::unique_ptr<ClientSettingsScope> m_settings;
  std::unique_ptr<CommandHostStub> m_host;
  QString m_token;
};

void TestSessionRenewal::rememberedPasswordRenewsTheSaveSilently_data() {
  QTest::addColumn<QChar>("storage");
  QTest::addColumn<QString>("operation");
  QTest::newRow("server") << QChar(u'网') << u"SaveInstSvr"_s;
  QTest::newRow("local") << QChar(u'地') << u"SaveInstLocal"_s;
}

void TestSessionRenewal::rememberedPasswordRenewsTheSaveSilently() {
  QFETCH(QChar, storage);
  QFETCH(QString, operation);
  TInst *inst = openChangedWithRememberedLogin(storage);
  QVERIFY(inst);
  int dialogs = 0;
  ModalHookScope modal(countingRejects(dialogs));
  const int logins = requests(u"Login"_s);
  const int saves = requests(operation);
  m_session->service().injectFault(operation, FaultKind::Expired);
  ScriptedPrompter prompts;
  SaveActiveTask(*m_host);
  QCOMPARE(texts(prompts), QStringList{u"保存成功！"_s});
  QCOMPARE(dialogs, 0);
  QCOMPARE(requests(u"Login"_s), logins + 1);
  QCOMPARE(requests(operation), saves + 2);
  QCOMPARE(CurrentUserCode(), u"demo"_s);
  // The new session's token.
  QVERIFY(CurrentPasswordIsSessionToken());
  QVERIFY(CurrentPassword() != m_token);
  if (storage == u'地') {
    // The file the service approved is the one in place.
    const QString path = TaskFilePath(inst->Name);
    QVERIFY(m_session->isr().LoadInstLocalTry(CurrentUserCode(), CurrentPassword(), inst->Name,
                                              FileMD5Hex(path), GetFileTimeText(path, 2)));
  }
}

void TestSessionRenewal::operatorLogsInAgainForTheExport() {
  remember({});
  TInst *inst = MakeFixtureTask();
  m_host->OpenInstudioTab(inst);
  QTemporaryDir out;
  ScriptedFileChooser chooser;
  chooser.saveAnswer = out.path() + u"/结果.xls"_s;
  CaughtUrls urls;
  QStringList asked;
  ModalHookScope modal([&](QDialog &d) {
    auto *dlg = qobject_cast<TfmRelogin *>(&d);
    if (!dlg)
      return int(QDialog::Accepted);
    asked.append(dlg->lbUserCode->text());
    // A wrong password first: told, and asked again.
    dlg->edPassword->setText(u"wrong"_s);
    dlg->BtnOK->click();
    if (dlg->result() == QDialog::Accepted)
      return dlg->result();
    dlg->edPassword->setText(u"pelsa-demo"_s);
    dlg->BtnOK->click();
    return dlg->result();
  });
  m_session->service().injectFault(u"WriteUserLog"_s, FaultKind::Expired);
  ScriptedPrompter prompts;
  ExportActiveResult(*m_host);
  QCOMPARE(asked, QStringList{u"demo"_s});
  QCOMPARE(prompts.shown().size(), 2);
  QCOMPARE(prompts.shown().first().icon, PromptIcon::Warning); // the wrong password
  QCOMPARE(prompts.lastText(), u"分班结果已成功导出!"_s);
  QVERIFY(QFile::exists(chooser.saveAnswer));
  QCOMPARE(m_session->service().isr().usageLog(u"usage"_s).last(),
           u"导出结果@本地\t"_s + inst->Name);
  QVERIFY(CurrentPasswordIsSessionToken());
  QVERIFY(CurrentPassword() != m_token);
}

void TestSessionRenewal::declinedLoginKeepsTheTaskAndSaysWhy() {
  remember({});
  TInst *inst = openRegistered(u'网');
  QVERIFY(inst);
  inst->生师ExecTogether = true;
  int dialogs = 0;
  ModalHookScope modal([&](QDialog &d) {
    if (qobject_cast<TfmRelogin *>(&d))
      ++dialogs;
    return int(QDialog::Rejected);
  });
  m_session->service().injectFault(u"SaveInstSvr"_s, FaultKind::Expired);
  {
    ScriptedPrompter prompts;
    SaveActiveTask(*m_host);
    QCOMPARE(dialogs, 1);
    QCOMPARE(texts(prompts), QStringList{kSessionExpiredText});
    QCOMPARE(prompts.shown().first().icon, PromptIcon::Warning);
  }
  // The task and its change are still there; once the login is good again, it is saved.
  QCOMPARE(m_host->ActiveInst(), inst);
  QVERIFY(inst->生师ExecTogether);
  QCOMPARE(CurrentPassword(), m_token);
  ScriptedPrompter prompts;
  SaveActiveTask(*m_host);
  QCOMPARE(texts(prompts), QStringList{u"保存成功！"_s});
  QByteArray stored;
  QVERIFY(m_session->isr().LoadInstSvr(CurrentUserCode(), CurrentPassword(), inst->Name, stored));
  QVERIFY(AttachmentToJson(stored).object().value(u"生师ExecTogether"_s).toBool());
}

void TestSessionRenewal::operatorLogsInAgainByTextedCode() {
  // An operator who logged in by mobile number may know no password: a code texted to the
  // remembered number logs the same account in again.
  remember("RememberedMobilephone=" + ClientSettingsScope::coded(u"13800138000"_s) + "\n");
  BrandInfo().NameCH = u"Pelsa"_s;
  TInst *inst = openRegistered(u'网');
  QVERIFY(inst);
  QString shownNumber;
  ModalHookScope modal([&](QDialog &d) {
    auto *dlg = qobject_cast<TfmRelogin *>(&d);
    if (!dlg)
      return int(QDialog::Accepted);
    shownNumber = dlg->edMP->text();
    dlg->btnSendVC->click();
    dlg->edVC->setText(m_session->service().isr().lastSmsCode(dlg->edMP->text()));
    dlg->BtnOK->click();
    return dlg->result();
  });
  m_session->service().injectFault(u"SaveInstSvr"_s, FaultKind::Expired);
  ScriptedPrompter prompts;
  SaveActiveTask(*m_host);
  QCOMPARE(shownNumber, u"13800138000"_s);
  QCOMPARE(texts(prompts), (QStringList{kCodeSentText, u"保存成功！"_s}));
  QCOMPARE(CurrentUserCode(), u"demo"_s);
  // The new session's token, not the stale one.
  QVERIFY(CurrentPassword() != m_token);
  QVERIFY(CurrentPassword() != u"pelsa-demo"_s);
  BrandInfo() = TBrandInfo{};
}

void TestSessionRenewal::renewerUsesOnlyTheAccountsOwnRememberedLogin_data() {
  QTest::addColumn<QString>("code");
  QTest::addColumn<QString>("password");
  // Logins the renewer makes before it asks, at the first expiry and at a second one.
  QTest::addColumn<int>("firstSilent");
  QTest::addColumn<bool>("asked");
  QTest::addColumn<int>("secondSilent");
  QTest::newRow("this account") << u"demo"_s << u"pelsa-demo"_s << 1 << false << 1;
  QTest::newRow("another account") << u"teacher2"_s << u"pelsa-demo"_s << 0 << true << 0;
  QTest::newRow("an unknown code") << u"someone-else"_s << u"pelsa-demo"_s << 0 << true << 0;
  QTest::newRow("a stale password") << u"demo"_s << u"old-password"_s << 1 << true << 0;
}

void TestSessionRenewal::renewerUsesOnlyTheAccountsOwnRememberedLogin() {
  // The operator logged in with the typed password; the installation remembers a login (of
  // this account, another one with the same password, or a password changed since). The
  // session's real token outlives its lifetime twice while a task is saved.
  QFETCH(QString, code);
  QFETCH(QString, password);
  QFETCH(int, firstSilent);
  QFETCH(bool, asked);
  QFETCH(int, secondSilent);
  SqliteDb(m_session->dataFolder() + u"/localservice.sqlite"_s)
      .exec("INSERT INTO accounts(usercode, brand, mp, salt, hash, iterations, profile) "
            "SELECT 'teacher2', brand, '13900139000', salt, hash, iterations, profile "
            "FROM accounts WHERE usercode = 'demo'");
  QVERIFY(logInByTypedPassword());
  remember(rememberedLogin(code, password));
  TInst *inst = openRegistered(u'网');
  QVERIFY(inst);
  int dialogs = 0;
  ModalHookScope modal(answerRelogin(dialogs, u"pelsa-demo"_s));
  for (const int silent : {firstSilent, secondSilent}) {
    m_session->advance(kTokenLifetimeSecs + 60);
    dialogs = 0;
    const int logins = requests(u"Login"_s);
    QCOMPARE(saveChanged(*m_host, *inst), QStringList{u"保存成功！"_s});
    const bool dialogAsked = dialogs == 1;
    QCOMPARE(dialogAsked, asked || silent == 0);
    // The renewer's own logins, then the dialog's: never one of another account.
    QCOMPARE(requests(u"Login"_s) - logins, silent + dialogs);
    QCOMPARE(CurrentUserCode(), u"demo"_s);
    QVERIFY(CurrentPasswordIsSessionToken());
  }
  // The account was not held back by the renewer's tries.
  QString notice;
  QVERIFY(
      !m_session->isr().Login(u"Pelsa"_s, u"demo"_s, u"pelsa-demo"_s, {}, {}, notice).isEmpty());
}

void TestSessionRenewal::staleTokenRenewedSilently_data() {
  QTest::addColumn<QChar>("storage");
  QTest::addColumn<bool>("exporting");
  QTest::addColumn<int>("students");
  QTest::newRow("save server task") << QChar(u'网') << false << 120;
  QTest::newRow("save local task") << QChar(u'地') << false << 120;
  QTest::newRow("export server task") << QChar(u'网') << true << 120;
  QTest::newRow("export local task") << QChar(u'地') << true << 120;
  QTest::newRow("save server task of 2000") << QChar(u'网') << false << 2000;
  QTest::newRow("export server task of 2000") << QChar(u'网') << true << 2000;
}

void TestSessionRenewal::staleTokenRenewedSilently() {
  // No injected fault: the session's token (the real login's) outlives its lifetime.
  QFETCH(QChar, storage);
  QFETCH(bool, exporting);
  QFETCH(int, students);
  QVERIFY(logInByTypedPassword());
  m_token = CurrentPassword();
  TInst *inst = openChangedWithRememberedLogin(storage, students);
  QVERIFY(inst);
  QVERIFY(m_token != u"pelsa-demo"_s);
  int dialogs = 0;
  ModalHookScope modal(countingRejects(dialogs));
  const int logins = requests(u"Login"_s);
  m_session->advance(kTokenLifetimeSecs + 60);
  ScriptedPrompter prompts;
  if (exporting) {
    QTemporaryDir out;
    ScriptedFileChooser chooser;
    chooser.saveAnswer = out.path() + u"/结果.xls"_s;
    CaughtUrls urls;
    ExportActiveResult(*m_host);
    QCOMPARE(texts(prompts), QStringList{u"分班结果已成功导出!"_s});
    QVERIFY(QFile::exists(chooser.saveAnswer));
    QCOMPARE(m_session->service().isr().usageLog(u"usage"_s).last(),
             u"导出结果"_s + StorageTag(storage) + u"\t"_s + inst->Name);
  } else {
    SaveActiveTask(*m_host);
    QCOMPARE(texts(prompts), QStringList{u"保存成功！"_s});
    // What the service holds (the server task) or approves (the local file) has the change.
    QByteArray saved;
    if (storage == u'网') {
      QVERIFY(
          m_session->isr().LoadInstSvr(CurrentUserCode(), CurrentPassword(), inst->Name, saved));
    } else {
      const QString path = TaskFilePath(inst->Name);
      QVERIFY(m_session->isr().LoadInstLocalTry(CurrentUserCode(), CurrentPassword(), inst->Name,
                                                FileMD5Hex(path), GetFileTimeText(path, 2)));
      QFile file(path);
      QVERIFY(file.open(QIODevice::ReadOnly));
      saved = file.readAll();
    }
    QVERIFY(AttachmentToJson(saved).object().value(u"生师ExecTogether"_s).toBool());
  }
  QCOMPARE(dialogs, 0);
  QCOMPARE(requests(u"Login"_s), logins + 1);
  QCOMPARE(CurrentUserCode(), u"demo"_s);
  QVERIFY(CurrentPassword() != m_token);
  // The stale token, sent as often as wrong passwords would hold the account back, is told
  // expired each time and counts as no failure: the password login is still taken.
  SoapIsr service{QUrl(m_session->service().endpoint()), 20000};
  for (int i = 0; i < kFreeLoginFailures; ++i) {
    try {
      service.QueryInstNamesLike(u"demo"_s, m_token, storage, inst->Name);
      QFAIL("the stale token was taken");
    } catch (const SoapFaultError &e) {
      QVERIFY2(isSessionExpired(e), qPrintable(e.faultCode()));
    }
  }
  QString notice;
  QVERIFY2(!service.Login(u"Pelsa"_s, u"demo"_s, u"pelsa-demo"_s, {}, {}, notice).isEmpty(),
           qPrintable(notice));
}

void TestSessionRenewal::floodFromTheOperatorsAddressStopsNeitherSaveNorExport() {
  // A colleague's typos and someone guessing, from the operator's own address (a school's
  // PCs share one behind the router), before and during a save and an export.
  QVERIFY(logInByTypedPassword());
  TInst *inst = openRegistered(u'网');
  QVERIFY(inst);
  inst->生师ExecTogether = true;
  SoapIsr flood{QUrl(m_session->service().endpoint()), 20000};
  QString notice;
  auto floodWith = [&](int tries) {
    for (int i = 0; i < tries; ++i) {
      flood.Login(u"Pelsa"_s, u"colleague%1"_s.arg(i), u"typo"_s, {}, {}, notice);
      flood.Login(u"Pelsa"_s, u"demo"_s, u"guess%1"_s.arg(i), {}, {}, notice);
    }
  };
  floodWith(20);
  int dialogs = 0;
  ModalHookScope modal(countingRejects(dialogs));
  {
    ScriptedPrompter prompts;
    SaveActiveTask(*m_host);
    QCOMPARE(texts(prompts), QStringList{u"保存成功！"_s});
  }
  floodWith(5);
  {
    QTemporaryDir out;
    ScriptedFileChooser chooser;
    chooser.saveAnswer = out.path() + u"/结果.xls"_s;
    CaughtUrls urls;
    ScriptedPrompter prompts;
    ExportActiveResult(*m_host);
    QCOMPARE(texts(prompts), QStringList{u"分班结果已成功导出!"_s});
    QVERIFY(QFile::exists(chooser.saveAnswer));
  }
  QCOMPARE(dialogs, 0);
  // The flood itself is held back: even the right password is refused it unchecked.
  QVERIFY(flood.Login(u"Pelsa"_s, u"demo"_s, u"pelsa-demo"_s, {}, {}, notice).isEmpty());
  QCOMPARE(notice, u"登录尝试过于频繁，请稍后再试！"_s);
}

void TestSessionRenewal::twoProgramsOfOneAccountWithAPasswordChange() {
  // Two programs of one account, both logged in with the typed password; the first changes
  // the password. The second's calls are told its session ended (no wrong password), and
  // its operator logs in again with the new password; the remembered old one is tried once.
  QVERIFY(logInByTypedPassword());
  const QString first = CurrentPassword();
  QString notice;
  const QByteArray reply =
      m_session->isr().Login(u"Pelsa"_s, u"demo"_s, u"pelsa-demo"_s, {}, {}, notice);
  const QString second = TClientUser::CreateFromJosn(
                             AttachmentToJson(reply).object().value(u"ClientUser"_s).toObject())
                             .PW;
  QVERIFY(!second.isEmpty());
  {
    ScriptedPrompter prompts;
    TfmSetPW f(nullptr);
    f.ed1->setText(u"新密码"_s);
    f.ed2->setText(u"新密码"_s);
    f.btnOK->click();
    QCOMPARE(texts(prompts), QStringList{u"密码设置成功！"_s});
  }
  QCOMPARE(CurrentPassword(), first); // the first goes on with its session
  TInst *inst = openRegistered(u'网');
  QVERIFY(inst);

  // Now the second program, whose installation remembers the old password.
  remember(rememberedLogin(u"demo"_s, u"pelsa-demo"_s));
  SetCurrentSession(u"demo"_s, second);
  int dialogs = 0;
  QStringList topics;
  ModalHookScope modal(answerRelogin(dialogs, u"新密码"_s, &topics));
  for (const int silent : {1, 0}) {
    dialogs = 0;
    const int logins = requests(u"Login"_s);
    QCOMPARE(saveChanged(*m_host, *inst), QStringList{u"保存成功！"_s});
    QCOMPARE(dialogs, 1);
    // The remembered old password once in this run, then never again.
    QCOMPARE(requests(u"Login"_s) - logins, silent + 1);
    QVERIFY(CurrentPassword() != second);
    // The second session ends again: its own logout (another operator's at the same PC).
    m_session->isr().Logout(u"demo"_s, CurrentPassword());
  }
  // The dialog said why: the session ended (elsewhere), not that it expired.
  QCOMPARE(topics, QStringList(2, kSessionEndedText + u"（未保存的内容仍在）"_s));
  // Nothing held the account back; the first program still works.
  QVERIFY(!m_session->isr().Login(u"Pelsa"_s, u"demo"_s, u"新密码"_s, {}, {}, notice).isEmpty());
  QVERIFY(m_session->isr().UpdateIV_M(u"demo"_s, first, true));
}

QTEST_MAIN(TestSessionRenewal)
#include "test_sessionrenewal.moc"
