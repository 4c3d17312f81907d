// What one account can do to the local service and to itself: a recovered password that must
// give way to a new one (whichever way its session came) and expires, password writes that a
// crash cannot leave half done, and bounds on what one account can make the service keep
// (sessions, log entries) and on what its clock can stop.

#include "foundation/aestextcodec.h"
#include "isrfixture.h"
#include "localservice/secrets.h"
#include "localservice/sqlitedb.h"
#include "service/soaperror.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

using ServiceAccount = IsrFixture;

// A log that takes a burst of a few lines, then one a second.
struct NarrowLog : IsrFixture {
  void adjust(LocalServiceOptions &o) override {
    o.logLimits.burstLines = 5;
    o.logLimits.linesPerSecond = 1;
  }
};

const QString kDemo = u"demo"_s;

QString tokenOf(const QJsonObject &reply) {
  return reply.value(u"ClientUser"_s).toObject().value(u"PW"_s).toString();
}

bool mustChange(const QJsonObject &reply) {
  return reply.value(u"ClientUser"_s).toObject().value(u"MustChangePassword"_s).toBool();
}

// Whether a call was served: True, or no fault for calls without a Boolean.
template <class F> bool served(F &&call) {
  try {
    if constexpr (std::is_same_v<decltype(call()), bool>)
      return call();
    else
      call();
    return true;
  } catch (const SoapFaultError &) {
    return false;
  }
}

qint64 count(SqliteDb &db, const char *sql, const QString &arg = {}) {
  auto q = db.prepare(sql);
  if (!arg.isNull())
    q.bind(1, arg);
  return q.step() ? q.integer(0) : -1;
}

double medianMs(const std::function<void()> &call, int times = 21) {
  std::vector<double> ms;
  for (int i = 0; i < times; ++i) {
    QElapsedTimer t;
    t.start();
    call();
    ms.push_back(double(t.nsecsElapsed()) / 1e6);
  }
  std::sort(ms.begin(), ms.end());
  return ms[ms.size() / 2];
}

} // namespace

