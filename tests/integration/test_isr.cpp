// The client's SOAP binding against the local service, started in process on a free
// loopback port.

#include "engine/ziyinmanager.h"
#include "foundation/aestextcodec.h"
#include "isrfixture.h"
#include "localservice/localservice.h"
#include "service/attachmentcodec.h"
#include "service/clientuser.h"
#include "service/currentaccount.h"
#include "service/fnmrulebook.h"
#include "service/sessionrenewal.h"
#include "service/soaperror.h"
#include "service/soapisr.h"
#include "support/testenv.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <httplib.h>
#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace {

// Drives the client's SOAP binding through real HTTP calls to a service that the fixture starts
// afresh, with its own data folder, for each test, so stored tasks, passwords and profile changes
// do not pass from one test to the next. A test makes a call and then looks for its effect in a
// later reply, the collected log or the service's request counter. Failures are injected into the
// service by operation name before the call that should meet them. The account, the binding
// factory and the session renewer are process-wide, so a test that sets them has to put them back.
class QtApp : public ::testing::Environment {
public:
  void SetUp() override { m_app = std::make_unique<CoreAppScope>(); }
  void TearDown() override { m_app.reset(); }

private:
  std::unique_ptr<CoreAppScope> m_app;
};
// Registered during static initialisation, before the tests run; the application object itself is
// not made until SetUp. googletest owns the environment from here on and deletes it, so nothing
// else may.
[[maybe_unused]] auto *const g_app = ::testing::AddGlobalTestEnvironment(new QtApp);

// Bound by reference, so these are the fixture's own strings. The hand-written messages at the end
// of the file spell the number and the password out again and have to be changed along with them.
const QString &kKey = kFixtureKey;
const QString &kPassword = kFixturePassword;
const QString &kMobile = kFixtureMobile;

using IsrTest = IsrFixture;

} // namespace

TEST_F(IsrTest, StartupConfigurationByBrand) {
  auto isr = client();
  QByteArray a;
  ASSERT_TRUE(isr->TryQueryFirst(u"Pelsa"_s, a));
  const QJsonObject config = AttachmentToJson(a).object();
  EXPECT_EQ(config.value(u"ClientExeLegalVersion"_s).toString(), QStringLiteral(KW_VERSION_TEXT));
  const QJsonObject brand = config.value(u"BrandInfo"_s).toObject();
  EXPECT_EQ(brand.value(u"NameCH"_s).toString(), u"Pelsa"_s);
  // The port is chosen when the service starts, so expected addresses are built from baseAddress()
  // and not written out.
  EXPECT_EQ(brand.value(u"PageHelp"_s).toString(), m_service->baseAddress() + u"/help"_s);

  // The welcome page is served over HTTP with the digest the configuration names.
  const QString url = config.value(u"PelsaClientWelcomeDownloadURL"_s).toString();
  // Fetched with a plain HTTP client, past the SOAP binding, so that the digest is taken over the
  // bytes as served.
  httplib::Client http(u"127.0.0.1"_s.toStdString(), m_service->port());
  auto page = http.Get("/welcome.mht");
  ASSERT_TRUE(page);
  EXPECT_EQ(url, m_service->baseAddress() + u"/welcome.mht"_s);
  const QByteArray bytes(page->body.data(), qsizetype(page->body.size()));
  // toHex() gives small letters while the configuration holds capitals, hence toUpper().
  EXPECT_EQ(config.value(u"PelsaClientWelcomeLegalVersion"_s).toString(),
            QString::fromLatin1(
                QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex().toUpper()));
  // The page's HTML, base64 in the archive, holds the new-task link.
  const qsizetype html = bytes.indexOf("\r\n\r\n", bytes.indexOf("Content-Location")) + 4;
  const qsizetype end = bytes.indexOf("--=_kw_welcome--");
  // indexOf() gives -1 when the blank line is not found, which makes html 3, so html >= 4 rejects
  // that case. A missing closing boundary leaves end at -1, which fails end > html.
  ASSERT_TRUE(html >= 4 && end > html);
  // fromBase64() skips characters outside its alphabet by default, so the line breaks within the
  // block and before the boundary do no harm.
  EXPECT_TRUE(QByteArray::fromBase64(bytes.mid(html, end - html)).contains("http://NewTask/"));

  // Filled beforehand, so that the emptiness check proves that a refused call clears its output.
  QByteArray none = "stale";
  EXPECT_FALSE(isr->TryQueryFirst(u"Unknown"_s, none));
  EXPECT_TRUE(none.isEmpty());
}

