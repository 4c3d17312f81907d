// The local service must not be a way in: what an attacker tries against it (guessing SMS
// codes, binding a number to someone's account, keeping or reusing a session, guessing
// passwords, probing accounts by time, flooding it with hashing, forging log lines) and the
// state it leaves on disk, each tried against the running service.

#include "foundation/aestextcodec.h"
#include "isrfixture.h"
#include "localservice/secrets.h"
#include "localservice/sqlitedb.h"
#include "service/clientuser.h"
#include "service/soaperror.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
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

QString ticketOf(const QJsonObject &reply) {
  return reply.value(u"ClientUser"_s).toObject().value(u"SubmitMPTicket"_s).toString();
}

QString payload(const QString &user, const QString &mp, const QString &code,
                const QString &ticket) {
  QJsonObject p{{u"BrandRestricted"_s, u"Pelsa"_s},
                {u"UserCode"_s, user},
                {u"MP"_s, mp},
                {u"vcUserInputed"_s, code}};
  if (!ticket.isNull())
    p.insert(u"Ticket"_s, ticket);
  return EncryptTextHex(QString::fromUtf8(QJsonDocument(p).toJson(QJsonDocument::Compact)),
                        kFixtureKey);
}

// A service whose bounds a test narrows.
class NarrowLimits : public IsrFixture {
protected:
  void adjust(LocalServiceOptions &o) override {
    o.loginLimits = login;
    o.logLimits = logs;
  }
  LoginLimits login;
  LogLimits logs;
};

struct NoFlood : NarrowLimits {
  NoFlood() {
    login.maxUnknownNames = 1;
    login.callerFreeFailures = 1000000;
  }
};

struct SlowedCaller : NarrowLimits {
  SlowedCaller() { login.callerFreeFailures = 8; }
};

struct SmsFlood : NarrowLimits {
  SmsFlood() {
    logs.burstLines = 50;
    logs.linesPerSecond = 0.2;
  }
};