TEST_F(ServiceAccount, ARecoveredPasswordAllowsOnlyItsChangeByAnyLoginWay) {
  auto isr = client();
  // Tasks stored before the recovery, so that the calls below would find them.
  const QByteArray task = JsonToAttachment(QJsonObject{{u"Name"_s, u"一年级"_s}});
  ASSERT_TRUE(isr->NewInstSvr(kDemo, kFixturePassword, u"一年级"_s, 12, 600, task));
  QString fileTime;
  const QString md5 = QString(32, u'A');
  ASSERT_TRUE(isr->NewInstLocal(kDemo, kFixturePassword, u"本地"_s, md5, 4, 100, fileTime));
  m_service->isr().setProfileValue(kDemo, u"ForceSubmitMP"_s, true);

  const QString recovered = recover(*isr);
  const QJsonObject byPassword = login(*isr, recovered);
  ASSERT_TRUE(mustChange(byPassword));
  const QString ticket =
      byPassword.value(u"ClientUser"_s).toObject().value(u"SubmitMPTicket"_s).toString();
  advance(kSmsResendSecs);
  const QJsonObject bySms = smsLogin(*isr);
  EXPECT_TRUE(mustChange(bySms)) << "an SMS login is held to the same change";

  struct Op {
    const char *name;
    std::function<bool(const QString &pw)> call;
  };
  int numbers = 0;
  const std::vector<Op> ops = {
      {"UpdateIV_M", [&](const QString &pw) { return isr->UpdateIV_M(kDemo, pw, true); }},
      {"UpdateVFXOption",
       [&](const QString &pw) { return isr->UpdateVFXOption(kDemo, pw, true, false); }},
      {"WriteUserLog",
       [&](const QString &pw) {
         return served([&] { isr->WriteUserLog(kDemo, pw, u"x"_s, {}); });
       }},
      {"LeaveWord",
       [&](const QString &pw) { return served([&] { isr->LeaveWord(kDemo, pw, u"x"_s); }); }},
      {"ReportExecFailure",
       [&](const QString &pw) {
         return served([&] { isr->ReportExecFailure(kDemo, pw, u"一年级"_s, QChar(u'网')); });
       }},
      {"QueryInstInfos",
       [&](const QString &pw) {
         return served([&] { isr->QueryInstInfos(kDemo, pw, QChar(u'网'), 30); });
       }},
      {"NewInstNoStock",
       [&](const QString &pw) { return isr->NewInstNoStock(kDemo, pw, u"临时"_s, 3, 90); }},
      {"LoadInstSvr",
       [&](const QString &pw) {
         QByteArray a;
         return served([&] { return isr->LoadInstSvr(kDemo, pw, u"一年级"_s, a); });
       }},
      {"LoadInstLocalTry",
       [&](const QString &pw) {
         // A refused caller gets a fault here: false would say "not the approved file".
         return served([&] {
           return isr->LoadInstLocalTry(kDemo, pw, u"本地"_s, md5, fileTime + u".000"_s);
         });
       }},
      {"SubmitMP",
       [&](const QString &) {
         const QString mp = u"139123456%1"_s.arg(++numbers, 2, 10, QChar(u'0'));
         const QJsonObject p{{u"BrandRestricted"_s, u"Pelsa"_s},
                             {u"UserCode"_s, kDemo},
                             {u"MP"_s, mp},
                             {u"vcUserInputed"_s, sendCode(*isr, mp, u"SubmitMP"_s)},
                             {u"Ticket"_s, ticket}};
         return isr->SubmitMP(EncryptTextHex(
             QString::fromUtf8(QJsonDocument(p).toJson(QJsonDocument::Compact)), kFixtureKey));
       }},
  };
  const struct {
    const char *way;
    QString pw;
  } ways[] = {{"recovered password", recovered},
              {"session of the password login", tokenOf(byPassword)},
              {"session of the SMS login", tokenOf(bySms)}};
  for (const auto &w : ways)
    for (const Op &op : ops)
      EXPECT_FALSE(op.call(w.pw)) << op.name << " by the " << w.way;

  // Logout is the other call a restricted session may make.
  const QString spare = tokenOf(login(*isr, recovered));
  EXPECT_TRUE(served([&] { isr->Logout(kDemo, spare); }));

  // The change must be to another text, whichever way.
  for (const auto &w : ways) {
    try {
      isr->ChangePassword(kDemo, w.pw, recovered);
      ADD_FAILURE() << "the same text taken by the " << w.way;
    } catch (const SoapFaultError &e) {
      EXPECT_EQ(e.message(), kSamePasswordText) << w.way;
    }
  }
  // Changed in the password login's session: it goes on, its verification ticket with it.
  isr->ChangePassword(kDemo, tokenOf(byPassword), u"我的新密码"_s);
  for (const Op &op : ops)
    EXPECT_TRUE(op.call(tokenOf(byPassword))) << op.name << " after the change";
  EXPECT_FALSE(served([&] { return isr->UpdateIV_M(kDemo, tokenOf(bySms), true); }))
      << "the other sessions ended with the change";
  EXPECT_FALSE(mustChange(login(*isr, u"我的新密码"_s)));
}

TEST_F(ServiceAccount, ARecoveredPasswordExpiresAfterADay) {
  auto isr = client();
  const QString recovered = recover(*isr);
  advance(kRecoveredPasswordSecs - 60);
  EXPECT_TRUE(mustChange(login(*isr, recovered))) << "within its day";
  advance(60);
  QString notice;
  EXPECT_TRUE(isr->Login(u"Pelsa"_s, kDemo, recovered, {}, {}, notice).isEmpty());
  EXPECT_EQ(notice, kRecoveredPasswordExpiredText);
  EXPECT_THROW(isr->ChangePassword(kDemo, recovered, u"偷来的"_s), SoapFaultError);
  // A month later it still sets nothing.
  advance(30 * 24 * 60 * 60);
  EXPECT_THROW(isr->ChangePassword(kDemo, recovered, u"偷来的"_s), SoapFaultError);
  EXPECT_TRUE(login(*isr, u"偷来的"_s).isEmpty());
  // The owner proves the number again (by SMS) and sets a password of his own.
  const QJsonObject bySms = smsLogin(*isr);
  ASSERT_TRUE(mustChange(bySms));
  isr->ChangePassword(kDemo, tokenOf(bySms), u"自己的"_s);
  EXPECT_FALSE(login(*isr, u"自己的"_s).isEmpty());
}