TEST_F(IsrTest, AccountLoginReplyLoadsAndTokenStandsForThePassword) {
  auto isr = client();
  QString notice = u"old"_s;
  EXPECT_TRUE(isr->Login(u"Pelsa"_s, u"demo"_s, u"wrong"_s, {}, {}, notice).isEmpty());
  EXPECT_EQ(notice, u"帐号或密码错误！"_s);
  // The password is right here; the brand alone makes the service refuse.
  EXPECT_TRUE(isr->Login(u"Other"_s, u"demo"_s, kPassword, {}, {}, notice).isEmpty());
  EXPECT_FALSE(notice.isEmpty());

  const QJsonObject reply = login(*isr);
  ASSERT_FALSE(reply.isEmpty());
  const TClientUser user = TClientUser::CreateFromJosn(reply.value(u"ClientUser"_s).toObject());
  EXPECT_EQ(user.UserCode, u"demo"_s);
  // What comes back as PW is a session token of 32 small hex digits, not the password that was
  // typed.
  EXPECT_TRUE(QRegularExpression(u"^[0-9a-f]{32}$"_s).match(user.PW).hasMatch());
  EXPECT_FALSE(user.MenuedTracks.isEmpty());
  EXPECT_GT(user.CKInfo.Maverage_班均SD, 0);
  EXPECT_GT(user.CKInfo.Divisitem_班积SD增一基数, 0);
  EXPECT_TRUE(user.网络存储Having() && user.本地存储Having());

  TFNMRuleBook book;
  book.LoadFromJosnArray(reply.value(u"FNMRuleBook202507"_s).toArray());
  TStvieldKind kind{};
  QString name;
  EXPECT_TRUE(book.TryGetMappingResult(u"语文(分)"_s, kind, name));
  EXPECT_EQ(kind, TStvieldKind::skDMubject);
  EXPECT_EQ(name, u"语文"_s);
  T字音Manager readings;
  const QJsonArray poly = reply.value(u"多音字常用音"_s).toArray();
  EXPECT_GT(poly.size(), 500); // every polyphonic character of the table
  readings.Load多音字常用音FromJoArray(poly);
  // As a surname 单 is read shan, not the everyday dan. The initial is written in capitals and the
  // final in small letters, which is why the next reading, without an initial, is all small.
  EXPECT_EQ(readings.Get姓名默认读音(u"单"_s), u"SHan"_s);
  EXPECT_EQ(readings.Get姓名默认读音(u"区"_s), u"ou"_s); // a syllable without initial

  // The token is accepted in place of the password until the logout; then its session has
  // ended.
  EXPECT_TRUE(isr->UpdateIV_M(u"demo"_s, user.PW, true));
  // Ends the session the token stands for. The account is untouched: the password is still
  // accepted further down.
  isr->Logout(u"demo"_s, user.PW);
  try {
    isr->UpdateIV_M(u"demo"_s, user.PW, true);
    ADD_FAILURE() << "the token of a session that logged out was taken";
  } catch (const SoapFaultError &e) {
    // The code tells an ended session from other faults, so a caller can ask for a new login
    // instead of reporting an error.
    EXPECT_EQ(e.faultCode(), kSessionEndedFaultCode);
  }
  EXPECT_TRUE(isr->UpdateIV_M(u"demo"_s, kPassword, true));
  // The log now covers refused logins, a good login, calls made with the token and calls made with
  // the password; neither secret may show in a line of it.
  for (const QString &line : log()) {
    EXPECT_FALSE(line.contains(kPassword)) << line.toStdString();
    EXPECT_FALSE(line.contains(user.PW)) << line.toStdString();
  }
}

// One log line per login, saying what happened; the call's "ok" line goes only with calls
// that write none of their own.
TEST_F(IsrTest, EachLoginLogsOneLineThatSaysWhatHappened) {
  auto isr = client();
  QString notice;
  // Returns the lines added during the call, by remembering the log's length before it. This holds
  // because calls are synchronous and nothing else talks to this service meanwhile.
  const auto linesOf = [&](const std::function<void()> &call) {
    const qsizetype from = log().size();
    call();
    return log().mid(from);
  };
  // The whole list is compared, so an additional line, such as a general "ok" after the specific
  // one, fails as well as a wrong text.
  EXPECT_EQ(linesOf([&] { isr->Login(u"Pelsa"_s, u"demo"_s, u"wrong"_s, {}, {}, notice); }),
            QStringList{u"Login refused for demo: wrong user or password"_s});
  EXPECT_EQ(linesOf([&] { isr->Login(u"Other"_s, u"demo"_s, kPassword, {}, {}, notice); }),
            QStringList{u"Login refused for demo: account of another brand"_s});
  EXPECT_EQ(linesOf([&] { login(*isr); }), QStringList{u"Login: demo"_s});
  EXPECT_EQ(linesOf([&] { isr->UpdateIV_M(u"demo"_s, kPassword, true); }),
            QStringList{u"UpdateIV_M: ok"_s});
}

