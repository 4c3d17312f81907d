// A login that expires while a task is open (a token lives a working day): the save and the
// export meet the service's "expired" fault, the client logs in again (silently with the
// remembered password, else by asking the operator) and repeats the call; nothing of the
// task is lost, also when the operator declines. Most cases have the service answer with the
// fault; one lets a real token outlive its lifetime on the service's moved clock.

#include "app/logininputs.h"
#include "app/reloginform.h"
#include "foundation/basics.h"
#include "localservice/localisr.h"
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
  void anotherAccountsRememberedLoginIsNotUsed();
  void staleTokenRenewedSilently_data();
  void staleTokenRenewedSilently();

private:
  // The settings file, with the remembered login lines given (as the file stores them).
  void remember(const QByteArray &lines) {
    m_settings = std::make_unique<ClientSettingsScope>(lines, m_session->service().endpoint());
    QVERIFY(m_settings->loaded());
  }
  static QByteArray rememberedLogin(const QString &userCode, const QString &password) {
    return "RememberedUserCode=" + ClientSettingsScope::coded(userCode) +
           "\nRememberedPassword=" + ClientSettingsScope::coded(password) + "\n";
  }
  TInst *openRegistered(QChar storage) {
    TInst *inst = MakeFixtureTask();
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
  TInst *openChangedWithRememberedLogin(QChar storage) {
    remember(rememberedLogin(u"demo"_s, u"pelsa-demo"_s));
    TInst *inst = openRegistered(storage);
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
  QCOMPARE(CurrentPassword(), u"pelsa-demo"_s);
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
  QCOMPARE(CurrentPassword(), u"pelsa-demo"_s);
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

void TestSessionRenewal::anotherAccountsRememberedLoginIsNotUsed() {
  // The settings file remembers another account (here: a code the service does not know):
  // no silent login of it; the operator is asked for this account's password.
  remember(rememberedLogin(u"someone-else"_s, u"pelsa-demo"_s));
  TInst *inst = openRegistered(u'网');
  QVERIFY(inst);
  int dialogs = 0;
  ModalHookScope modal([&](QDialog &d) {
    auto *dlg = qobject_cast<TfmRelogin *>(&d);
    if (!dlg)
      return int(QDialog::Accepted);
    ++dialogs;
    dlg->edPassword->setText(u"pelsa-demo"_s);
    dlg->BtnOK->click();
    return dlg->result();
  });
  m_session->service().injectFault(u"SaveInstSvr"_s, FaultKind::Expired);
  ScriptedPrompter prompts;
  SaveActiveTask(*m_host);
  QCOMPARE(dialogs, 1);
  QCOMPARE(texts(prompts), QStringList{u"保存成功！"_s});
  QCOMPARE(CurrentUserCode(), u"demo"_s);
}

void TestSessionRenewal::staleTokenRenewedSilently_data() {
  QTest::addColumn<QChar>("storage");
  QTest::addColumn<bool>("exporting");
  QTest::newRow("save server task") << QChar(u'网') << false;
  QTest::newRow("save local task") << QChar(u'地') << false;
  QTest::newRow("export server task") << QChar(u'网') << true;
  QTest::newRow("export local task") << QChar(u'地') << true;
}

void TestSessionRenewal::staleTokenRenewedSilently() {
  // No injected fault: the session's token (the real login's) outlives its lifetime.
  QFETCH(QChar, storage);
  QFETCH(bool, exporting);
  TInst *inst = openChangedWithRememberedLogin(storage);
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
  QCOMPARE(CurrentPassword(), u"pelsa-demo"_s);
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

QTEST_MAIN(TestSessionRenewal)
#include "test_sessionrenewal.moc"