// A crash (the process killed) at each statement of a password write leaves the account as
// it was or as the write leaves it, nothing between. The write runs in a child process that
// ends itself at the n-th statement on the store; the parent then reads the store.
TEST(ServicePasswordWrites, AKillAtAnyStatementLeavesTheOldStateOrTheNew) {
  QTemporaryDir base;
  ASSERT_TRUE(base.isValid());
  const QString pristine = base.filePath(u"pristine"_s);
  auto config = [](const QString &dir) {
    LocalIsrConfig c;
    c.dataDir = dir;
    c.forcedVerificationKey = kFixtureKey;
    return c;
  };
  // One account with two sessions and a code for a recovery, stored and closed.
  QString tokenA, code;
  {
    LocalIsr isr(config(pristine));
    QString notice;
    for (int i = 0; i < 2; ++i)
      tokenA =
          tokenOf(AttachmentToJson(isr.Login(u"Pelsa"_s, kDemo, kFixturePassword, {}, {}, notice))
                      .object());
    ASSERT_TRUE(isr.TrySendDuanxin_VerificationCode(u"Pelsa"_s, kFixtureMobile, u"账密找回"_s, {}));
    code = isr.lastSmsCode(kFixtureMobile);
  }
  const QString store = u"localservice.sqlite"_s;

  struct State {
    QByteArray hash;
    qint64 mustChange, sessions, keptSession, codeUsed, records;
    bool operator==(const State &) const = default;
  };
  auto read = [&](const QString &dir) {
    SqliteDb db(QDir(dir).filePath(store));
    auto a = db.prepare("SELECT hash, must_change FROM accounts WHERE usercode = 'demo'");
    a.step();
    return State{a.blob(0),
                 a.integer(1) != 0,
                 count(db, "SELECT COUNT(*) FROM sessions WHERE usercode = 'demo' AND ended = 0"),
                 count(db, "SELECT COUNT(*) FROM sessions WHERE token_hash = ?1 AND ended = 0",
                       Secrets::sha256Hex(tokenA)),
                 count(db, "SELECT MAX(used) FROM sms_codes"),
                 count(db, "SELECT COUNT(*) FROM usage_log WHERE kind = 'password'")};
  };
  const State before = read(pristine);

  const struct {
    const char *name;
    std::function<void(LocalIsr &)> write;
    State after; // hash left out: a new one
  } writes[] = {
      {"ChangePassword (by the session's token)",
       [&](LocalIsr &isr) { isr.ChangePassword(kDemo, tokenA, u"新密码"_s); },
       {{}, 0, 1, 1, 0, 1}},
      {"RetrieveUCPW",
       [&](LocalIsr &isr) {
         QString user;
         qint32 kind = -1;
         isr.RetrieveUCPW(u"Pelsa"_s, kFixtureMobile, code, user, kind);
       },
       {{}, 1, 0, 0, 1, 1}},
  };
  for (const auto &w : writes) {
    int killedOld = 0, killedNew = 0;
    for (int n = 1;; ++n) {
      QTemporaryDir run;
      ASSERT_TRUE(QFile::copy(QDir(pristine).filePath(store), run.filePath(store)));
      const pid_t child = ::fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        LocalIsr isr(config(run.path()));
        int statements = 0;
        isr.setStatementHook([&](const char *) {
          if (++statements == n)
            ::_exit(9); // killed here
        });
        w.write(isr);
        ::_exit(0);
      }
      int status = 0;
      ::waitpid(child, &status, 0);
      ASSERT_TRUE(WIFEXITED(status)) << w.name;
      State s = read(run.path());
      const bool isOld = s == before;
      const bool isNew = s.hash != before.hash && (s.hash = {}, s == w.after);
      EXPECT_TRUE(isOld || isNew) << w.name << ", killed at statement " << n << ": sessions "
                                  << s.sessions << ", must change " << s.mustChange
                                  << ", code used " << s.codeUsed << ", records " << s.records;
      if (WEXITSTATUS(status) == 0) {
        EXPECT_TRUE(isNew) << w.name << " done";
        break;
      }
      (isOld ? killedOld : killedNew) += 1;
      ASSERT_LT(n, 200) << w.name;
    }
    std::printf("%s: killed at %d statements leaving the old state, %d the new\n", w.name,
                killedOld, killedNew);
    EXPECT_GT(killedOld, 2) << w.name;
  }
}