TEST_F(IsrTest, MobileLoginBySmsCode) {
  auto isr = client();
  // 99 is a value the replies checked below do not give, so a kind of 0 afterwards must have been
  // written by the call.
  qint32 kind = 99, band = 99;
  QByteArray a;
  const QString code = sendCode(*isr, kMobile, u"手机直登"_s);
  ASSERT_EQ(code.size(), 6);
  EXPECT_TRUE(log().join(u'\n').contains(code)) << "the code goes to the service's log";
  // The code is random as far as the test knows. Should it happen to be 000000, 111111 is sent
  // instead, so the wrong code is wrong in each case.
  const QString wrong = code == u"000000"_s ? u"111111"_s : u"000000"_s;
  EXPECT_FALSE(isr->Login2023手机(u"Pelsa"_s, {}, kMobile, wrong, {}, {}, kind, band, a));
  EXPECT_EQ(kind, 0);
  // The same code still works after the failed attempt above: one wrong guess does not use it up.
  ASSERT_TRUE(isr->Login2023手机(u"Pelsa"_s, {}, kMobile, code, {}, {}, kind, band, a));
  const QJsonObject user = AttachmentToJson(a).object().value(u"ClientUser"_s).toObject();
  EXPECT_EQ(user.value(u"UserCode"_s).toString(), u"demo"_s);
  const QString token = user.value(u"PW"_s).toString();
  // The token from a login by code stands in for the password just as one from a password login
  // does.
  EXPECT_TRUE(isr->UpdatePresetVisible(u"demo"_s, token, false));
  // A code is good once.
  EXPECT_FALSE(isr->Login2023手机(u"Pelsa"_s, {}, kMobile, code, {}, {}, kind, band, a));
  EXPECT_EQ(kind, 0);
  // A number without an account.
  const QString other = sendCode(*isr, u"13900000000"_s, u"手机直登"_s);
  EXPECT_FALSE(isr->Login2023手机(u"Pelsa"_s, {}, u"13900000000"_s, other, {}, {}, kind, band, a));
  // The code was right but the number belongs to no account, and kind tells this apart from a
  // refused code, which gives 0.
  EXPECT_EQ(kind, 4);
  EXPECT_FALSE(isr->TrySendDuanxin_VerificationCode(u"Pelsa"_s, u"123"_s, u"手机直登"_s, {}));
}

TEST_F(IsrTest, ForcedVerificationRecoveryAndPasswordChange) {
  auto isr = client();
  const QString mp = u"13912345678"_s;
  // The account's password login waits for the verification.
  m_service->isr().setProfileValue(u"demo"_s, u"ForceSubmitMP"_s, true);
  // With the flag set, the login reply carries a ticket. It has to be sent back together with the
  // code, which ties the submitted number to this login.
  const QString ticket =
      login(*isr).value(u"ClientUser"_s).toObject().value(u"SubmitMPTicket"_s).toString();
  ASSERT_FALSE(ticket.isEmpty());
  const QString code = sendCode(*isr, mp, u"SubmitMP"_s);
  const QString payload =
      QString::fromUtf8(QJsonDocument(QJsonObject{{u"BrandRestricted"_s, u"Pelsa"_s},
                                                  {u"UserCode"_s, u"demo"_s},
                                                  {u"MP"_s, mp},
                                                  {u"vcUserInputed"_s, code},
                                                  {u"Ticket"_s, ticket}})
                            .toJson(QJsonDocument::Compact));
  // A payload under another key and one that is not hex are both answered with false, not with a
  // fault. Neither uses up the code or the ticket, since the same payload succeeds under the right
  // key next.
  EXPECT_FALSE(isr->SubmitMP(EncryptTextHex(payload, u"WrongKeyXX"_s)));
  EXPECT_FALSE(isr->SubmitMP(u"not hex"_s));
  EXPECT_TRUE(isr->SubmitMP(EncryptTextHex(payload, kKey)));

  // The verified number now finds the account for a recovery.
  QString user;
  qint32 kind = -7;
  // The number has just been sent a code, so the service's clocks are moved past the resend
  // interval before asking for a second one. No real time passes.
  advance(kSmsResendSecs);
  const QString rc = sendCode(*isr, mp, u"账密找回"_s);
  EXPECT_FALSE(isr->RetrieveUCPW(u"Pelsa"_s, mp, u"x"_s, user, kind));
  EXPECT_EQ(kind, 0);
  ASSERT_TRUE(isr->RetrieveUCPW(u"Pelsa"_s, mp, rc, user, kind));
  EXPECT_EQ(user, u"demo"_s);
  // The new password is not part of the reply; the fixture picks it out of the service's log,
  // where messages to a number end up.
  const QString recovered = recoveredPassword(mp);
  ASSERT_FALSE(recovered.isEmpty()) << "sent to the number like a code";
  EXPECT_TRUE(login(*isr).isEmpty()) << "the old password is gone";
  EXPECT_FALSE(login(*isr, recovered).isEmpty());

  // ChangePassword has no result to carry a refusal, so a wrong old password arrives as a fault.
  // The password stays as it was, and the next call can still use the recovered one.
  EXPECT_THROW(isr->ChangePassword(u"demo"_s, u"bad"_s, u"n1"_s), SoapFaultError);
  isr->ChangePassword(u"demo"_s, recovered, u"新密码1"_s);
  EXPECT_TRUE(login(*isr, recovered).isEmpty());
  EXPECT_FALSE(login(*isr, u"新密码1"_s).isEmpty());
}

