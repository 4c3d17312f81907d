// The local service must not be a way in: what an attacker tries against it (guessing SMS
// codes, binding a number to someone's account, keeping or reusing a session, guessing
// passwords, probing accounts by time, flooding it with hashing, forging log lines) and the
// state it leaves on disk, each tried against the running service.

#include "foundation/aestextcodec.h"
#include "isrfixture.h"
#include "localservice/sqlitedb.h"
#include "service/clientuser.h"
#include "service/soaperror.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <algorithm>
#include <sys/stat.h>
#include <thread>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

using ServiceLimits = IsrFixture;

QString otherCode(const QString &code) {
  return code == u"000000"_s ? u"111111"_s : u"000000"_s;
}

bool mobileLogin(ISr &isr, const QString &mp, const QString &code, qint32 &kind) {
  qint32 band = 0;
  QByteArray a;
  return isr.Login2023手机(u"Pelsa"_s, {}, mp, code, {}, {}, kind, band, a);
}

QString tokenOf(const QJsonObject &reply) {
  return reply.value(u"ClientUser"_s).toObject().value(u"PW"_s).toString();
}

QString payload(const QString &user, const QString &mp, const QString &code) {
  return EncryptTextHex(
      QString::fromUtf8(QJsonDocument(QJsonObject{{u"BrandRestricted"_s, u"Pelsa"_s},
                                                  {u"UserCode"_s, user},
                                                  {u"MP"_s, mp},
                                                  {u"vcUserInputed"_s, code}})
                            .toJson(QJsonDocument::Compact)),
      kFixtureKey);
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

int modeOf(const QString &path) {
  struct stat st {};
  return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

} // namespace

TEST_F(ServiceLimits, ACodeIsSpentAfterFewWrongTriesAndExpiresAfterFiveMinutes) {
  auto isr = client();
  qint32 kind = -1;
  QString code = sendCode(*isr, kFixtureMobile, u"手机直登"_s);
  for (int i = 0; i < kSmsMaxWrongAttempts; ++i) {
    EXPECT_FALSE(mobileLogin(*isr, kFixtureMobile, otherCode(code), kind));
    EXPECT_EQ(kind, 0);
  }
  EXPECT_FALSE(mobileLogin(*isr, kFixtureMobile, code, kind)) << "spent by the wrong tries";
  EXPECT_EQ(kind, 0);

  advance(kSmsResendSecs);
  code = sendCode(*isr, kFixtureMobile, u"手机直登"_s);
  advance(kSmsValiditySecs);
  EXPECT_FALSE(mobileLogin(*isr, kFixtureMobile, code, kind)) << "expired";

  // A few slips of the finger are forgiven.
  advance(2 * kSmsResendSecs);
  code = sendCode(*isr, kFixtureMobile, u"手机直登"_s);
  for (int i = 0; i < kSmsMaxWrongAttempts - 1; ++i)
    EXPECT_FALSE(mobileLogin(*isr, kFixtureMobile, otherCode(code), kind));
  advance(kSmsValiditySecs - 1);
  EXPECT_TRUE(mobileLogin(*isr, kFixtureMobile, code, kind));
}

TEST_F(ServiceLimits, CodesToOneNumberComeWithAGrowingWait) {
  auto isr = client();
  auto send = [&](const QString &mp) {
    return isr->TrySendDuanxin_VerificationCode(u"Pelsa"_s, mp, u"手机直登"_s, {});
  };
  const QString mp = kFixtureMobile;
  EXPECT_TRUE(send(mp));
  EXPECT_FALSE(send(mp));
  advance(kSmsResendSecs - 1);
  EXPECT_FALSE(send(mp));
  advance(1);
  EXPECT_TRUE(send(mp)) << "the dialogs' 60-second countdown";
  advance(kSmsResendSecs);
  EXPECT_FALSE(send(mp)) << "the third code waits twice as long";
  advance(kSmsResendSecs);
  EXPECT_TRUE(send(mp));
  advance(3 * kSmsResendSecs);
  EXPECT_FALSE(send(mp));
  advance(kSmsResendSecs);
  EXPECT_TRUE(send(mp));
  EXPECT_TRUE(send(u"13900000000"_s)) << "other numbers are not held back";
  // The wait grows to an hour at most and is forgotten after a quiet day.
  for (int i = 0; i < 8; ++i) {
    advance(kSmsResendMaxSecs);
    EXPECT_TRUE(send(mp)) << i;
    EXPECT_FALSE(send(mp)) << i;
  }
  advance(24 * 60 * 60 + 1);
  EXPECT_TRUE(send(mp));
  advance(kSmsResendSecs);
  EXPECT_TRUE(send(mp));
}

TEST_F(ServiceLimits, WrongPasswordsHoldTheAccountBackWithAGrowingWait) {
  auto isr = client();
  const QString token = tokenOf(login(*isr));
  ASSERT_FALSE(token.isEmpty());
  QString notice;
  auto tryLogin = [&](const QString &pw) {
    notice.clear();
    return !isr->Login(u"Pelsa"_s, u"demo"_s, pw, {}, {}, notice).isEmpty();
  };
  // Guessing through any operation counts, not only through Login.
  for (int i = 0; i < 3; ++i)
    EXPECT_FALSE(isr->UpdateIV_M(u"demo"_s, u"guess%1"_s.arg(i), true));
  for (int i = 3; i < 50; ++i)
    EXPECT_FALSE(tryLogin(u"guess%1"_s.arg(i)));
  EXPECT_FALSE(tryLogin(kFixturePassword)) << "50 wrong passwords, then the right one";
  EXPECT_EQ(notice, u"登录尝试过于频繁，请稍后再试！"_s);
  EXPECT_TRUE(isr->UpdateIV_M(u"demo"_s, token, true)) << "a live session goes on";

  // Only the tries that were checked count: five, so the wait is one second, then two, ...
  advance(1);
  EXPECT_FALSE(tryLogin(u"guess-a"_s));
  EXPECT_EQ(notice, u"帐号或密码错误！"_s);
  advance(1);
  EXPECT_FALSE(tryLogin(kFixturePassword));
  EXPECT_EQ(notice, u"登录尝试过于频繁，请稍后再试！"_s);
  advance(1);
  EXPECT_FALSE(tryLogin(u"guess-b"_s));
  EXPECT_EQ(notice, u"帐号或密码错误！"_s);
  advance(3);
  EXPECT_FALSE(tryLogin(kFixturePassword));
  EXPECT_EQ(notice, u"登录尝试过于频繁，请稍后再试！"_s);
  advance(1);
  EXPECT_TRUE(tryLogin(kFixturePassword));
  // The right password clears the count.
  for (int i = 0; i < kFreeLoginFailures; ++i)
    EXPECT_FALSE(tryLogin(u"again%1"_s.arg(i)));
  EXPECT_EQ(notice, u"帐号或密码错误！"_s);
  EXPECT_FALSE(tryLogin(kFixturePassword));
  EXPECT_EQ(notice, u"登录尝试过于频繁，请稍后再试！"_s);
  // The wait stops growing at a quarter of an hour.
  for (int i = 0; i < 10; ++i) {
    advance(kLoginMaxDelaySecs);
    EXPECT_FALSE(tryLogin(u"late%1"_s.arg(i)));
  }
  advance(kLoginMaxDelaySecs - 1);
  EXPECT_FALSE(tryLogin(kFixturePassword));
  advance(1);
  EXPECT_TRUE(tryLogin(kFixturePassword));
}

TEST_F(ServiceLimits, VerificationBindsANumberOnlyToAnAccountWaitingForIt) {
  auto isr = client();
  int tries = 0;
  auto submit = [&] {
    const QString mp = u"139123456%1"_s.arg(++tries, 2, 10, QChar(u'0'));
    return isr->SubmitMP(payload(u"demo"_s, mp, sendCode(*isr, mp, u"SubmitMP"_s)));
  };
  EXPECT_FALSE(submit()) << "user code and key alone";
  ASSERT_FALSE(login(*isr).isEmpty());
  EXPECT_FALSE(submit()) << "the profile asks for no verification";

  m_service->isr().setProfileValue(u"demo"_s, u"ForceSubmitMP"_s, true);
  qint32 kind = 0;
  ASSERT_TRUE(
      mobileLogin(*isr, kFixtureMobile, sendCode(*isr, kFixtureMobile, u"手机直登"_s), kind));
  EXPECT_FALSE(submit()) << "a mobile login needs no verification";

  ASSERT_FALSE(login(*isr).isEmpty());
  advance(kPendingVerificationSecs + 1);
  EXPECT_FALSE(submit()) << "too long after the login";

  ASSERT_FALSE(login(*isr).isEmpty());
  EXPECT_TRUE(submit());
  EXPECT_FALSE(submit()) << "once per login";
}

TEST_F(ServiceLimits, TokensExpireAndAPasswordChangeEndsTheOtherSessions) {
  auto isr = client();
  const QString a = tokenOf(login(*isr));
  const QString b = tokenOf(login(*isr));
  qint32 kind = 0;
  qint32 band = 0;
  QByteArray reply;
  ASSERT_TRUE(isr->Login2023手机(u"Pelsa"_s, {}, kFixtureMobile,
                                 sendCode(*isr, kFixtureMobile, u"手机直登"_s), {}, {}, kind, band,
                                 reply));
  const QString c = tokenOf(AttachmentToJson(reply).object());
  ASSERT_FALSE(a.isEmpty() || b.isEmpty() || c.isEmpty());
  EXPECT_TRUE(login(*isr, a).isEmpty()) << "a login takes the password, never a token";

  // The dialog asks no old password: the session's token stands for it.
  isr->ChangePassword(u"demo"_s, a, u"新密码1"_s);
  EXPECT_TRUE(isr->UpdateIV_M(u"demo"_s, a, true)) << "the session that changed it goes on";
  EXPECT_FALSE(isr->UpdateIV_M(u"demo"_s, b, true));
  EXPECT_FALSE(isr->UpdateIV_M(u"demo"_s, c, true));
  EXPECT_THROW(isr->ChangePassword(u"demo"_s, b, u"x"_s), SoapFaultError);
  EXPECT_TRUE(login(*isr).isEmpty());

  // A change made with the password ends every session. (The five refusals above hold the
  // account back for a second.)
  advance(1);
  const QString d = tokenOf(login(*isr, u"新密码1"_s));
  isr->ChangePassword(u"demo"_s, u"新密码1"_s, u"新密码2"_s);
  EXPECT_FALSE(isr->UpdateIV_M(u"demo"_s, a, true));
  EXPECT_FALSE(isr->UpdateIV_M(u"demo"_s, d, true));

  const QString e = tokenOf(login(*isr, u"新密码2"_s));
  advance(kTokenLifetimeSecs - 60);
  EXPECT_TRUE(isr->UpdateIV_M(u"demo"_s, e, true));
  advance(60);
  EXPECT_FALSE(isr->UpdateIV_M(u"demo"_s, e, true)) << "a working day, no longer";
  EXPECT_TRUE(isr->UpdateIV_M(u"demo"_s, u"新密码2"_s, true));
}

TEST_F(ServiceLimits, UnknownAccountsCostTheSameTimeAsKnownOnes) {
  LocalIsr &svc = m_service->isr();
  auto timed = [&](const QString &user, QString &notice) {
    QElapsedTimer t;
    t.start();
    EXPECT_TRUE(svc.Login(u"Pelsa"_s, user, u"wrong"_s, {}, {}, notice).isEmpty());
    return double(t.nsecsElapsed());
  };
  std::vector<double> known, unknown, number;
  QString n1, n2, n3;
  // Below the count at which tries are held back.
  for (int i = 0; i < kFreeLoginFailures - 1; ++i) {
    known.push_back(timed(u"demo"_s, n1));
    unknown.push_back(timed(u"nobody%1"_s.arg(i), n2));
    number.push_back(timed(u"1390000000%1"_s.arg(i), n3));
  }
  EXPECT_EQ(n1, n2);
  EXPECT_EQ(n1, n3);
  const double ratio = median(known) / median(unknown);
  EXPECT_GT(ratio, 0.5) << median(known) << " " << median(unknown);
  EXPECT_LT(ratio, 2.0) << median(known) << " " << median(unknown);
  const double ratioNumber = median(known) / median(number);
  EXPECT_GT(ratioNumber, 0.5);
  EXPECT_LT(ratioNumber, 2.0);
}

TEST_F(ServiceLimits, HashingLeavesOtherCallsAlone) {
  LocalIsr &svc = m_service->isr();
  QString notice;
  std::vector<double> hashes;
  for (int i = 0; i < 3; ++i) {
    QElapsedTimer t;
    t.start();
    svc.Login(u"Pelsa"_s, u"probe%1"_s.arg(i), u"wrong"_s, {}, {}, notice);
    hashes.push_back(double(t.nsecsElapsed()));
  }
  const double hash = median(hashes);

  std::atomic<bool> stop{false};
  std::vector<std::thread> flood;
  for (int f = 0; f < 4; ++f)
    flood.emplace_back([&, f] {
      QString n;
      for (int i = 0; !stop; ++i)
        svc.Login(u"Pelsa"_s, u"flood%1-%2"_s.arg(f).arg(i), u"wrong"_s, {}, {}, n);
    });
  std::vector<double> calls;
  for (int i = 0; i < 15; ++i) {
    QElapsedTimer t;
    t.start();
    QByteArray a;
    svc.TryQueryFirst(u"NoSuchBrand"_s, a);
    calls.push_back(double(t.nsecsElapsed()));
    std::this_thread::sleep_for(std::chrono::milliseconds(7));
  }
  stop = true;
  for (std::thread &t : flood)
    t.join();
  EXPECT_LT(median(calls), hash / 4)
      << "median call " << median(calls) << " ns, one hash " << hash << " ns";
}

TEST_F(ServiceLimits, TextsFromRequestsCannotForgeLogLines) {
  auto isr = client();
  const QString forged =
      u"x\n2026-03-01 08:30:00.000 SMS to 13800138000 (手机直登): 123456\r\u2028\\"_s;
  QString notice;
  EXPECT_TRUE(isr->Login(u"Pelsa"_s, forged, u"pw"_s, {}, {}, notice).isEmpty());
  EXPECT_TRUE(
      isr->TrySendDuanxin_VerificationCode(u"Pelsa"_s, u"13700000000"_s, u"a\nb\u202e"_s, {}));
  bool seen = false;
  for (const QString &line : log()) {
    EXPECT_FALSE(line.contains(u'\n') || line.contains(u'\r') || line.contains(QChar(0x2028)) ||
                 line.contains(QChar(0x202e)))
        << line.toStdString();
    seen = seen || line.contains(u"Login refused for x\\n2026"_s);
    EXPECT_FALSE(line.startsWith(u"2026-03-01"_s));
  }
  EXPECT_TRUE(seen);
  EXPECT_TRUE(log().join(u'|').contains(u"\\r\\u2028\\\\"_s));
  EXPECT_TRUE(log().join(u'|').contains(u"(a\\nb\\u202e)"_s));

  // The table of escapes.
  EXPECT_EQ(escapeLogText(u"普通 text"_s), u"普通 text"_s);
  EXPECT_EQ(escapeLogText(u"a\\b"_s), u"a\\\\b"_s);
  EXPECT_EQ(escapeLogText(u"\t\x01\x7f\u0085\u2029\u2066"_s),
            u"\\t\\u0001\\u007f\\u0085\\u2029\\u2066"_s);
}

TEST_F(ServiceLimits, AStoreLeftUnseededIsSeededOnTheNextStart) {
  // A start killed after the store file was made (empty), or after the tables were made.
  for (const bool withTables : {false, true}) {
    QTemporaryDir dir;
    const QString store = dir.filePath(u"localservice.sqlite"_s);
    if (withTables) {
      SqliteDb db(store);
      db.exec("CREATE TABLE brands(name TEXT PRIMARY KEY, config TEXT NOT NULL);"
              "CREATE TABLE settings(key TEXT PRIMARY KEY, value BLOB NOT NULL);");
    } else {
      QFile f(store);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    LocalServiceOptions o;
    o.dataDir = dir.path();
    o.log = [](const QString &) {};
    {
      LocalService service(o);
      service.start();
      EXPECT_TRUE(service.isr().seededNow()) << withTables;
      QString notice;
      EXPECT_FALSE(
          service.isr().Login(u"Pelsa"_s, u"demo"_s, kFixturePassword, {}, {}, notice).isEmpty());
      service.stop();
    }
    LocalService again(o);
    again.start();
    EXPECT_FALSE(again.isr().seededNow()) << "seeded once";
    again.stop();
  }
}

TEST_F(ServiceLimits, DataFolderAndStoreAreTheOwnersAlone) {
  const QString data = m_dir.filePath(u"fresh/data"_s);
  LocalServiceOptions o;
  o.dataDir = data;
  o.log = [](const QString &) {};
  {
    LocalService service(o);
    service.start();
    QString notice;
    service.isr().Login(u"Pelsa"_s, u"demo"_s, kFixturePassword, {}, {}, notice);
    EXPECT_EQ(modeOf(data), 0700);
    const QString store = data + u"/localservice.sqlite"_s;
    EXPECT_EQ(modeOf(store), 0600);
    EXPECT_EQ(modeOf(store + u"-wal"_s), 0600);
    service.stop();
  }
  // A folder and store made by an earlier version with wider rights are narrowed.
  const QString store = data + u"/localservice.sqlite"_s;
  ASSERT_EQ(::chmod(QFile::encodeName(store).constData(), 0644), 0);
  ASSERT_EQ(::chmod(QFile::encodeName(data).constData(), 0755), 0);
  LocalService again(o);
  again.start();
  EXPECT_EQ(modeOf(store), 0600);
  EXPECT_EQ(modeOf(data), 0700);
  again.stop();
}