qint64 rowsOf(const QString &store, const char *table) {
  SqliteDb db(store);
  auto q = db.prepare((QByteArray("SELECT COUNT(*) FROM ") + table).constData());
  return q.step() ? q.integer(0) : -1;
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

TEST_F(ServiceLimits, VerificationBindsANumberOnlyWithTheTicketOfTheLoginThatAskedForIt) {
  // The key is in every installation: an attacker who knows the victim's user code polls
  // SubmitMP with his own number while the victim logs in.
  auto attacker = client();
  auto victim = client();
  int tries = 0;
  auto submit = [&](ISr &isr, const QString &ticket) {
    const QString mp = u"139123456%1"_s.arg(++tries, 2, 10, QChar(u'0'));
    return isr.SubmitMP(payload(u"demo"_s, mp, sendCode(isr, mp, u"SubmitMP"_s), ticket));
  };
  EXPECT_TRUE(ticketOf(login(*victim)).isEmpty()) << "the profile asks for no verification";
  EXPECT_FALSE(submit(*attacker, {}));

  m_service->isr().setProfileValue(u"demo"_s, u"ForceSubmitMP"_s, true);
  qint32 kind = 0;
  QByteArray reply;
  qint32 band = 0;
  ASSERT_TRUE(victim->Login2023手机(u"Pelsa"_s, {}, kFixtureMobile,
                                    sendCode(*victim, kFixtureMobile, u"手机直登"_s), {}, {}, kind,
                                    band, reply));
  EXPECT_TRUE(ticketOf(AttachmentToJson(reply).object()).isEmpty())
      << "a mobile login needs no verification";

  const QString ticket = ticketOf(login(*victim));
  ASSERT_EQ(ticket.size(), 32);
  for (const QString &forged : {QString(), u""_s, QString(32, u'0'), ticket.toUpper()})
    EXPECT_FALSE(submit(*attacker, forged))
        << "right after the victim's login: " << forged.toStdString();
  EXPECT_TRUE(submit(*victim, ticket)) << "the victim's own verification";
  EXPECT_FALSE(submit(*victim, ticket)) << "one binding per login";

  const QString late = ticketOf(login(*victim));
  advance(kPendingVerificationSecs + 1);
  EXPECT_FALSE(submit(*victim, late)) << "too long after the login";
  // Two logins side by side: each has its own ticket, good for its own binding.
  const QString a = ticketOf(login(*victim)), b = ticketOf(login(*victim));
  EXPECT_NE(a, b);
  EXPECT_TRUE(submit(*victim, b));
  EXPECT_TRUE(submit(*victim, a));
}

TEST_F(NoFlood, AFloodOfMadeUpNamesForgetsNoAccountHeldBack) {
  auto isr = client();
  QString notice;
  auto tryLogin = [&](const QString &user, const QString &pw) {
    notice.clear();
    return !isr->Login(u"Pelsa"_s, user, pw, {}, {}, notice).isEmpty();
  };
  for (int i = 0; i < kFreeLoginFailures; ++i)
    EXPECT_FALSE(tryLogin(u"demo"_s, u"guess%1"_s.arg(i)));
  // The table of names without an account holds one here (10 000 by default): more made-up
  // names than that must not make room by forgetting the account.
  for (int i = 0; i < 4; ++i)
    EXPECT_FALSE(tryLogin(u"made-up-%1"_s.arg(i), u"x"_s));
  EXPECT_FALSE(tryLogin(u"demo"_s, kFixturePassword));
  EXPECT_EQ(notice, u"登录尝试过于频繁，请稍后再试！"_s);

  // A day of guessing, flooding now and then: the account's waits hold.
  int checked = 0;
  const qint64 dayEnd = m_clockMs + 24 * 60 * 60 * 1000LL;
  qint64 wait = 1;
  while (m_clockMs < dayEnd) {
    if (checked % 8 == 0)
      for (int i = 0; i < 2; ++i)
        tryLogin(u"flood-%1-%2"_s.arg(checked).arg(i), u"x"_s);
    if (!tryLogin(u"demo"_s, u"guess"_s) && notice == u"帐号或密码错误！"_s) {
      ++checked;
      wait = qMin(wait * 2, kLoginMaxDelaySecs);
    }
    advance(wait);
  }
  // Five free tries, ten growing waits, then one every quarter of an hour: about 100 a day.
  std::printf("guesses of one account's password checked in a day: %d\n", checked);
  EXPECT_LE(checked, 110) << checked;
  EXPECT_GE(checked, 90) << checked;
}

TEST_F(SlowedCaller, ACallerSendingWrongPasswordsForManyNamesIsSlowedDown) {
  auto isr = client();
  QString notice;
  auto tryLogin = [&](const QString &user, const QString &pw) {
    notice.clear();
    return !isr->Login(u"Pelsa"_s, user, pw, {}, {}, notice).isEmpty();
  };
  ASSERT_TRUE(tryLogin(u"demo"_s, kFixturePassword)); // a password the service has checked
  for (int i = 0; i < 8; ++i) {
    EXPECT_FALSE(tryLogin(u"name%1"_s.arg(i), u"x"_s));
    EXPECT_EQ(notice, u"帐号或密码错误！"_s);
  }
  EXPECT_FALSE(tryLogin(u"name-next"_s, u"x"_s));
  EXPECT_EQ(notice, u"登录尝试过于频繁，请稍后再试！"_s) << "refused unchecked";
  EXPECT_FALSE(tryLogin(u"demo"_s, kFixturePassword)) << "whatever the name and password";
  // Then one wrong password every ten seconds.
  advance(10);
  EXPECT_FALSE(tryLogin(u"name-later"_s, u"x"_s));
  EXPECT_EQ(notice, u"帐号或密码错误！"_s);
  EXPECT_FALSE(tryLogin(u"name-later2"_s, u"x"_s));
  EXPECT_EQ(notice, u"登录尝试过于频繁，请稍后再试！"_s);
  advance(10);
  EXPECT_TRUE(tryLogin(u"demo"_s, kFixturePassword));
  // Another caller (in process here) is not slowed by this one.
  EXPECT_TRUE(m_service->isr().Login(u"Pelsa"_s, u"name-x"_s, u"x"_s, {}, {}, notice).isEmpty());
  EXPECT_EQ(notice, u"帐号或密码错误！"_s);
}

TEST_F(ServiceLimits, RightPasswordsSentTogetherAreNoFailures) {
  LocalIsr &svc = m_service->isr();
  std::atomic<int> refused{0};
  std::vector<std::thread> logins;
  for (int i = 0; i < 200; ++i)
    logins.emplace_back([&] {
      QString notice;
      if (svc.Login(u"Pelsa"_s, u"demo"_s, kFixturePassword, {}, {}, notice).isEmpty())
        ++refused;
    });
  for (std::thread &t : logins)
    t.join();
  EXPECT_EQ(refused, 0);

  // Wrong ones sent together are all counted: no more than the free tries are checked.
  std::atomic<int> checked{0};
  logins.clear();
  for (int i = 0; i < 40; ++i)
    logins.emplace_back([&, i] {
      QString notice;
      svc.Login(u"Pelsa"_s, u"demo"_s, u"wrong%1"_s.arg(i), {}, {}, notice);
      if (notice == u"帐号或密码错误！"_s)
        ++checked;
    });
  for (std::thread &t : logins)
    t.join();
  EXPECT_EQ(checked, kFreeLoginFailures);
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
  auto ended = [&](const std::function<void()> &call) {
    try {
      call();
    } catch (const SoapFaultError &f) {
      return f.faultCode() == kSessionEndedFaultCode;
    }
    return false;
  };
  EXPECT_TRUE(ended([&] { isr->UpdateIV_M(u"demo"_s, b, true); }));
  EXPECT_TRUE(ended([&] { isr->UpdateIV_M(u"demo"_s, c, true); }));
  EXPECT_TRUE(ended([&] { isr->ChangePassword(u"demo"_s, b, u"x"_s); }));
  EXPECT_TRUE(login(*isr).isEmpty());

  // A change made with the password ends every session.
  const QString d = tokenOf(login(*isr, u"新密码1"_s));
  isr->ChangePassword(u"demo"_s, u"新密码1"_s, u"新密码2"_s);
  EXPECT_TRUE(ended([&] { isr->UpdateIV_M(u"demo"_s, a, true); }));
  EXPECT_TRUE(ended([&] { isr->UpdateIV_M(u"demo"_s, d, true); }));

  const QString e = tokenOf(login(*isr, u"新密码2"_s));
  advance(kTokenLifetimeSecs - 60);
  EXPECT_TRUE(isr->UpdateIV_M(u"demo"_s, e, true));
  advance(60);
  // A working day, no longer; the open program's every call is told so, and counts nothing
  // against the account's own password login.
  for (int i = 0; i < 3 * kFreeLoginFailures; ++i) {
    try {
      isr->UpdateIV_M(u"demo"_s, e, true);
      ADD_FAILURE() << "a stale token was taken";
    } catch (const SoapFaultError &f) {
      EXPECT_TRUE(isSessionExpired(f)) << f.faultCode().toStdString();
      EXPECT_EQ(f.message(), kSessionExpiredText);
    }
  }
  EXPECT_THROW(isr->NewInstSvr(u"demo"_s, e, u"x"_s, 2, 2, JsonToAttachment(QJsonObject())),
               SoapFaultError);
  EXPECT_FALSE(login(*isr, u"新密码2"_s).isEmpty());
  EXPECT_TRUE(isr->UpdateIV_M(u"demo"_s, u"新密码2"_s, true));
}

TEST_F(ServiceLimits, ARecoveredAccountGetsAPasswordOfItsOwnThatMustBeChanged) {
  auto isr = client();
  const QString first = recover(*isr);
  advance(kSmsResendSecs);
  const QString second = recover(*isr);
  EXPECT_EQ(second.size(), 10);
  EXPECT_NE(first, second) << "each recovery its own";
  EXPECT_TRUE(login(*isr, first).isEmpty());

  const QJsonObject reply = login(*isr, second);
  ASSERT_FALSE(reply.isEmpty());
  EXPECT_TRUE(reply.value(u"ClientUser"_s).toObject().value(u"MustChangePassword"_s).toBool());
  const QString token = tokenOf(reply);
  // Nothing but the change (and the logout) until then, with the password or the token.
  for (const QString &pw : {second, token}) {
    EXPECT_FALSE(isr->UpdateIV_M(u"demo"_s, pw, true));
    EXPECT_THROW(isr->WriteUserLog(u"demo"_s, pw, u"x"_s, u"y"_s), SoapFaultError);
  }
  isr->ChangePassword(u"demo"_s, token, u"我的新密码"_s);
  EXPECT_TRUE(isr->UpdateIV_M(u"demo"_s, token, true));
  const QJsonObject after = login(*isr, u"我的新密码"_s);
  EXPECT_FALSE(after.value(u"ClientUser"_s).toObject().contains(u"MustChangePassword"_s));
}

TEST_F(ServiceLimits, ATaskSentAgainAfterItsReplyWasLostIsTheSameTask) {
  auto isr = client();
  const QString u = u"demo"_s, &pw = kFixturePassword;
  const QByteArray task = JsonToAttachment(QJsonObject{{u"Name"_s, u"一年级"_s}});
  // The service carries the call out, then the connection closes before the reply: the
  // transport sends it again (or the caller does).
  auto again = [&](const QString &op, const std::function<bool()> &call) {
    m_service->injectFault(op, FaultKind::LoseReply);
    try {
      return call();
    } catch (const SoapTransportError &) {
      return call();
    }
  };
  EXPECT_TRUE(
      again(u"NewInstSvr"_s, [&] { return isr->NewInstSvr(u, pw, u"一年级"_s, 12, 600, task); }));
  EXPECT_EQ(m_service->requestCount(u"NewInstSvr"_s), 2);
  EXPECT_TRUE(
      again(u"NewInstNoStock"_s, [&] { return isr->NewInstNoStock(u, pw, u"临时"_s, 3, 90); }));
  const QString md5 = QString(32, u'A');
  QString time;
  EXPECT_TRUE(again(u"NewInstLocal"_s,
                    [&] { return isr->NewInstLocal(u, pw, u"本地"_s, md5, 4, 100, time); }));
  EXPECT_TRUE(isr->LoadInstLocalTry(u, pw, u"本地"_s, md5, time + u".000"_s));
  QString ret;
  EXPECT_TRUE(
      again(u"SaveInstSvr"_s, [&] { return isr->SaveInstSvr(u, pw, u"一年级"_s, task, ret); }));
  const QString md5b = QString(32, u'B');
  EXPECT_TRUE(
      again(u"SaveInstLocal"_s, [&] { return isr->SaveInstLocal(u, pw, u"本地"_s, md5b, time); }));
  EXPECT_TRUE(isr->LoadInstLocalTry(u, pw, u"本地"_s, md5b, time + u".000"_s));
  EXPECT_EQ(isr->QueryInstNamesLike(u, pw, QChar(u'网'), u"一年级"_s), QStringList{u"一年级"_s});

  // Another task under a taken name is still refused.
  EXPECT_FALSE(isr->NewInstSvr(u, pw, u"一年级"_s, 12, 601, task));
  EXPECT_FALSE(isr->NewInstNoStock(u, pw, u"临时"_s, 4, 90));
  EXPECT_FALSE(isr->NewInstLocal(u, pw, u"本地"_s, QString(32, u'C'), 4, 100, time));
}

TEST_F(SmsFlood, AFloodOfCodesLeavesStoreAndLogBounded) {
  auto isr = client();
  const QString store = QDir(m_dir.path()).filePath(u"localservice.sqlite"_s);
  const LoginLimits limits;
  // Ten minutes of codes to ever new numbers, three requests every five seconds (each with
  // two or three log lines).
  int sent = 0, requests = 0;
  for (int step = 0; step < 120; ++step) {
    for (int i = 0; i < 3; ++i, ++requests)
      sent += isr->TrySendDuanxin_VerificationCode(
                  u"Pelsa"_s, u"1350%1"_s.arg(requests, 7, 10, QChar(u'0')), u"手机直登"_s, {})
                  ? 1
                  : 0;
    advance(5);
  }
  EXPECT_EQ(sent, 10 * limits.smsPerMinute) << "all numbers together";
  // Only codes still alive stay in the store.
  EXPECT_LE(rowsOf(store, "sms_codes"), qint64(limits.smsPerMinute) * kSmsValiditySecs / 60);
  // The log: the codes, a burst and then a line a second.
  const QStringList lines = log();
  EXPECT_LE(lines.size(), sent + logs.burstLines + 600 * logs.linesPerSecond + 10) << lines.size();
  EXPECT_TRUE(lines.join(u'\n').contains(u"log lines left out"_s));
  // A code sent meanwhile to a number is still found in the log.
  advance(60);
  const QString code = sendCode(*isr, kFixtureMobile, u"手机直登"_s);
  EXPECT_TRUE(log().contains(u"SMS to %1 (手机直登): %2"_s.arg(kFixtureMobile, code)));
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
  // Below the count at which tries are held back, in rounds two days apart (the service
  // remembers failures for a day, so no try is held back), interleaved: a busy machine slows
  // all three kinds alike.
  for (int round = 0; round < 5; ++round) {
    for (int i = 0; i < kFreeLoginFailures - 1; ++i) {
      known.push_back(timed(u"demo"_s, n1));
      unknown.push_back(timed(u"nobody%1"_s.arg(i), n2));
      number.push_back(timed(u"1390000000%1"_s.arg(i), n3));
    }
    advance(2 * 24 * 60 * 60);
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

namespace {

// How the session of a second program of the account ends.
enum class Ending { Logout, PasswordChange, Recovery, Expiry };

class EndedSessions : public IsrFixture, public ::testing::WithParamInterface<Ending> {};

// The fault code of a call, empty when it went through.
QString faultOf(const std::function<void()> &call) {
  try {
    call();
  } catch (const SoapFaultError &e) {
    return e.faultCode();
  }
  return {};
}

} // namespace

TEST_P(EndedSessions, AreToldSoCountNoWrongPasswordAndTheirTicketsBindNothing) {
  m_service->isr().setProfileValue(u"demo"_s, u"ForceSubmitMP"_s, true);
  auto isr = client();
  // Two programs of the account, both logged in with the typed password.
  const QJsonObject operatorLogin = login(*isr);
  const QJsonObject secondLogin = login(*isr);
  const QString operatorToken = tokenOf(operatorLogin), token = tokenOf(secondLogin);
  ASSERT_FALSE(operatorToken.isEmpty() || token.isEmpty());
  int numbers = 0;
  auto submit = [&](const QString &ticket) {
    const QString mp = u"139123456%1"_s.arg(++numbers, 2, 10, QChar(u'0'));
    return isr->SubmitMP(payload(u"demo"_s, mp, sendCode(*isr, mp, u"SubmitMP"_s), ticket));
  };

  QString password = kFixturePassword;
  QString fault = kSessionEndedFaultCode;
  bool operatorGoesOn = true;
  switch (GetParam()) {
  case Ending::Logout:
    isr->Logout(u"demo"_s, token);
    break;
  case Ending::PasswordChange:
    // In the operator's program.
    password = u"新密码1"_s;
    isr->ChangePassword(u"demo"_s, operatorToken, password);
    break;
  case Ending::Recovery: {
    QString user;
    qint32 kind = -1;
    ASSERT_TRUE(isr->RetrieveUCPW(u"Pelsa"_s, kFixtureMobile,
                                  sendCode(*isr, kFixtureMobile, u"账密找回"_s), user, kind));
    password = recoveredPassword(kFixtureMobile);
    operatorGoesOn = false;
    break;
  }
  case Ending::Expiry:
    advance(kTokenLifetimeSecs);
    fault = kSessionExpiredFaultCode;
    operatorGoesOn = false;
    break;
  }

  // The second program goes on working, as often as wrong passwords would hold the account
  // back: each call is told its session is over, an upload too.
  for (int i = 0; i < 3 * kFreeLoginFailures; ++i)
    EXPECT_EQ(faultOf([&] { isr->WriteUserLog(u"demo"_s, token, u"导出结果"_s, u"x"_s); }), fault);
  QString ret;
  EXPECT_EQ(faultOf([&] {
              isr->SaveInstSvr(u"demo"_s, token, u"一年级"_s, QByteArray(40000, 'x'), ret);
            }),
            fault);
  // Its login's verification ticket binds nothing any more.
  EXPECT_FALSE(submit(ticketOf(secondLogin)));
  if (GetParam() == Ending::Logout) {
    EXPECT_TRUE(submit(ticketOf(operatorLogin))) << "the live session's ticket still binds";
  }
  // Nothing was counted: the password is taken at once, and the operator goes on.
  EXPECT_FALSE(login(*isr, password).isEmpty());
  if (operatorGoesOn) {
    EXPECT_TRUE(isr->UpdateIV_M(u"demo"_s, operatorToken, true));
  }
  for (const QString &line : log())
    EXPECT_FALSE(line.contains(u"held back"_s)) << line.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Endings, EndedSessions,
                         ::testing::Values(Ending::Logout, Ending::PasswordChange, Ending::Recovery,
                                           Ending::Expiry),
                         [](const ::testing::TestParamInfo<Ending> &info) {
                           switch (info.param) {
                           case Ending::Logout:
                             return "Logout";
                           case Ending::PasswordChange:
                             return "PasswordChange";
                           case Ending::Recovery:
                             return "Recovery";
                           case Ending::Expiry:
                             return "Expiry";
                           }
                           return "";
                         });

TEST_F(ServiceLimits, AFloodOfWrongPasswordsFromTheOperatorsAddressNeitherStopsNorSpeedsUp) {
  // The operator logged in with the typed password; the flood comes from the same address
  // (a school's PCs behind one router): made-up names and the operator's own account, a try
  // every few seconds, for ten minutes of the service's clock with the default bounds.
  auto isr = client();
  const QString token = tokenOf(login(*isr));
  ASSERT_FALSE(token.isEmpty());
  const QByteArray task = JsonToAttachment(QJsonObject{{u"Name"_s, u"一年级"_s}});
  QString ret;
  ASSERT_TRUE(isr->NewInstSvr(u"demo"_s, token, u"一年级"_s, 12, 600, task));
  auto flood = client();
  QString notice;
  int refusedToOperator = 0;
  const LoginLimits limits;
  const qint64 floodSecs = 10 * 60;
  const qint64 stepSecs = 2;
  for (qint64 t = 0; t < floodSecs; t += stepSecs) {
    flood->Login(u"Pelsa"_s, u"colleague-%1"_s.arg(t), u"typo"_s, {}, {}, notice);
    flood->Login(u"Pelsa"_s, u"demo"_s, u"guess-%1"_s.arg(t), {}, {}, notice);
    // The operator's work goes on: logs (the export), a save, a list.
    try {
      isr->WriteUserLog(u"demo"_s, token, u"导出结果@网络"_s, u"一年级"_s);
      if (t % 60 == 0 && !isr->SaveInstSvr(u"demo"_s, token, u"一年级"_s, task, ret))
        ++refusedToOperator;
      if (!isr->QueryInstNamesLike(u"demo"_s, token, u'网', u"一年级"_s).contains(u"一年级"_s))
        ++refusedToOperator;
    } catch (const KwError &e) {
      ADD_FAILURE() << e.message().toStdString();
      ++refusedToOperator;
    }
    advance(stepSecs);
  }
  int checked = 0;
  int heldBack = 0;
  for (const QString &line : log()) {
    checked += line.contains(u"wrong user or password"_s);
    heldBack += line.contains(u"held back"_s);
  }
  const double perHour = double(checked - limits.callerFreeFailures) * 3600 / double(floodSecs);
  std::printf("flood of %lld tries: %d checked, %d held back unchecked; calls refused to the "
              "operator: %d; guesses an hour after the free ones: %.0f\n",
              2 * floodSecs / stepSecs, checked, heldBack, refusedToOperator, perHour);
  EXPECT_EQ(refusedToOperator, 0);
  // No faster than the caller's budget: the free ones, then one per refill.
  EXPECT_LE(checked, limits.callerFreeFailures + floodSecs / limits.callerRefillSecs + 1);
  // The operator's session still works and the account's own password is still taken after
  // the waits of the guesses.
  advance(kLoginMaxDelaySecs);
  EXPECT_TRUE(isr->UpdateIV_M(u"demo"_s, token, true));
}

TEST_F(ServiceLimits, StaleTokensOnUploadsAreToldExpiredNeverACutConnection) {
  // A task upload with the token of a session past its lifetime: the service reads (and
  // drops) the whole body before it answers, so the client sees the fault.
  auto isr = client();
  const QString token = tokenOf(login(*isr));
  advance(kTokenLifetimeSecs + 1);
  int uploads = 0;
  int transportFailures = 0;
  int expired = 0;
  for (const int kib : {5, 39, 64, 127, 256, 507}) {
    const QByteArray attachment = Secrets::randomBytes(kib * 1024);
    for (int i = 0; i < 20; ++i) {
      ++uploads;
      QString ret;
      try {
        if (i % 2)
          isr->SaveInstSvr(u"demo"_s, token, u"一年级"_s, attachment, ret);
        else
          isr->NewInstSvr(u"demo"_s, token, u"一年级"_s, 12, 2000, attachment);
      } catch (const SoapTransportError &e) {
        ++transportFailures;
        ADD_FAILURE() << kib << " KiB: " << e.detail().toStdString();
      } catch (const SoapFaultError &e) {
        expired += isSessionExpired(e);
      }
    }
  }
  std::printf("stale uploads of 5 to 507 KiB: %d transport failures of %d\n", transportFailures,
              uploads);
  EXPECT_EQ(transportFailures, 0);
  EXPECT_EQ(expired, uploads);
  // The same connection's next call is served.
  EXPECT_FALSE(login(*isr).isEmpty());
}