TEST_F(IsrTest, TasksRegisteredStoredAndApproved) {
  auto isr = client();
  const QString u = u"demo"_s;
  const QString &pw = kPassword;
  EXPECT_TRUE(isr->QueryInstInfos(u, pw, QChar(u'网'), 6000).isEmpty());
  EXPECT_TRUE(isr->QueryInstNamesLike(u, pw, QChar(u'网'), u"一年级"_s).isEmpty());

  // The note holds line breaks and a run of dashes like a MIME boundary, so a message cut at the
  // wrong place would show when the task is loaded back.
  QJsonObject doc{{u"Name"_s, u"一年级"_s}, {u"Note"_s, u"a\r\n--b\r\n"_s}};
  const QByteArray first = JsonToAttachment(doc);
  EXPECT_TRUE(isr->NewInstSvr(u, pw, u"一年级"_s, 12, 600, first));
  EXPECT_FALSE(isr->NewInstSvr(u, pw, u"一年级"_s, 12, 600, JsonToAttachment(QJsonObject())))
      << "registered already, with other content";
  EXPECT_FALSE(isr->NewInstSvr(u, pw, u"坏"_s, 12, 600, "not a task")) << "bytes checked";
  // A task is known by its name, not by its content: the same bytes are accepted under a second
  // name.
  EXPECT_TRUE(isr->NewInstSvr(u, pw, u"一年级(2)"_s, 6, 300, first));
  EXPECT_EQ(isr->QueryInstNamesLike(u, pw, QChar(u'网'), u"一年级"_s),
            (QStringList{u"一年级"_s, u"一年级(2)"_s}));
  // Each storage kind has its own list, so tasks stored on the network do not turn up among local
  // ones.
  EXPECT_TRUE(isr->QueryInstNamesLike(u, pw, QChar(u'地'), u"一年级"_s).isEmpty());

  QByteArray loaded;
  ASSERT_TRUE(isr->LoadInstSvr(u, pw, u"一年级"_s, loaded));
  EXPECT_EQ(loaded, first);
  doc.insert(u"Note"_s, u"改过"_s);
  // Filled beforehand: a successful save must clear it, and the refused save below must put a
  // reason in it.
  QString ret = u"x"_s;
  EXPECT_TRUE(isr->SaveInstSvr(u, pw, u"一年级"_s, JsonToAttachment(doc), ret));
  EXPECT_TRUE(ret.isEmpty());
  ASSERT_TRUE(isr->LoadInstSvr(u, pw, u"一年级"_s, loaded));
  EXPECT_EQ(AttachmentToJson(loaded).object(), doc);
  EXPECT_FALSE(isr->SaveInstSvr(u, pw, u"没有"_s, JsonToAttachment(doc), ret));
  EXPECT_FALSE(ret.isEmpty());
  EXPECT_FALSE(isr->LoadInstSvr(u, pw, u"没有"_s, loaded));
  EXPECT_TRUE(loaded.isEmpty());

  // Not-a-number, infinity and both ends of the 16-bit range have to get through the XML number
  // format. The call also counts as one run of the task, which the query below reads back.
  isr->ReportExecSuccess(u, pw, u"一年级"_s, QChar(u'网'), 12, 600,
                         std::numeric_limits<double>::quiet_NaN(),
                         std::numeric_limits<double>::infinity(), 32767, -32768, 0, 1, 2, 3);
  const QList<TInstInfo> infos = isr->QueryInstInfos(u, pw, QChar(u'网'), 6000);
  ASSERT_EQ(infos.size(), 2);
  // This task was registered before 一年级(2) but was saved and reported after it, so the order
  // follows the last activity and not the registration.
  EXPECT_EQ(infos[0].InstName, u"一年级"_s) << "newest first";
  EXPECT_EQ(infos[0].ExecutedTimes, 1);
  EXPECT_TRUE(infos[0].Living);
  // The fixture's wall clock starts at the real time and is not moved in this test, so the
  // service's time can be compared with the computer's; a minute allows for a slow run.
  EXPECT_LE(qAbs(infos[0].LastPostTime.secsTo(QDateTime::currentDateTime())), 60);

  // A local task: the service approves the file by digest and time.
  const QString md5 = u"0123456789ABCDEF0123456789ABCDEF"_s;
  QString time;
  ASSERT_TRUE(isr->NewInstLocal(u, pw, u"本地"_s, md5, 4, 100, time));
  // The last digit must be even: the service gives times in steps of two seconds, the precision of
  // file times on FAT volumes.
  EXPECT_TRUE(QRegularExpression(u"^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d[02468]$"_s)
                  .match(time)
                  .hasMatch())
      << time.toStdString();
  // The digest is compared without regard to case, and the time is sent with milliseconds although
  // the service gave it without.
  EXPECT_TRUE(isr->LoadInstLocalTry(u, pw, u"本地"_s, md5.toLower(), time + u".000"_s));
  // left(17) keeps "yyyy-MM-dd hh:mm:", and 59 replaces the seconds. As the service's seconds are
  // even, 59 can never equal them, whatever the time of the run.
  EXPECT_FALSE(isr->LoadInstLocalTry(u, pw, u"本地"_s, md5, time.left(17) + u"59.000"_s));
  EXPECT_FALSE(isr->LoadInstLocalTry(u, pw, u"本地"_s, QString(32, u'0'), time + u".000"_s));
  EXPECT_FALSE(isr->NewInstLocal(u, pw, u"坏"_s, u"xyz"_s, 4, 100, time));
  const QString md5b = QString(32, u'A');
  // Replaces the digest and writes a new time into the variable; the check that follows needs both
  // new values.
  ASSERT_TRUE(isr->SaveInstLocal(u, pw, u"本地"_s, md5b, time));
  EXPECT_TRUE(isr->LoadInstLocalTry(u, pw, u"本地"_s, md5b, time + u".000"_s));
  EXPECT_FALSE(isr->SaveInstLocal(u, pw, u"没有"_s, md5b, time));

  EXPECT_TRUE(isr->NewInstNoStock(u, pw, u"临时"_s, 3, 90));
  EXPECT_FALSE(isr->NewInstNoStock(u, pw, u"多"_s, 128, 90)) << "at most 127 classes";
  // An operation with a boolean result reports a wrong password as false, whereas those without a
  // result throw.
  EXPECT_FALSE(isr->NewInstNoStock(u, u"bad"_s, u"x"_s, 3, 90));
  EXPECT_EQ(isr->QueryInstNamesLike(u, pw, '-'_L1, u"临时"_s), QStringList{u"临时"_s});
}