// One account logging in without end: the service keeps a bounded number of its sessions and
// log entries, and a normal call takes no longer. KW_LOGIN_FLOOD sets the number of logins.
TEST_F(ServiceAccount, ALoginFloodOfOneAccountKeepsItsSessionsAndLogBounded) {
  const int logins = std::max(3000, qEnvironmentVariableIntValue("KW_LOGIN_FLOOD"));
  auto isr = client();
  const QString first = tokenOf(login(*isr));
  const QString store = QDir(m_dir.path()).filePath(u"localservice.sqlite"_s);
  // A store that already holds many sessions long past their time (of other accounts): a
  // login forgets a few of them and costs no more for them.
  {
    SqliteDb db(store);
    db.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200000) "
            "INSERT INTO sessions(token_hash, usercode, created, restricted) "
            "SELECT 'old' || i, 'gone' || i, '2000-01-01T00:00:00.000Z', 0 FROM n");
  }
  LocalIsr &svc = m_service->isr();
  // A normal call over HTTP, and the service's own part of it.
  const auto normalCall = [&](const QString &token) {
    return std::pair{medianMs([&] { EXPECT_TRUE(isr->UpdateIV_M(kDemo, token, true)); }),
                     medianMs([&] { EXPECT_TRUE(svc.UpdateIV_M(kDemo, token, true)); })};
  };
  const auto [before, beforeInside] = normalCall(first);
  const double loginBefore = medianMs([&] { login(*isr); });
  QElapsedTimer t;
  t.start();
  QString notice, last;
  for (int i = 0; i < logins; ++i) {
    const QByteArray a = svc.Login(u"Pelsa"_s, kDemo, kFixturePassword, {}, {}, notice);
    if (i + 1 == logins)
      last = tokenOf(AttachmentToJson(a).object());
  }
  const double loginMs = double(t.elapsed()) / logins;
  const auto [after, afterInside] = normalCall(last);
  // The newest sessions live; the oldest has ended.
  EXPECT_TRUE(isr->UpdateIV_M(kDemo, last, true));
  EXPECT_FALSE(served([&] { return isr->UpdateIV_M(kDemo, first, true); }));
  EXPECT_THROW(isr->WriteUserLog(kDemo, last, u"导出结果"_s, QString(kMaxLogNoteChars, u'x')),
               SoapFaultError)
      << "notes of the usage log are bounded";
  EXPECT_NO_THROW(isr->WriteUserLog(kDemo, last, u"导出结果"_s, QString(200, u'x')));
  EXPECT_THROW(isr->LeaveWord(kDemo, last, QString(kMaxMessageChars + 1, u'x')), SoapFaultError);
  const double loginAfter = medianMs([&] { login(*isr); });
  SqliteDb db(store);
  const qint64 sessions = count(db, "SELECT COUNT(*) FROM sessions WHERE usercode = 'demo'");
  const qint64 logRows = count(db, "SELECT COUNT(*) FROM usage_log WHERE usercode = 'demo'");
  const qint64 oldLeft = count(db, "SELECT COUNT(*) FROM sessions WHERE token_hash LIKE 'old%'");
  std::printf("%d logins of one account (%.3f ms each in process): its sessions kept %lld, log "
              "entries %lld; a normal call %.2f ms before, %.2f ms after (in the service %.3f ms, "
              "%.3f ms); a login over HTTP %.2f ms before, %.2f ms after; expired sessions of "
              "others left %lld of 200000\n",
              logins, loginMs, sessions, logRows, before, after, beforeInside, afterInside,
              loginBefore, loginAfter, oldLeft);
  EXPECT_LE(sessions, kMaxSessionRowsPerAccount);
  EXPECT_LE(count(db, "SELECT COUNT(*) FROM sessions WHERE usercode = 'demo' AND ended = 0"),
            kMaxSessionsPerAccount);
  EXPECT_LE(logRows, kMaxLogRowsPerAccount + 64);
  EXPECT_LE(oldLeft, std::max<qint64>(0, 200000 - 64 * qint64(logins))) << "a batch a login";
  EXPECT_LT(after, 3 * before + 5);
  EXPECT_LT(afterInside, 3 * beforeInside + 1);
  EXPECT_LT(loginAfter, 3 * loginBefore + 5);
}

// Waits and caps run on the monotonic clock: the wall clock set back an hour stops neither
// codes nor the log nor password tries.
TEST_F(NarrowLog, AWallClockSetBackStopsNothing) {
  auto isr = client();
  sendCode(*isr, kFixtureMobile, u"手机直登"_s);
  for (int i = 0; i < kFreeLoginFailures; ++i)
    EXPECT_TRUE(login(*isr, u"wrong%1"_s.arg(i)).isEmpty());
  m_clockMs -= 60 * 60 * 1000;
  m_steadyMs += kSmsResendSecs * 1000;
  EXPECT_FALSE(smsLogin(*isr).isEmpty()) << "a new code after a minute, good at once";
  EXPECT_FALSE(login(*isr).isEmpty()) << "the wait of the wrong tries has passed";
  const qsizetype lines = log().size();
  EXPECT_TRUE(
      isr->TrySendDuanxin_VerificationCode(u"Pelsa"_s, u"13900000001"_s, u"手机直登"_s, {}));
  EXPECT_GT(log().size(), lines) << "the log goes on";
}