TEST_F(IsrTest, LogsReportsAndMessages) {
  auto isr = client();
  // Markup characters, quotes, a tab, line breaks and dashes would each spoil a message that was
  // not escaped. The test passes if the service can read the call and raises no fault.
  const QString text = u"第一行\r\n第二行 <&> \"引号\"\t--边界--\r\n"_s;
  isr->LeaveWord(u"demo"_s, kPassword, text);
  isr->WriteUserLog(u"demo"_s, kPassword, u"导出结果@网络"_s, u"一年级"_s);
  isr->ReportExecFailure(u"demo"_s, kPassword, u"一年级"_s, QChar(u'地'));
  // An empty task name with kind '-', negative infinity, negative zero and the 16-bit limits: the
  // odd values the call has to carry without a fault.
  isr->ReportExecSuccess(u"demo"_s, kPassword, QString(), '-'_L1, 0, 0,
                         -std::numeric_limits<double>::infinity(), -0.0, -32768, 0, 0, 0, 0, 32767);
  EXPECT_THROW(isr->LeaveWord(u"demo"_s, u"wrong"_s, text), SoapFaultError);
  EXPECT_THROW(isr->Logout(u"nobody"_s, u"x"_s), SoapFaultError);
}

TEST_F(IsrTest, ProfileOptionsAreCheckedAndStored) {
  auto isr = client();
  const QString u = u"demo"_s;
  EXPECT_TRUE(isr->UpdateXingmingMarkWarning(u, kPassword, false, true, 0.25, false, 1.5));
  // The refused settings come after the accepted ones on purpose: had one been stored, the profile
  // read at the end would no longer show 0.25 and 1.5.
  EXPECT_FALSE(isr->UpdateXingmingMarkWarning(u, kPassword, false, true, 1, false, 1.5));
  EXPECT_FALSE(isr->UpdateXingmingMarkWarning(u, kPassword, false, true, 0.2, false,
                                              std::numeric_limits<double>::quiet_NaN()));
  EXPECT_TRUE(isr->UpdateMenuedTracks(u, kPassword, u"3,4"_s));
  // One bad entry refuses the whole list; the profile keeps 3 and 4.
  EXPECT_FALSE(isr->UpdateMenuedTracks(u, kPassword, u"3,a"_s));
  EXPECT_TRUE(isr->UpdatePresetVisible(u, kPassword, false));
  EXPECT_TRUE(isr->UpdateIV_M(u, kPassword, false));
  EXPECT_TRUE(isr->UpdateIV_RetAllert(u, kPassword, false));
  EXPECT_TRUE(isr->UpdatePBStyleAndAutoMEX(u, kPassword, u"名次"_s, false, true));
  EXPECT_FALSE(isr->UpdatePBStyleAndAutoMEX(u, kPassword, u"其他"_s, false, true));
  EXPECT_TRUE(isr->UpdateBtnBarHV(u, kPassword, QChar(u'纵')));
  EXPECT_FALSE(isr->UpdateBtnBarHV(u, kPassword, 'x'_L1));
  EXPECT_TRUE(isr->UpdateVFXOption(u, kPassword, true, false));
  EXPECT_FALSE(isr->UpdateVFXOption(u, u"wrong"_s, true, false));

  // A new login is the check: its profile comes from what the service stored, not from anything
  // the client remembers.
  const TClientUser p = TClientUser::CreateFromJosn(login(*isr).value(u"ClientUser"_s).toObject());
  EXPECT_EQ(p.MenuedTracks, (QList<int>{3, 4}));
  EXPECT_FALSE(p.预涉可见);
  EXPECT_FALSE(p.cuv.iv_M);
  EXPECT_FALSE(p.cuv.iv_RetAllert);
  EXPECT_EQ(p.cuv.BtnBarHV, THV::V);
  EXPECT_EQ(p.PBStyle, TPBStyle::pbs名次);
  EXPECT_FALSE(p.AutoGenHMexparas);
  EXPECT_TRUE(p.AutoGenLMexparas);
  EXPECT_TRUE(p.生VFX);
  EXPECT_FALSE(p.师VFX);
  // Exact comparison is sound here because 0.25 and 1.5 have exact binary forms.
  EXPECT_EQ(p.XingmingMarkWarningSetting.LowMarkCordon, 0.25);
  EXPECT_EQ(p.XingmingMarkWarningSetting.HighMarkCordon, 1.5);
  EXPECT_FALSE(p.XingmingMarkWarningSetting.XingmingWarning);
}

TEST_F(IsrTest, TransportFailuresAndFaultsAreTwoKinds) {
  {
    // A separate client that gives up after 400 ms, against a reply held back for 3000 ms. The
    // other calls use the fixture's long default, so that a slow machine does not cause a
    // time-out.
    auto isr = client(400);
    m_service->injectFault(u"Logout"_s, FaultKind::Delay, 1, 3000);
    EXPECT_THROW(isr->Logout(u"demo"_s, kPassword), SoapTransportError) << "time-out";
  }
  auto isr = client();
  m_service->injectFault(u"LeaveWord"_s, FaultKind::Http503);
  EXPECT_THROW(isr->LeaveWord(u"demo"_s, kPassword, u"x"_s), SoapTransportError);
  m_service->injectFault(u"LeaveWord"_s, FaultKind::Drop);
  EXPECT_THROW(isr->LeaveWord(u"demo"_s, kPassword, u"x"_s), SoapTransportError);
  m_service->injectFault(u"LeaveWord"_s, FaultKind::SoapFault);
  try {
    isr->LeaveWord(u"demo"_s, kPassword, u"x"_s);
    ADD_FAILURE() << "no fault";
  } catch (const SoapTransportError &) {
    ADD_FAILURE() << "a SOAP fault is no transport failure";
  } catch (const SoapFaultError &e) {
    EXPECT_EQ(e.message(), u"injected fault"_s);
  }
  // A delay of 50 ms is well within the client's limit, so slowness alone is not an error.
  m_service->injectFault(u"LeaveWord"_s, FaultKind::Delay, 1, 50);
  EXPECT_NO_THROW(isr->LeaveWord(u"demo"_s, kPassword, u"x"_s));

  // Refusals are answers, not failures.
  QByteArray a;
  // An injected fault is used up by one call unless a count is given: the first query is refused
  // and the same query then succeeds.
  m_service->injectFault(u"TryQueryFirst"_s, FaultKind::Refuse);
  EXPECT_FALSE(isr->TryQueryFirst(u"Pelsa"_s, a));
  EXPECT_TRUE(isr->TryQueryFirst(u"Pelsa"_s, a));
  QString notice;
  m_service->injectFault(u"Login"_s, FaultKind::Refuse);
  EXPECT_TRUE(isr->Login(u"Pelsa"_s, u"demo"_s, kPassword, {}, {}, notice).isEmpty());
  EXPECT_FALSE(notice.isEmpty());

  // Nobody listening.
  const QString endpoint = m_service->endpoint();
  // The endpoint was copied beforehand, as the client below needs it after the stop. TearDown
  // calls stop() again, so stop() must bear being called twice.
  m_service->stop();
  SoapIsr gone{QUrl(endpoint)};
  EXPECT_THROW(gone.Logout(u"demo"_s, kPassword), SoapTransportError);
  try {
    gone.Logout(u"demo"_s, kPassword);
  } catch (const SoapTransportError &e) {
    EXPECT_EQ(e.message(), u"服务连接失败，请检查网络"_s);
  }
}

TEST_F(IsrTest, CallsThatMustArriveAreRetried) {
  auto isr = client();
  int failures = 0;
  auto report = [&] { isr->ReportExecFailure(u"demo"_s, kPassword, u"一年级"_s, QChar(u'网')); };
  // Called once per failed attempt; it also checks that the attempt failed in transport and not by
  // a fault.
  auto count = [&](const KwError &e) {
    EXPECT_NE(dynamic_cast<const SoapTransportError *>(&e), nullptr);
    ++failures;
  };
  // Two failures against three attempts: the third gets through, so the result is true with 2
  // counted. With three failures, below, the attempts run out and the result is false.
  m_service->injectFault(u"ReportExecFailure"_s, FaultKind::Http503, 2);
  EXPECT_TRUE(callWithRetry(3, report, count));
  EXPECT_EQ(failures, 2);
  failures = 0;
  m_service->injectFault(u"ReportExecFailure"_s, FaultKind::Http503, 3);
  EXPECT_FALSE(callWithRetry(3, report, count));
  EXPECT_EQ(failures, 3);
  // An expired login that was not renewed ends the attempts at once.
  failures = 0;
  m_service->injectFault(u"ReportExecFailure"_s, FaultKind::Expired, 3);
  // Uses its own counter because this error is a fault, which the transport check in count would
  // reject. One of the three injected faults is spent; the rest are cleared below.
  EXPECT_FALSE(callWithRetry(3, report, [&](const KwError &) { ++failures; }));
  EXPECT_EQ(failures, 1);
  m_service->clearFaults();
}

TEST_F(IsrTest, AnExpiredLoginIsRenewedAndTheCallRepeated) {
  const QString endpoint = m_service->endpoint();
  setISrFactory([endpoint] { return std::make_unique<SoapIsr>(QUrl(endpoint)); });
  SetCurrentAccount(u"demo"_s, u"stale-token"_s);
  QStringList asked;
  bool renew = true;
  // Notes the password current when the renewal is asked for, so the length of asked is the number
  // of renewals attempted. Returning true promises that the current account now holds a usable
  // password.
  setSessionRenewer([&] {
    asked.append(CurrentPassword());
    if (renew)
      SetCurrentAccount(u"demo"_s, kPassword);
    return renew;
  });
  // Goes through GetISr() and not a client of the fixture, since the renewal belongs to the
  // binding obtained there.
  auto query = [&](const QString &user, const QString &pw) {
    return GetISr()->QueryInstNamesLike(user, pw, u'网', u"一年级"_s);
  };
  // True just for an expired session. Another SOAP fault gives false, and a transport error passes
  // through and fails the test.
  auto expiredFault = [](const std::function<void()> &call) {
    try {
      call();
    } catch (const SoapFaultError &e) {
      return isSessionExpired(e);
    }
    return false;
  };

  // Renewed: the call is made again with the new password and answers.
  m_service->injectFault(u"QueryInstNamesLike"_s, FaultKind::Expired);
  const int before = m_service->requestCount(u"QueryInstNamesLike"_s);
  EXPECT_NO_THROW(query(CurrentUserCode(), CurrentPassword()));
  EXPECT_EQ(asked, QStringList{u"stale-token"_s});
  // Two requests reached the service: the one that met the fault and its repetition.
  EXPECT_EQ(m_service->requestCount(u"QueryInstNamesLike"_s), before + 2);

  // A call prepared with the old password, after another call renewed: repeated at once.
  m_service->injectFault(u"QueryInstNamesLike"_s, FaultKind::Expired);
  // The password sent is no longer the current one, which shows that a renewal has already
  // happened. The call is repeated with the current password and the renewer is not asked, so
  // asked stays at 1.
  EXPECT_NO_THROW(query(u"demo"_s, u"stale-token"_s));
  EXPECT_EQ(asked.size(), 1);

  // Declined: the fault stays. Another account's call and the logout are never renewed.
  renew = false;
  m_service->injectFault(u"QueryInstNamesLike"_s, FaultKind::Expired);
  EXPECT_TRUE(expiredFault([&] { query(CurrentUserCode(), CurrentPassword()); }));
  EXPECT_EQ(asked.size(), 2);
  m_service->injectFault(u"QueryInstNamesLike"_s, FaultKind::Expired);
  EXPECT_TRUE(expiredFault([&] { query(u"someone"_s, kPassword); }));
  m_service->injectFault(u"Logout"_s, FaultKind::Expired);
  EXPECT_TRUE(expiredFault([&] { GetISr()->Logout(CurrentUserCode(), CurrentPassword()); }));
  EXPECT_EQ(asked.size(), 2);

  // A renewal that itself meets the fault does not renew again.
  renew = true;
  setSessionRenewer([&] {
    asked.append(u"nested"_s);
    return !expiredFault([&] { query(CurrentUserCode(), CurrentPassword()); });
  });
  // Two faults: one for the outer call and one for the query made inside the renewer. The inner
  // query must fail without entering the renewer again, so asked grows by one, from 2 to 3, and
  // the outer fault stands.
  m_service->injectFault(u"QueryInstNamesLike"_s, FaultKind::Expired, 2);
  EXPECT_TRUE(expiredFault([&] { query(CurrentUserCode(), CurrentPassword()); }));
  EXPECT_EQ(asked.size(), 3);

  m_service->clearFaults();
  // The renewer holds references to this test's local variables, so it must be gone before they
  // are.
  setSessionRenewer({});
  ClearCurrentAccount();
  setISrFactory({});
}

TEST_F(IsrTest, HandWrittenMessagesAreAnsweredAsDocumented) {
  httplib::Client http(u"127.0.0.1"_s.toStdString(), m_service->port());
  // EXPECT_TRUE does not stop the test when no reply came, so callers assert on the result again
  // before they read from it.
  auto post = [&](const std::string &action, const std::string &type, const std::string &body) {
    httplib::Headers headers{{"SOAPAction", action}};
    auto r = http.Post("/soap/ISr", headers, body, type.c_str());
    EXPECT_TRUE(r);
    return r;
  };
  // Login2023手机 with its SOAPAction in UTF-8 and a nil attachment.
  const std::string code = sendCode(*client(), kMobile, u"手机直登"_s).toStdString();
  const std::string loginBody =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
      "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
      "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
      "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"
      "<SOAP-ENV:Body><NS1:Login2023手机 xmlns:NS1=\"urn:srIntf-ISr\">"
      "<BrandRestricted xsi:type=\"xsd:string\">Pelsa</BrandRestricted>"
      "<bs xsi:type=\"xsd:string\"></bs>"
      "<MP xsi:type=\"xsd:string\">13800138000</MP>"
      "<vcUserInputed xsi:type=\"xsd:string\">" +
      code +
      "</vcUserInputed>"
      "<s1 xsi:type=\"xsd:string\"></s1><s2 xsi:type=\"xsd:string\"></s2>"
      "<aQueryRetKind xsi:type=\"xsd:int\">0</aQueryRetKind>"
      "<aBandVerifyRet xsi:type=\"xsd:int\">0</aBandVerifyRet>"
      "<attachment xsi:nil=\"true\"/>"
      "</NS1:Login2023手机></SOAP-ENV:Body></SOAP-ENV:Envelope>\n";
  // The action is sent in quotes here and without them for NewInstSvr below; the service has to
  // take both forms.
  auto r = post("\"urn:srIntf-ISr#Login2023手机\"", "text/xml; charset=utf-8", loginBody);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  const std::string type = r->get_header_value("Content-Type");
  // rfind() with position 0 matches at the start of the text or not at all, so this asks whether
  // the type begins with multipart/related.
  EXPECT_EQ(type.rfind("multipart/related", 0), 0u) << type;
  const SoapMessage reply =
      readSoapReply(u"Login2023手机"_s, r->status, QByteArray::fromStdString(type),
                    QByteArray(r->body.data(), qsizetype(r->body.size())));
  EXPECT_TRUE(reply.boolean(u"return"_s));
  EXPECT_EQ(AttachmentToJson(reply.attachment(u"attachment"_s))
                .object()
                .value(u"ClientUser"_s)
                .toObject()
                .value(u"UserCode"_s)
                .toString(),
            u"demo"_s);

  // NewInstSvr as multipart/related whose attachment holds CR LF and boundary-like runs.
  QByteArray task = JsonToAttachment(QJsonObject{{u"Name"_s, u"手写"_s}});
  const std::string boundary = "MIME_boundary";
  // Unlike the first message this one uses other namespace prefixes and gives no xsi:type. The
  // attachment is found by reference: href "cid:task" names the part whose Content-ID is <task>.
  const std::string newInst =
      "--" + boundary +
      "\r\nContent-Type: text/xml; charset=utf-8\r\nContent-ID: <env>\r\n\r\n"
      "<?xml version=\"1.0\"?><e:Envelope xmlns:e=\"http://schemas.xmlsoap.org/soap/envelope/\">"
      "<e:Body><o:NewInstSvr xmlns:o=\"urn:srIntf-ISr\"><UserCode>demo</UserCode>"
      "<PW>pelsa-demo</PW><InstName>手写</InstName><TrackCount>8</TrackCount>"
      "<StuCount>400</StuCount><Attachment href=\"cid:task\"/></o:NewInstSvr></e:Body>"
      "</e:Envelope>\r\n--" +
      boundary + "\r\nContent-Type: application/octet-stream\r\nContent-ID: <task>\r\n\r\n" +
      task.toStdString() + "\r\n--" + boundary + "--\r\n";
  r = post("urn:srIntf-ISr#NewInstSvr",
           "multipart/related; type=\"text/xml\"; start=\"<env>\"; boundary=" + boundary, newInst);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  EXPECT_NE(r->body.find("<return xsi:type=\"xsd:boolean\">true</return>"), std::string::npos)
      << r->body;

  // A request without its SOAPAction, or naming another operation, is a client fault.
  for (const std::string &action : {std::string(), std::string("urn:srIntf-ISr#Logout")}) {
    r = post(action, "text/xml", loginBody);
    ASSERT_TRUE(r);
    // SOAP 1.1 over HTTP sends its faults with status 500, the client's own mistakes included; the
    // fault code in the body says whose mistake it was.
    EXPECT_EQ(r->status, 500);
    EXPECT_NE(r->body.find("<faultcode>SOAP-ENV:Client</faultcode>"), std::string::npos);
  }
}
