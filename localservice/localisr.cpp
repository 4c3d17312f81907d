#include "localservice/localisr.h"

#include "foundation/aestextcodec.h"
#include "foundation/kwerror.h"
#include "foundation/textrules.h"
#include "localservice/secrets.h"
#include "localservice/seeddata.h"
#include "service/attachmentcodec.h"
#include "service/soaperror.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <chrono>
#include <cmath>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Password tries and code requests are forgotten after a quiet day; the tables of names
// without an account, of callers and of numbers are pruned once they hold this many entries.
constexpr qint64 kAttemptMemorySecs = 24 * 60 * 60;
constexpr qsizetype kMaxAttemptEntries = 10000;

thread_local QString t_caller;

const QString kPlaceLocal = u"地"_s;
const QString kPlaceServer = u"网"_s;

[[noreturn]] void refuse(const QString &why) {
  throw SoapFaultError(u"SOAP-ENV:Server"_s, why);
}

QDateTime fromUtcText(const QString &text) {
  QDateTime t = QDateTime::fromString(text, Qt::ISODateWithMs);
  return t.isValid() ? t.toLocalTime() : t;
}

// The time the service gives a local task file at ms of its clock (LocalIsrConfig::clockMs):
// local time, whole even seconds (file times have two-second resolution),
// "YYYY-MM-DD HH:MM:SS".
QString fileTimeAt(qint64 ms) {
  QDateTime t = QDateTime::fromMSecsSinceEpoch(ms);
  t = t.addMSecs(-t.time().msec());
  if (t.time().second() % 2)
    t = t.addSecs(-1);
  return t.toString(u"yyyy-MM-dd HH:mm:ss"_s);
}

bool isMd5Hex(const QString &s) {
  if (s.size() != 32)
    return false;
  for (QChar c : s)
    if (!((c >= '0'_L1 && c <= '9'_L1) || (c >= 'A'_L1 && c <= 'F'_L1) ||
          (c >= 'a'_L1 && c <= 'f'_L1)))
      return false;
  return true;
}

bool isMobile(const QString &mp) {
  if (mp.size() != 11 || mp[0] != '1'_L1)
    return false;
  for (QChar c : mp)
    if (c < '0'_L1 || c > '9'_L1)
      return false;
  return true;
}

QString maskMobile(const QString &mp) {
  return mp.size() >= 7 ? mp.left(3) + u"****"_s + mp.mid(7) : u"****"_s;
}

bool validTaskName(const QString &name) {
  return name.size() <= 200 && !name.contains(QChar(0));
}

bool validStorage(QChar c) {
  return c == '-'_L1 || c == QChar(u'地') || c == QChar(u'网');
}

// Makes the file with mode 0600 when it is missing, and narrows it to 0600 when it exists.
void ownerOnlyFile(const QString &path) {
  const QByteArray native = QFile::encodeName(path);
  const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd >= 0)
    ::close(fd);
  ::chmod(native.constData(), 0600);
}

} // namespace

QString escapeLogText(const QString &text) {
  QString out;
  out.reserve(text.size());
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    if (u == u'\\')
      out += u"\\\\"_s;
    else if (u == u'\n')
      out += u"\\n"_s;
    else if (u == u'\r')
      out += u"\\r"_s;
    else if (u == u'\t')
      out += u"\\t"_s;
    else if (u < 0x20 || (u >= 0x7f && u <= 0x9f) || u == 0x2028 || u == 0x2029 ||
             (u >= 0x202a && u <= 0x202e) || (u >= 0x2066 && u <= 0x2069))
      out += u"\\u%1"_s.arg(uint(u), 4, 16, QChar(u'0'));
    else
      out += c;
  }
  return out;
}

qint64 SteadyClockMs() {
  return qint64(std::chrono::duration_cast<std::chrono::milliseconds>(
                    std::chrono::steady_clock::now().time_since_epoch())
                    .count());
}

LocalIsr::LocalIsr(LocalIsrConfig config) : m_config(std::move(config)) {
  // Every line is escaped here, so no text of a request can end a line or fake another.
  auto sink = m_config.log ? m_config.log : [](const QString &) {};
  auto phone = m_config.phone ? m_config.phone : sink;
  m_config.log = [sink](const QString &line) { sink(escapeLogText(line)); };
  m_config.phone = [phone](const QString &line) { phone(escapeLogText(line)); };
  if (!m_config.baseAddress)
    m_config.baseAddress = [] { return u"http://127.0.0.1"_s; };
  if (!m_config.clockMs)
    m_config.clockMs = [] { return QDateTime::currentMSecsSinceEpoch(); };
  if (!m_config.steadyMs)
    m_config.steadyMs = SteadyClockMs;
  m_dummySalt = Secrets::randomBytes(16);
  m_dummyHash = Secrets::randomBytes(32);
  openStore();
  createSchema();
  if (!isSeeded()) {
    seed();
    m_seededNow = true;
  }
  upgradeRules();
}

void LocalIsr::openStore() {
  // The folder and the store are the owner's alone: they hold password hashes and tokens.
  // The folder is made 0700, or narrowed to it when it already holds a store; a folder
  // given for a first start is left as it is (it may be shared on purpose). The store's own
  // files are 0600 in any case.
  const QString dir = m_config.dataDir;
  const QString path = QDir(dir).filePath(u"localservice.sqlite"_s);
  const bool ours = !QFileInfo::exists(dir) || QFileInfo::exists(path);
  if (!QDir().mkpath(dir))
    kwRaise(u"无法创建数据目录 "_s + dir);
  if (ours)
    ::chmod(QFile::encodeName(dir).constData(), 0700);
  ownerOnlyFile(path);
  // SQLite gives its journal files the store's mode; older ones may be more open.
  for (const char *suffix : {"-wal", "-shm"})
    if (QFileInfo::exists(path + QLatin1String(suffix)))
      ::chmod(QFile::encodeName(path + QLatin1String(suffix)).constData(), 0600);
  m_db = std::make_unique<SqliteDb>(path);
  m_db->exec("PRAGMA journal_mode=WAL; PRAGMA foreign_keys=ON;");
}

QString LocalIsr::nowUtcText() const {
  return QDateTime::fromMSecsSinceEpoch(m_config.clockMs(), Qt::UTC).toString(Qt::ISODateWithMs);
}

LocalIsr::~LocalIsr() = default;

void LocalIsr::createSchema() {
  m_db->exec(R"sql(
    CREATE TABLE IF NOT EXISTS brands(name TEXT PRIMARY KEY, config TEXT NOT NULL);
    CREATE TABLE IF NOT EXISTS accounts(
      usercode TEXT PRIMARY KEY, brand TEXT NOT NULL, mp TEXT NOT NULL DEFAULT '',
      salt BLOB NOT NULL, hash BLOB NOT NULL, iterations INTEGER NOT NULL,
      profile TEXT NOT NULL);
    CREATE TABLE IF NOT EXISTS sessions(
      token_hash TEXT PRIMARY KEY, usercode TEXT NOT NULL, created TEXT NOT NULL);
    CREATE TABLE IF NOT EXISTS sms_codes(
      id INTEGER PRIMARY KEY, mp TEXT NOT NULL, purpose TEXT NOT NULL, code TEXT NOT NULL,
      created INTEGER NOT NULL, used INTEGER NOT NULL DEFAULT 0);
    CREATE TABLE IF NOT EXISTS tasks(
      usercode TEXT NOT NULL, storage TEXT NOT NULL, name TEXT NOT NULL,
      track_count INTEGER NOT NULL, stu_count INTEGER NOT NULL,
      created TEXT NOT NULL, last_post TEXT NOT NULL,
      executed INTEGER NOT NULL DEFAULT 0, living INTEGER NOT NULL DEFAULT 1,
      data BLOB, md5 TEXT NOT NULL DEFAULT '', file_time TEXT NOT NULL DEFAULT '',
      PRIMARY KEY(usercode, storage, name));
    CREATE TABLE IF NOT EXISTS usage_log(
      id INTEGER PRIMARY KEY, time TEXT NOT NULL, usercode TEXT NOT NULL, kind TEXT NOT NULL,
      detail TEXT NOT NULL);
    CREATE TABLE IF NOT EXISTS settings(key TEXT PRIMARY KEY, value BLOB NOT NULL);
  )sql");
  // Stores of earlier versions lack the count of wrong tries per code, the mark of a
  // password that must be changed and the mark of a session that may only change it.
  auto addColumn = [&](const char *table, const QString &column, const char *alter) {
    auto columns = m_db->prepare((QByteArray("PRAGMA table_info(") + table + ")").constData());
    while (columns.step())
      if (columns.text(1) == column)
        return;
    m_db->exec(alter);
  };
  addColumn("sms_codes", u"attempts"_s,
            "ALTER TABLE sms_codes ADD COLUMN attempts INTEGER NOT NULL DEFAULT 0");
  addColumn("accounts", u"must_change"_s,
            "ALTER TABLE accounts ADD COLUMN must_change INTEGER NOT NULL DEFAULT 0");
  addColumn("sessions", u"restricted"_s,
            "ALTER TABLE sessions ADD COLUMN restricted INTEGER NOT NULL DEFAULT 0");
  // A session that ended before its time (logout, password change, recovery) is marked,
  // not forgotten: its calls are told so instead of being taken for wrong passwords.
  addColumn("sessions", u"ended"_s,
            "ALTER TABLE sessions ADD COLUMN ended INTEGER NOT NULL DEFAULT 0");
  // Sessions are pruned by age and bounded per account, the log per account: through
  // indexes, so that neither reads the whole table.
  m_db->exec(R"sql(
    CREATE INDEX IF NOT EXISTS sessions_by_created ON sessions(created);
    CREATE INDEX IF NOT EXISTS sessions_by_user ON sessions(usercode);
    CREATE INDEX IF NOT EXISTS usage_log_by_user ON usage_log(usercode, id);
  )sql");
}

bool LocalIsr::isSeeded() {
  if (m_db->prepare("SELECT 1 FROM settings WHERE key = 'seeded'").step())
    return true;
  // A store of an earlier version, seeded in one transaction but without the mark.
  if (!m_db->prepare("SELECT 1 FROM brands LIMIT 1").step())
    return false;
  m_db->prepare("INSERT INTO settings(key, value) VALUES('seeded', ?1)")
      .bindBlob(1, nowUtcText().toUtf8())
      .run();
  return true;
}

void LocalIsr::seed() {
  m_db->transaction([&] {
    m_db->prepare("INSERT INTO brands(name, config) VALUES(?1, ?2)")
        .bind(1, SeedData::kBrand)
        .bind(2, QString::fromUtf8(
                     QJsonDocument(SeedData::startupConfig()).toJson(QJsonDocument::Compact)))
        .run();
    m_db->prepare("INSERT INTO accounts(usercode, brand, mp, salt, hash, iterations, profile) "
                  "VALUES(?1, ?2, ?3, x'', x'', 0, ?4)")
        .bind(1, SeedData::kDemoUserCode)
        .bind(2, SeedData::kBrand)
        .bind(3, SeedData::kDemoMobile)
        .bind(4, QString::fromUtf8(
                     QJsonDocument(SeedData::demoProfile()).toJson(QJsonDocument::Compact)))
        .run();
    setPassword(SeedData::kDemoUserCode,
                m_config.seedPassword.isEmpty() ? SeedData::kDemoPassword : m_config.seedPassword);
    putSetting("rules", QJsonDocument(SeedData::mappingRules()).toJson(QJsonDocument::Compact));
    putSetting("rules_version", QByteArray::number(SeedData::kRuleBookVersion));
    putSetting("readings",
               QJsonDocument(SeedData::polyphonicReadings()).toJson(QJsonDocument::Compact));
    putSetting("welcome", SeedData::welcomePage());
    // Recorded last: a start killed before this point leaves no mark, and the next start
    // seeds again (the transaction left nothing behind).
    putSetting("seeded", nowUtcText().toUtf8());
  });
}

std::optional<QByteArray> LocalIsr::setting(const char *key) {
  auto q = m_db->prepare("SELECT value FROM settings WHERE key = ?1");
  if (!q.bind(1, QLatin1String(key)).step())
    return std::nullopt;
  return q.blob(0);
}

void LocalIsr::putSetting(const char *key, const QByteArray &value) {
  if (qstrcmp(key, "welcome") == 0)
    m_welcomeDigest.clear();
  m_db->prepare("INSERT OR REPLACE INTO settings(key, value) VALUES(?1, ?2)")
      .bind(1, QLatin1String(key))
      .bindBlob(2, value)
      .run();
}

void LocalIsr::upgradeRules() {
  // The rule-book version the store seeded; a store without the record has the first book.
  const int version = setting("rules_version").value_or(QByteArray("1")).toInt();
  if (version >= SeedData::kRuleBookVersion)
    return;
  const std::optional<QByteArray> rules = setting("rules");
  if (!rules)
    return;
  const auto upgraded = SeedData::upgradedRules(QJsonDocument::fromJson(*rules).array(), version);
  m_db->transaction([&] {
    if (upgraded)
      putSetting("rules", QJsonDocument(*upgraded).toJson(QJsonDocument::Compact));
    putSetting("rules_version", QByteArray::number(SeedData::kRuleBookVersion));
  });
  m_config.log(upgraded ? u"mapping rules updated to version %1"_s.arg(SeedData::kRuleBookVersion)
                        : u"mapping rules changed by hand kept (version %1 not applied)"_s.arg(
                              SeedData::kRuleBookVersion));
}

void LocalIsr::setPassword(const QString &userCode, const QString &password, bool mustChange) {
  const QByteArray salt = Secrets::randomBytes(16);
  const QByteArray hash = Secrets::passwordHash(password, salt, Secrets::kPbkdf2Iterations);
  // must_change holds the time (wall clock, seconds) until which a recovered password logs
  // in; 0: none. (Stores of earlier versions wrote 1, long past: such a password no longer
  // logs in, and the owner recovers the account again.)
  m_db->prepare("UPDATE accounts SET salt = ?1, hash = ?2, iterations = ?3, must_change = ?5 "
                "WHERE usercode = ?4")
      .bindBlob(1, salt)
      .bindBlob(2, hash)
      .bind(3, Secrets::kPbkdf2Iterations)
      .bind(4, userCode)
      .bind(5, mustChange ? nowSecs() + kRecoveredPasswordSecs : 0)
      .run();
  m_verified.remove(userCode);
}

bool LocalIsr::mustChangePassword(const QString &userCode) {
  auto q = m_db->prepare("SELECT must_change FROM accounts WHERE usercode = ?1");
  return q.bind(1, userCode).step() && q.integer(0) != 0;
}

void LocalIsr::endSessions(const QString &userCode, const QString &keepTokenHash, int keepNewest) {
  // Ended, not forgotten: their calls are told the session is over (tokenState), until the
  // row would have been forgotten anyway.
  m_db->prepare("UPDATE sessions SET ended = 1 WHERE usercode = ?1 AND ended = 0 AND "
                "token_hash <> ?2 AND rowid NOT IN (SELECT rowid FROM sessions WHERE "
                "usercode = ?1 AND ended = 0 ORDER BY rowid DESC LIMIT ?3)")
      .bind(1, userCode)
      .bind(2, keepTokenHash)
      .bind(3, keepNewest)
      .run();
  // Their logins' verification tickets go with them.
  m_pendingVerification.removeIf([&](const auto &it) {
    if (it.value().userCode != userCode || it.value().sessionHash == keepTokenHash)
      return false;
    auto q = m_db->prepare("SELECT ended FROM sessions WHERE token_hash = ?1");
    return !q.bind(1, it.value().sessionHash).step() || q.integer(0) != 0;
  });
}

void LocalIsr::boundSessions(const QString &userCode) {
  // A few sessions long past their time leave the store at every login: the index finds
  // them, and a store that holds many costs no call more than this batch.
  m_db->prepare("DELETE FROM sessions WHERE rowid IN (SELECT rowid FROM sessions "
                "WHERE created < ?1 ORDER BY created LIMIT 64)")
      .bind(1, QDateTime::fromMSecsSinceEpoch(m_config.clockMs(), Qt::UTC)
                   .addSecs(-(kTokenLifetimeSecs + kStaleTokenMemorySecs))
                   .toString(Qt::ISODateWithMs))
      .run();
  endSessions(userCode, {}, kMaxSessionsPerAccount);
  // Ended sessions are remembered (the open program is told its session ended), within a
  // bound per account too.
  m_db->prepare("DELETE FROM sessions WHERE usercode = ?1 AND rowid < (SELECT rowid FROM "
                "sessions WHERE usercode = ?1 ORDER BY rowid DESC LIMIT 1 OFFSET ?2)")
      .bind(1, userCode)
      .bind(2, kMaxSessionRowsPerAccount - 1)
      .run();
}

LocalIsr::Token LocalIsr::tokenState(const QString &userCode, const QString &token) {
  // A stale token stays known (kStaleTokenMemorySecs), so that the open program of a user
  // who worked past its lifetime is told so and not taken for someone guessing.
  auto s = m_db->prepare("SELECT created, restricted, ended FROM sessions "
                         "WHERE token_hash = ?1 AND usercode = ?2");
  if (!s.bind(1, Secrets::sha256Hex(token)).bind(2, userCode).step())
    return Token::Unknown;
  const QDateTime created = QDateTime::fromString(s.text(0), Qt::ISODateWithMs);
  if (!created.isValid() || nowSecs() - created.toSecsSinceEpoch() >= kTokenLifetimeSecs)
    return Token::Stale;
  if (s.integer(2) != 0)
    return Token::Ended;
  return s.integer(1) != 0 ? Token::Restricted : Token::Valid;
}

void LocalIsr::raiseIfOver(Token state) {
  // Not a wrong password: the client logs in again. Nothing is counted.
  if (state == Token::Stale)
    throw SoapFaultError(kSessionExpiredFaultCode, kSessionExpiredText);
  if (state == Token::Ended)
    throw SoapFaultError(kSessionEndedFaultCode, kSessionEndedText);
}

bool LocalIsr::throttled(const Attempts &a) const {
  if (a.count < kFreeLoginFailures)
    return false;
  const int doublings = qMin(a.count - kFreeLoginFailures, 20);
  const qint64 wait = qMin(qint64(1) << doublings, kLoginMaxDelaySecs);
  return steadySecs() - a.lastSecs < wait;
}

bool LocalIsr::smsHeldBack(const Attempts &a) const {
  if (a.count == 0)
    return false;
  const qint64 wait = qMin(kSmsResendSecs << qMin(a.count - 1, 10), kSmsResendMaxSecs);
  return steadySecs() - a.lastSecs < wait;
}

void LocalIsr::forgetOldAttempts() {
  const qint64 now = steadySecs();
  auto old = [now](const auto &it) {
    return it.value().inFlight == 0 && now - it.value().lastSecs > kAttemptMemorySecs;
  };
  // Accounts: only what is a day old. Their number is that of the accounts, and a flood of
  // other names must not make room by forgetting their failures.
  if (m_logins.size() >= kMaxAttemptEntries)
    m_logins.removeIf(old);
  // Names without an account: the old ones, then those not held back, then all that are
  // not being checked. (Guessing the password of no account wins nothing.)
  const qsizetype maxUnknown = qMax(1, m_config.limits.maxUnknownNames);
  if (m_unknownLogins.size() >= maxUnknown)
    m_unknownLogins.removeIf(old);
  if (m_unknownLogins.size() >= maxUnknown)
    m_unknownLogins.removeIf(
        [this](const auto &it) { return it.value().inFlight == 0 && !throttled(it.value()); });
  if (m_unknownLogins.size() >= maxUnknown)
    m_unknownLogins.removeIf([](const auto &it) { return it.value().inFlight == 0; });
  if (m_smsSends.size() >= kMaxAttemptEntries) {
    m_smsSends.removeIf(old);
    // A flood of fresh numbers: keep the ones that are being held back.
    if (m_smsSends.size() >= kMaxAttemptEntries)
      m_smsSends.removeIf([this](const auto &it) { return !smsHeldBack(it.value()); });
  }
}

bool LocalIsr::callerHeldBack() {
  if (t_caller.isEmpty())
    return false;
  const auto it = m_callers.find(t_caller);
  if (it == m_callers.end())
    return false;
  const qint64 now = m_config.steadyMs();
  it->failures = callerDebt(*it, now);
  it->lastMs = now;
  return it->failures + 1 > m_config.limits.callerFreeFailures;
}

double LocalIsr::callerDebt(const CallerBudget &b, qint64 nowMs) const {
  // Time makes up for wrong passwords: one every callerRefillSecs.
  const double refillMs = double(qMax<qint64>(1, m_config.limits.callerRefillSecs)) * 1000;
  return qMax(0.0, b.failures - double(nowMs - b.lastMs) / refillMs);
}

void LocalIsr::callerFailed() {
  if (t_caller.isEmpty())
    return;
  const qint64 now = m_config.steadyMs();
  if (!m_callers.contains(t_caller) && m_callers.size() >= kMaxAttemptEntries) {
    // Callers whose failures time has made up for.
    m_callers.removeIf([&](const auto &it) { return callerDebt(it.value(), now) <= 0; });
    // Then the table starts afresh: the bound per account still holds.
    if (m_callers.size() >= kMaxAttemptEntries)
      m_callers.clear();
  }
  CallerBudget &b = m_callers[t_caller];
  if (b.lastMs == 0)
    b.lastMs = now;
  b.failures += 1;
}

void LocalIsr::setCaller(const QString &address) {
  t_caller = address;
}

LocalIsr::Auth LocalIsr::checkPassword(Lock &lock, const QString &userCode, const QString &pw,
                                       bool acceptToken) {
  if (userCode.isEmpty() || pw.isEmpty())
    return Auth::Refused;
  if (acceptToken) {
    const Token state = tokenState(userCode, pw);
    switch (state) {
    case Token::Valid:
      return Auth::Ok;
    case Token::Restricted:
      return Auth::MustChange;
    case Token::Stale:
    case Token::Ended:
      raiseIfOver(state);
      break;
    case Token::Unknown:
      break;
    }
  }
  return checkKnownPassword(lock, userCode, pw);
}

LocalIsr::Auth LocalIsr::checkKnownPassword(Lock &lock, const QString &userCode,
                                            const QString &pw) {
  auto a =
      m_db->prepare("SELECT salt, hash, iterations, must_change FROM accounts WHERE usercode = ?1");
  const bool known = a.bind(1, userCode).step();
  QHash<QString, Attempts> &table = known ? m_logins : m_unknownLogins;
  // Only wrong passwords count, so a try is counted once it is checked. Tries of one name
  // that run side by side could then all pass the limit: once those being checked could
  // use up the free tries, a further one waits for them.
  for (;;) {
    Attempts &tries = table[userCode];
    if (tries.inFlight == 0 && steadySecs() - tries.lastSecs > kAttemptMemorySecs)
      tries = {};
    if (tries.inFlight == 0 || tries.count + tries.inFlight < kFreeLoginFailures)
      break;
    m_loginChecked.wait(lock);
  }
  // Before the cache of checked passwords too: a held-back caller learns nothing, not even
  // that a guess is right.
  if (throttled(table[userCode]) || callerHeldBack())
    return Auth::Throttled;
  // The right password of a recovered account only lets it set a new one, and only for a
  // day (the mark changes with the password only, so the salt check below covers it too).
  const qint64 mustChangeUntil = known ? a.integer(3) : 0;
  const Auth right = mustChangeUntil == 0          ? Auth::Ok
                     : nowSecs() < mustChangeUntil ? Auth::MustChange
                                                   : Auth::Expired;
  const QString pwHash = Secrets::sha256Hex(pw);
  if (known && m_verified.value(userCode).contains(pwHash)) {
    if (table[userCode].inFlight == 0)
      table.remove(userCode);
    else
      table[userCode].count = 0;
    return right;
  }

  QByteArray salt = m_dummySalt, hash = m_dummyHash;
  int iterations = Secrets::kPbkdf2Iterations;
  if (known) {
    salt = a.blob(0);
    hash = a.blob(1);
    iterations = int(a.integer(2));
  }
  ++table[userCode].inFlight;
  // An unknown account is hashed as long as a known one, against a random hash, so the
  // answer's time does not tell whether the account exists. The hashing runs unlocked.
  lock.unlock();
  const QByteArray computed = Secrets::passwordHash(pw, salt, iterations);
  lock.lock();
  bool ok = known && Secrets::sameBytes(computed, hash);
  if (ok) {
    // The password may have changed while the lock was let go.
    auto again = m_db->prepare("SELECT salt FROM accounts WHERE usercode = ?1");
    ok = again.bind(1, userCode).step() && again.blob(0) == salt;
  }
  // (An entry being checked is never pruned.)
  Attempts &tries = table[userCode];
  --tries.inFlight;
  if (ok) {
    m_verified[userCode].insert(pwHash);
    tries.count = 0;
  } else {
    ++tries.count;
    tries.lastSecs = steadySecs();
    callerFailed();
  }
  if (tries.count == 0 && tries.inFlight == 0)
    table.remove(userCode);
  forgetOldAttempts();
  m_loginChecked.notify_all();
  return ok ? right : Auth::Refused;
}

bool LocalIsr::authenticate(Lock &lock, const QString &userCode, const QString &pw) {
  return checkPassword(lock, userCode, pw, true) == Auth::Ok;
}

void LocalIsr::requireAuth(Lock &lock, const QString &userCode, const QString &pw,
                           bool mayBeMustChange) {
  const Auth auth = checkPassword(lock, userCode, pw, true);
  if (auth == Auth::Expired)
    throw SoapFaultError(u"SOAP-ENV:Client"_s, kRecoveredPasswordExpiredText);
  if (auth == Auth::MustChange && !mayBeMustChange)
    throw SoapFaultError(u"SOAP-ENV:Client"_s, kMustChangePasswordText);
  if (auth != Auth::Ok && auth != Auth::MustChange)
    throw SoapFaultError(u"SOAP-ENV:Client"_s, u"身份验证失败"_s);
}

QString LocalIsr::issueToken(const QString &userCode, bool restricted) {
  const QString token = Secrets::newToken();
  m_db->prepare(
          "INSERT INTO sessions(token_hash, usercode, created, restricted) VALUES(?1, ?2, ?3, ?4)")
      .bind(1, Secrets::sha256Hex(token))
      .bind(2, userCode)
      .bind(3, nowUtcText())
      .bind(4, restricted ? 1 : 0)
      .run();
  boundSessions(userCode);
  return token;
}

bool LocalIsr::takeSmsCode(const QString &mp, const QString &purpose, const QString &code) {
  // Only the number's last code for the purpose counts. The code test of the dialogs passes
  // any text with six digits in a row; the service wants exactly the six digits it sent. A
  // wrong try counts against the code, which is spent after kSmsMaxWrongAttempts of them.
  auto q = m_db->prepare("SELECT id, code, attempts, used, created FROM sms_codes "
                         "WHERE mp = ?1 AND purpose = ?2 ORDER BY id DESC LIMIT 1");
  if (!q.bind(1, mp).bind(2, purpose).step())
    return false;
  const qint64 id = q.integer(0);
  // (A code from the future was sent before the clock was set back: it counts as old.)
  const qint64 age = nowSecs() - q.integer(4);
  if (q.integer(3) != 0 || age < 0 || age >= kSmsValiditySecs)
    return false;
  if (Secrets::sameBytes(q.text(1).toUtf8(), code.trimmed().toUtf8())) {
    m_db->prepare("UPDATE sms_codes SET used = 1 WHERE id = ?1").bind(1, id).run();
    return true;
  }
  const qint64 wrong = q.integer(2) + 1;
  m_db->prepare("UPDATE sms_codes SET attempts = ?1, used = ?2 WHERE id = ?3")
      .bind(1, wrong)
      .bind(2, wrong >= kSmsMaxWrongAttempts ? 1 : 0)
      .bind(3, id)
      .run();
  return false;
}

QString LocalIsr::accountBrand(const QString &userCode) {
  auto q = m_db->prepare("SELECT brand FROM accounts WHERE usercode = ?1");
  return q.bind(1, userCode).step() ? q.text(0) : QString();
}

QString LocalIsr::accountByMobile(const QString &brand, const QString &mp) {
  auto q = m_db->prepare("SELECT usercode FROM accounts WHERE brand = ?1 AND mp = ?2 "
                         "ORDER BY usercode LIMIT 1");
  return q.bind(1, brand).bind(2, mp).step() ? q.text(0) : QString();
}

QJsonObject LocalIsr::profile(const QString &userCode) {
  auto q = m_db->prepare("SELECT profile FROM accounts WHERE usercode = ?1");
  if (!q.bind(1, userCode).step())
    return {};
  return QJsonDocument::fromJson(q.text(0).toUtf8()).object();
}

QByteArray LocalIsr::loginReply(const QString &userCode, const QString &token,
                                const QJsonObject &extra) {
  QJsonObject user = profile(userCode);
  for (auto it = extra.begin(); it != extra.end(); ++it)
    user.insert(it.key(), it.value());
  user.insert(u"UserCode"_s, userCode);
  user.insert(u"PW"_s, token);
  auto array = [&](const char *key) {
    return QJsonDocument::fromJson(setting(key).value_or(QByteArray())).array();
  };
  const QJsonObject reply{{u"多音字常用音"_s, array("readings")},
                          {u"FNMRuleBook202507"_s, array("rules")},
                          {u"ClientUser"_s, user}};
  return JsonToAttachment(reply);
}

bool LocalIsr::updateProfile(Lock &lock, const QString &userCode, const QString &pw,
                             const std::function<void(QJsonObject &)> &change) {
  if (!authenticate(lock, userCode, pw))
    return false;
  QJsonObject p = profile(userCode);
  change(p);
  m_db->prepare("UPDATE accounts SET profile = ?1 WHERE usercode = ?2")
      .bind(1, QString::fromUtf8(QJsonDocument(p).toJson(QJsonDocument::Compact)))
      .bind(2, userCode)
      .run();
  return true;
}

void LocalIsr::writeLog(const QString &userCode, const QString &kind, const QString &detail) {
  m_db->prepare("INSERT INTO usage_log(time, usercode, kind, detail) VALUES(?1, ?2, ?3, ?4)")
      .bind(1, nowUtcText())
      .bind(2, userCode)
      .bind(3, kind)
      .bind(4, detail)
      .run();
  const qint64 id = m_db->lastInsertRowId();
  // Every so many entries, the account's entries beyond its bound go, oldest first and a
  // batch at a time (through the index of the account's entries).
  if (id % 64 != 0)
    return;
  m_db->prepare("DELETE FROM usage_log WHERE id IN (SELECT id FROM usage_log WHERE usercode = ?1 "
                "AND id < (SELECT id FROM usage_log WHERE usercode = ?1 ORDER BY id DESC "
                "LIMIT 1 OFFSET ?2) ORDER BY id LIMIT 1024)")
      .bind(1, userCode)
      .bind(2, kMaxLogRowsPerAccount - 1)
      .run();
}

QStringList LocalIsr::usageLog(const QString &kind) {
  Lock lock(m_mutex);
  auto q = m_db->prepare("SELECT detail FROM usage_log WHERE kind = ?1 ORDER BY id");
  q.bind(1, kind);
  QStringList out;
  while (q.step())
    out.append(q.text(0));
  return out;
}

bool LocalIsr::refused(const QString &operation) {
  if (!m_refusals.remove(operation))
    return false;
  m_config.log(u"%1: refused (fault injection)"_s.arg(operation));
  return true;
}

void LocalIsr::refuseOnce(const QString &operation) {
  Lock lock(m_mutex);
  m_refusals.insert(operation);
}

void LocalIsr::setProfileValue(const QString &userCode, const QString &key,
                               const QJsonValue &value) {
  Lock lock(m_mutex);
  QJsonObject p = profile(userCode);
  p.insert(key, value);
  m_db->prepare("UPDATE accounts SET profile = ?1 WHERE usercode = ?2")
      .bind(1, QString::fromUtf8(QJsonDocument(p).toJson(QJsonDocument::Compact)))
      .bind(2, userCode)
      .run();
}

void LocalIsr::setClientUpdate(const QString &version, const QByteArray &program,
                               const QByteArray &signature) {
  Lock lock(m_mutex);
  m_updateVersion = version;
  m_updateProgram = program;
  m_updateSignature = signature;
}

bool LocalIsr::clientUpdate(QByteArray &program, QByteArray &signature) {
  Lock lock(m_mutex);
  if (m_updateVersion.isEmpty())
    return false;
  program = m_updateProgram;
  signature = m_updateSignature;
  return true;
}

QString LocalIsr::lastSmsCode(const QString &mp) {
  Lock lock(m_mutex);
  auto q = m_db->prepare("SELECT code FROM sms_codes WHERE mp = ?1 ORDER BY id DESC LIMIT 1");
  return q.bind(1, mp).step() ? q.text(0) : QString();
}

QByteArray LocalIsr::welcomePage() {
  Lock lock(m_mutex);
  return setting("welcome").value_or(QByteArray());
}

// ---- operations ---------------------------------------------------------------------------

bool LocalIsr::TrySendDuanxin_VerificationCode(const QString &BrandNameCH, const QString &MP,
                                               const QString &forwhat, const QString &note) {
  Lock lock(m_mutex);
  Q_UNUSED(note);
  if (refused(u"TrySendDuanxin_VerificationCode"_s))
    return false;
  if (!isMobile(MP) || BrandNameCH.isEmpty())
    return false;
  // One code a minute per number, the wait doubling with every further code.
  const qint64 now = steadySecs();
  Attempts &sends = m_smsSends[MP];
  if (now - sends.lastSecs > kAttemptMemorySecs)
    sends = {};
  if (smsHeldBack(sends)) {
    m_config.log(u"SMS to %1 (%2): refused, asked again too soon"_s.arg(MP, forwhat));
    return false;
  }
  // All numbers together: a flood of numbers is bounded too.
  while (!m_recentSmsSecs.isEmpty() && now - m_recentSmsSecs.first() >= 60)
    m_recentSmsSecs.removeFirst();
  if (m_recentSmsSecs.size() >= m_config.limits.smsPerMinute) {
    m_config.log(u"SMS to %1 (%2): refused, too many codes this minute"_s.arg(MP, forwhat));
    return false;
  }
  m_recentSmsSecs.append(now);
  ++sends.count;
  sends.lastSecs = now;
  forgetOldAttempts();
  // Codes past their lifetime are of no use: they leave the store.
  const qint64 wallNow = nowSecs();
  m_db->prepare("DELETE FROM sms_codes WHERE created <= ?1 OR created > ?2")
      .bind(1, wallNow - kSmsValiditySecs)
      .bind(2, wallNow)
      .run();
  const QString code = Secrets::newSmsCode();
  m_db->prepare("INSERT INTO sms_codes(mp, purpose, code, created) VALUES(?1, ?2, ?3, ?4)")
      .bind(1, MP)
      .bind(2, forwhat)
      .bind(3, code)
      .bind(4, wallNow)
      .run();
  // A development service: the code goes to the log instead of a phone.
  m_config.phone(u"SMS to %1 (%2): %3"_s.arg(MP, forwhat, code));
  return true;
}

bool LocalIsr::RetrieveUCPW(const QString &BrandRestricted, const QString &MP,
                            const QString &vcUserInputed, QString &aUserCode,
                            qint32 &aQueryRetKind) {
  Lock lock(m_mutex);
  if (refused(u"RetrieveUCPW"_s)) {
    aQueryRetKind = 1;
    return false;
  }
  // The code is spent, the password set, the account's sessions ended and the change
  // recorded in one transaction: a crash at any point leaves the account as it was (the code
  // still good) or recovered, never without a password anyone was sent.
  QString user;
  const QString password = Secrets::newPassword();
  m_db->transaction([&] {
    if (!takeSmsCode(MP, u"账密找回"_s, vcUserInputed)) {
      aQueryRetKind = 0;
      return;
    }
    user = accountByMobile(BrandRestricted, MP);
    if (user.isEmpty()) {
      aQueryRetKind = 1;
      return;
    }
    // A password of its own, sent to the proved number like a code, to be changed at the
    // next login with it.
    setPassword(user, password, true);
    endSessions(user);
    writeLog(user, u"password"_s, u"账密找回"_s);
  });
  if (user.isEmpty())
    return false;
  // The owner has proved the number: earlier wrong passwords no longer hold the account.
  if (const auto it = m_logins.find(user); it != m_logins.end())
    it->count = 0;
  m_config.phone(u"SMS to %1 (账密找回): 新密码 %2"_s.arg(MP, password));
  m_config.log(u"RetrieveUCPW: password of %1 reset"_s.arg(user));
  aUserCode = user;
  return true;
}

bool LocalIsr::SubmitMP(const QString &enct) {
  Lock lock(m_mutex);
  if (refused(u"SubmitMP"_s))
    return false;
  if (m_config.forcedVerificationKey.isEmpty())
    return false;
  QJsonObject payload;
  try {
    payload = QJsonDocument::fromJson(DecryptTextHex(enct, m_config.forcedVerificationKey).toUtf8())
                  .object();
  } catch (const KwError &) {
    return false;
  }
  const QString brand = payload.value(u"BrandRestricted"_s).toString();
  const QString user = payload.value(u"UserCode"_s).toString();
  const QString mp = payload.value(u"MP"_s).toString();
  if (user.isEmpty() || accountBrand(user) != brand || !isMobile(mp))
    return false;
  // A recovered password has to give way to a new one first, whichever way its session
  // came.
  if (mustChangePassword(user)) {
    m_config.log(u"SubmitMP: refused for %1, a new password must be set first"_s.arg(user));
    return false;
  }
  // Only with the ticket of the password login that asked for the verification a moment
  // ago: the key is in every installation, so key and user code alone bind nothing.
  const QString ticket = payload.value(kPayloadTicketKey).toString();
  const QString ticketHash = ticket.isEmpty() ? QString() : Secrets::sha256Hex(ticket);
  const auto pending = m_pendingVerification.constFind(ticketHash);
  // The login's session must still live: its logout, a password change or a recovery ended
  // the ticket with it.
  auto session = m_db->prepare("SELECT 1 FROM sessions WHERE token_hash = ?1 AND ended = 0");
  if (ticket.isEmpty() || pending == m_pendingVerification.cend() || pending->userCode != user ||
      steadySecs() - pending->secs > kPendingVerificationSecs ||
      !session.bind(1, pending->sessionHash).step()) {
    m_config.log(u"SubmitMP: refused for %1, no ticket of a password login"_s.arg(user));
    return false;
  }
  if (!takeSmsCode(mp, u"SubmitMP"_s, payload.value(u"vcUserInputed"_s).toString()))
    return false;
  // One binding per login.
  m_pendingVerification.remove(ticketHash);
  m_db->prepare("UPDATE accounts SET mp = ?1 WHERE usercode = ?2").bind(1, mp).bind(2, user).run();
  m_config.log(u"SubmitMP: %1 verified %2"_s.arg(user, maskMobile(mp)));
  return true;
}

bool LocalIsr::TryQueryFirst(const QString &BrandNameCH, QByteArray &attachment) {
  Lock lock(m_mutex);
  attachment.clear();
  if (refused(u"TryQueryFirst"_s))
    return false;
  auto q = m_db->prepare("SELECT config FROM brands WHERE name = ?1");
  if (!q.bind(1, BrandNameCH).step())
    return false;
  const QString base = m_config.baseAddress();
  QString text = q.text(0);
  text.replace(u"{base}"_s, base);
  QJsonObject config = QJsonDocument::fromJson(text.toUtf8()).object();
  // The page's digest is made once per page, not at every start of every client.
  if (m_welcomeDigest.isEmpty())
    m_welcomeDigest = QString::fromLatin1(
        QCryptographicHash::hash(welcomePage(), QCryptographicHash::Md5).toHex().toUpper());
  const QString &digest = m_welcomeDigest;
  if (!m_updateVersion.isEmpty())
    config.insert(u"ClientExeLegalVersion"_s, m_updateVersion);
  for (const char *prefix : {"Pelsa", "Zelkor"}) {
    config.insert(QLatin1String(prefix) + u"ClientWelcomeLegalVersion"_s, digest);
    config.insert(QLatin1String(prefix) + u"ClientWelcomeDownloadURL"_s, base + u"/welcome.mht"_s);
  }
  attachment = JsonToAttachment(config);
  return true;
}

QByteArray LocalIsr::Login(const QString &BrandRestricted, const QString &UserCodeOrMP,
                           const QString &PW, const QString &s1, const QString &s2,
                           QString &notice) {
  Lock lock(m_mutex);
  Q_UNUSED(s1);
  Q_UNUSED(s2);
  if (refused(u"Login"_s)) {
    notice = u"服务暂不可用，请稍后重试！"_s;
    return {};
  }
  QString user = UserCodeOrMP;
  if (isMobile(UserCodeOrMP) && accountBrand(UserCodeOrMP).isEmpty())
    user = accountByMobile(BrandRestricted, UserCodeOrMP);
  // A number without an account is checked like an unknown user code (same time, same
  // answer). A login takes the password only: a token must not renew itself.
  if (user.isEmpty())
    user = UserCodeOrMP;
  const Auth auth = checkPassword(lock, user, PW, false);
  if (auth == Auth::Throttled) {
    notice = u"登录尝试过于频繁，请稍后再试！"_s;
    m_config.log(u"Login held back for %1"_s.arg(UserCodeOrMP));
    return {};
  }
  if (auth == Auth::Expired) {
    notice = kRecoveredPasswordExpiredText;
    m_config.log(u"Login refused for %1: recovered password expired"_s.arg(UserCodeOrMP));
    return {};
  }
  if (auth != Auth::Ok && auth != Auth::MustChange) {
    notice = u"帐号或密码错误！"_s;
    m_config.log(u"Login refused for %1: wrong user or password"_s.arg(UserCodeOrMP));
    return {};
  }
  if (accountBrand(user) != BrandRestricted) {
    notice = u"该帐号不属于本软件品牌！"_s;
    m_config.log(u"Login refused for %1: account of another brand"_s.arg(UserCodeOrMP));
    return {};
  }
  notice.clear();
  // A recovered password: this login's session can only set a new one.
  const bool mustChange = auth == Auth::MustChange;
  const QString token = issueToken(user, mustChange);
  QJsonObject extra;
  if (profile(user).value(u"ForceSubmitMP"_s).toBool()) {
    const qint64 now = steadySecs();
    m_pendingVerification.removeIf(
        [now](const auto &it) { return now - it.value().secs > kPendingVerificationSecs; });
    const QString ticket = Secrets::newToken();
    m_pendingVerification.insert(Secrets::sha256Hex(ticket),
                                 {user, Secrets::sha256Hex(token), now});
    extra.insert(kSubmitMPTicketKey, ticket);
  }
  if (mustChange)
    extra.insert(kMustChangePasswordKey, true);
  writeLog(user, u"login"_s, u"帐号登录"_s);
  m_config.log(u"Login: %1"_s.arg(user));
  return loginReply(user, token, extra);
}

bool LocalIsr::Login2023手机(const QString &BrandRestricted, const QString &bs, const QString &MP,
                             const QString &vcUserInputed, const QString &s1, const QString &s2,
                             qint32 &aQueryRetKind, qint32 &aBandVerifyRet,
                             QByteArray &attachment) {
  Lock lock(m_mutex);
  Q_UNUSED(bs);
  Q_UNUSED(s1);
  Q_UNUSED(s2);
  attachment.clear();
  aBandVerifyRet = 0;
  if (refused(u"Login2023手机"_s)) {
    aQueryRetKind = 1;
    return false;
  }
  if (!takeSmsCode(MP, u"手机直登"_s, vcUserInputed)) {
    aQueryRetKind = 0;
    return false;
  }
  const QString user = accountByMobile(BrandRestricted, MP);
  if (user.isEmpty()) {
    aQueryRetKind = 4; // no account behind this number: the account login may help
    return false;
  }
  aQueryRetKind = -1;
  // After a recovery the number proves the owner as the recovery did, and the session is
  // held to the same change as that of the recovered password.
  const bool mustChange = mustChangePassword(user);
  QJsonObject extra;
  if (mustChange)
    extra.insert(kMustChangePasswordKey, true);
  writeLog(user, u"login"_s, u"手机登录"_s);
  m_config.log(u"Login2023手机: %1"_s.arg(user));
  attachment = loginReply(user, issueToken(user, mustChange), extra);
  return true;
}

void LocalIsr::Logout(const QString &UserCode, const QString &PW) {
  Lock lock(m_mutex);
  if (refused(u"Logout"_s))
    refuse(u"服务拒绝"_s);
  requireAuth(lock, UserCode, PW, true);
  // The session ends (with its verification ticket); its token stays known as ended.
  m_db->prepare("UPDATE sessions SET ended = 1 WHERE token_hash = ?1 AND usercode = ?2")
      .bind(1, Secrets::sha256Hex(PW))
      .bind(2, UserCode)
      .run();
  m_pendingVerification.removeIf(
      [hash = Secrets::sha256Hex(PW)](const auto &it) { return it.value().sessionHash == hash; });
  m_verified.remove(UserCode);
  writeLog(UserCode, u"logout"_s, QString());
}

void LocalIsr::ChangePassword(const QString &UserCode, const QString &PW1, const QString &PW2) {
  Lock lock(m_mutex);
  if (refused(u"ChangePassword"_s))
    refuse(u"服务拒绝"_s);
  // PW1 is the current password or the session's token (the dialog asks no old password).
  requireAuth(lock, UserCode, PW1, true);
  if (PW2.isEmpty() || PW2.size() > 128)
    throw SoapFaultError(u"SOAP-ENV:Client"_s, u"新密码无效"_s);
  // A recovered password gives way to another text only (with a token, the text is checked
  // against the stored hash, unlocked like every hashing).
  if (mustChangePassword(UserCode) && (PW2 == PW1 || isCurrentPassword(lock, UserCode, PW2)))
    throw SoapFaultError(u"SOAP-ENV:Client"_s, kSamePasswordText);
  // The new password, the end of every other session of the account and the record of the
  // change in one transaction: a crash leaves the old password with its sessions, or the new
  // one without them. The session that made the change goes on, now without restriction.
  const QString keep = Secrets::sha256Hex(PW1);
  m_db->transaction([&] {
    setPassword(UserCode, PW2);
    endSessions(UserCode, keep);
    m_db->prepare("UPDATE sessions SET restricted = 0 WHERE token_hash = ?1").bind(1, keep).run();
    writeLog(UserCode, u"password"_s, u"修改密码"_s);
  });
  m_config.log(u"ChangePassword: %1"_s.arg(UserCode));
}

bool LocalIsr::isCurrentPassword(Lock &lock, const QString &userCode, const QString &pw) {
  auto a = m_db->prepare("SELECT salt, hash, iterations FROM accounts WHERE usercode = ?1");
  if (!a.bind(1, userCode).step())
    return false;
  const QByteArray salt = a.blob(0), hash = a.blob(1);
  const int iterations = int(a.integer(2));
  lock.unlock();
  const QByteArray computed = Secrets::passwordHash(pw, salt, iterations);
  lock.lock();
  return Secrets::sameBytes(computed, hash);
}

void LocalIsr::WriteUserLog(const QString &UserCode, const QString &PW, const QString &Operation,
                            const QString &Note) {
  Lock lock(m_mutex);
  if (refused(u"WriteUserLog"_s))
    refuse(u"服务拒绝"_s);
  requireAuth(lock, UserCode, PW);
  if (Operation.size() + Note.size() > kMaxLogNoteChars)
    throw SoapFaultError(u"SOAP-ENV:Client"_s, u"内容过长"_s);
  writeLog(UserCode, u"usage"_s, Operation + u"\t"_s + Note);
}

void LocalIsr::LeaveWord(const QString &UserCode, const QString &PW, const QString &Text) {
  Lock lock(m_mutex);
  if (refused(u"LeaveWord"_s))
    refuse(u"服务拒绝"_s);
  requireAuth(lock, UserCode, PW);
  if (Text.size() > kMaxMessageChars)
    throw SoapFaultError(u"SOAP-ENV:Client"_s, u"留言过长"_s);
  writeLog(UserCode, u"message"_s, Text);
}

void LocalIsr::ReportExecSuccess(const QString &UserCode, const QString &PW,
                                 const QString &InstName, QChar Inst存储位置, qint32 TrackCount,
                                 qint32 Amount, double 预置占比, double M全科均差, qint16 M列数,
                                 qint16 K大列总数, qint16 K小项总数, qint16 K大列忽略数,
                                 qint16 K小项忽略数, qint16 N疑似分值备注列数) {
  Lock lock(m_mutex);
  if (refused(u"ReportExecSuccess"_s))
    refuse(u"服务拒绝"_s);
  requireAuth(lock, UserCode, PW);
  auto number = [](double v) {
    return std::isfinite(v) ? QJsonValue(v) : QJsonValue(QString::number(v));
  };
  const QJsonObject detail{{u"InstName"_s, InstName},
                           {u"Inst存储位置"_s, QString(Inst存储位置)},
                           {u"TrackCount"_s, TrackCount},
                           {u"Amount"_s, Amount},
                           {u"预置占比"_s, number(预置占比)},
                           {u"M全科均差"_s, number(M全科均差)},
                           {u"M列数"_s, M列数},
                           {u"K大列总数"_s, K大列总数},
                           {u"K小项总数"_s, K小项总数},
                           {u"K大列忽略数"_s, K大列忽略数},
                           {u"K小项忽略数"_s, K小项忽略数},
                           {u"N疑似分值备注列数"_s, N疑似分值备注列数}};
  writeLog(UserCode, u"run-success"_s,
           QString::fromUtf8(QJsonDocument(detail).toJson(QJsonDocument::Compact)));
  m_db->prepare("UPDATE tasks SET executed = executed + 1 WHERE usercode = ?1 AND storage = ?2 "
                "AND name = ?3")
      .bind(1, UserCode)
      .bind(2, QString(Inst存储位置))
      .bind(3, InstName)
      .run();
}

void LocalIsr::ReportExecFailure(const QString &UserCode, const QString &PW,
                                 const QString &InstName, QChar Inst存储位置) {
  Lock lock(m_mutex);
  if (refused(u"ReportExecFailure"_s))
    refuse(u"服务拒绝"_s);
  requireAuth(lock, UserCode, PW);
  writeLog(UserCode, u"run-failure"_s, InstName + u"\t"_s + Inst存储位置);
}

QList<TInstInfo> LocalIsr::QueryInstInfos(const QString &UserCode, const QString &PW,
                                          QChar StockPosition, qint32 DaysDiffToday) {
  Lock lock(m_mutex);
  if (refused(u"QueryInstInfos"_s))
    refuse(u"服务拒绝"_s);
  requireAuth(lock, UserCode, PW);
  const QString since = QDateTime::fromMSecsSinceEpoch(m_config.clockMs(), Qt::UTC)
                            .addDays(-qint64(qMax(0, DaysDiffToday)))
                            .toString(Qt::ISODateWithMs);
  auto q = m_db->prepare("SELECT name, created, last_post, executed, living FROM tasks "
                         "WHERE usercode = ?1 AND storage = ?2 AND last_post >= ?3 "
                         "ORDER BY last_post DESC, name");
  q.bind(1, UserCode).bind(2, QString(StockPosition)).bind(3, since);
  QList<TInstInfo> out;
  while (q.step())
    out.append({q.text(0), fromUtcText(q.text(1)), fromUtcText(q.text(2)), qint32(q.integer(3)),
                q.integer(4) != 0});
  return out;
}

QStringList LocalIsr::QueryInstNamesLike(const QString &UserCode, const QString &PW,
                                         QChar StockPosition, const QString &InstNameNative) {
  Lock lock(m_mutex);
  if (refused(u"QueryInstNamesLike"_s))
    refuse(u"服务拒绝"_s);
  requireAuth(lock, UserCode, PW);
  // The wanted name itself and the numbered names "name(n)" made from it (A-Z folded).
  const QString wanted = foldAZ(InstNameNative);
  auto q =
      m_db->prepare("SELECT name FROM tasks WHERE usercode = ?1 AND storage = ?2 ORDER BY name");
  q.bind(1, UserCode).bind(2, QString(StockPosition));
  QStringList out;
  while (q.step()) {
    const QString name = q.text(0);
    const QString folded = foldAZ(name);
    if (folded == wanted || folded.startsWith(wanted + u"("_s))
      out.append(name);
  }
  return out;
}

bool LocalIsr::registerTask(const QString &userCode, QChar storage, const QString &name,
                            qint32 tracks, qint32 students, const QByteArray &data,
                            const QString &md5, QString &fileTime) {
  if (!validStorage(storage) || !validTaskName(name) || tracks < 1 || tracks > 127 ||
      students < 0 || students > 32767)
    return false;
  auto exists = m_db->prepare("SELECT track_count, stu_count, data, md5, file_time FROM tasks "
                              "WHERE usercode = ?1 AND storage = ?2 AND name = ?3");
  if (exists.bind(1, userCode).bind(2, QString(storage)).bind(3, name).step()) {
    // The same task again is a request repeated after its reply was lost: it succeeds once
    // more. Another task under a taken name is refused.
    const bool same = exists.integer(0) == tracks && exists.integer(1) == students &&
                      exists.blob(2) == data && exists.text(3) == md5.toUpper();
    if (same) {
      fileTime = exists.text(4);
      m_config.log(u"new task %1 of %2 again: taken as the stored one"_s.arg(name, userCode));
    }
    return same;
  }
  const QString now = nowUtcText();
  m_db->prepare("INSERT INTO tasks(usercode, storage, name, track_count, stu_count, created, "
                "last_post, data, md5, file_time) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?6, ?7, ?8, ?9)")
      .bind(1, userCode)
      .bind(2, QString(storage))
      .bind(3, name)
      .bind(4, tracks)
      .bind(5, students)
      .bind(6, now)
      .bindBlob(7, data)
      .bind(8, md5.toUpper())
      .bind(9, fileTime)
      .run();
  writeLog(userCode, u"new-task"_s, QString(storage) + u"\t"_s + name);
  return true;
}

bool LocalIsr::isTaskDocument(const QByteArray &attachment) {
  std::lock_guard lock(m_documentMutex);
  try {
    return AttachmentToJson(attachment).isObject();
  } catch (const KwError &) {
    return false;
  }
}

void LocalIsr::setStatementHook(std::function<void(const char *)> hook) {
  Lock lock(m_mutex);
  m_db->setStatementHook(std::move(hook));
}

bool LocalIsr::checkCredentials(const QString &userCode, const QString &pw) {
  Lock lock(m_mutex);
  return authenticate(lock, userCode, pw);
}

bool LocalIsr::NewInstSvr(const QString &UserCode, const QString &PW, const QString &InstName,
                          qint32 TrackCount, qint32 StuCount, const QByteArray &Attachment) {
  {
    Lock lock(m_mutex);
    if (refused(u"NewInstSvr"_s) || !authenticate(lock, UserCode, PW))
      return false;
  }
  if (!isTaskDocument(Attachment))
    return false;
  Lock lock(m_mutex);
  QString fileTime;
  return authenticate(lock, UserCode, PW) &&
         registerTask(UserCode, QChar(u'网'), InstName, TrackCount, StuCount, Attachment, {},
                      fileTime);
}

bool LocalIsr::NewInstLocal(const QString &UserCode, const QString &PW, const QString &InstName,
                            const QString &FileHashMd5, qint32 TrackCount, qint32 StuCount,
                            QString &aDatetime) {
  Lock lock(m_mutex);
  if (refused(u"NewInstLocal"_s) || !authenticate(lock, UserCode, PW) || !isMd5Hex(FileHashMd5))
    return false;
  QString time = fileTimeAt(m_config.clockMs());
  if (!registerTask(UserCode, QChar(u'地'), InstName, TrackCount, StuCount, {}, FileHashMd5, time))
    return false;
  aDatetime = time;
  return true;
}

bool LocalIsr::NewInstNoStock(const QString &UserCode, const QString &PW, const QString &InstName,
                              qint32 TrackCount, qint32 StuCount) {
  Lock lock(m_mutex);
  if (refused(u"NewInstNoStock"_s) || !authenticate(lock, UserCode, PW))
    return false;
  QString fileTime;
  return registerTask(UserCode, '-'_L1, InstName, TrackCount, StuCount, {}, {}, fileTime);
}

bool LocalIsr::LoadInstSvr(const QString &UserCode, const QString &PW, const QString &InstName,
                           QByteArray &Attachment) {
  Lock lock(m_mutex);
  Attachment.clear();
  if (refused(u"LoadInstSvr"_s) || !authenticate(lock, UserCode, PW))
    return false;
  auto q = m_db->prepare("SELECT data, living FROM tasks WHERE usercode = ?1 AND storage = ?2 "
                         "AND name = ?3");
  if (!q.bind(1, UserCode).bind(2, kPlaceServer).bind(3, InstName).step())
    return false;
  Attachment = q.blob(0);
  return !Attachment.isEmpty();
}

bool LocalIsr::LoadInstLocalTry(const QString &UserCode, const QString &PW,
                                const QString &FileInstName, const QString &FileHashMD5,
                                const QString &FileEditTime) {
  Lock lock(m_mutex);
  if (refused(u"LoadInstLocalTry"_s))
    return false;
  // False says only "not the approved file": a caller that is refused (a wrong password, an
  // account or address held back) gets a fault, so that nobody takes it for a verdict on
  // the file.
  requireAuth(lock, UserCode, PW);
  auto q = m_db->prepare("SELECT md5, file_time FROM tasks WHERE usercode = ?1 AND storage = ?2 "
                         "AND name = ?3");
  if (!q.bind(1, UserCode).bind(2, kPlaceLocal).bind(3, FileInstName).step())
    return false;
  // The client sends "YYYY-MM-DD HH:MM:SS.ZZZ"; the service recorded the time to the second.
  return q.text(0).compare(FileHashMD5, Qt::CaseInsensitive) == 0 && FileEditTime.size() >= 19 &&
         FileEditTime.left(19) == q.text(1);
}

bool LocalIsr::SaveInstSvr(const QString &UserCode, const QString &PW, const QString &InstName,
                           const QByteArray &Attachment, QString &ret) {
  {
    Lock lock(m_mutex);
    if (refused(u"SaveInstSvr"_s)) {
      ret = u"服务拒绝，请稍后重试！"_s;
      return false;
    }
    if (!authenticate(lock, UserCode, PW)) {
      ret = u"身份验证失败！"_s;
      return false;
    }
  }
  if (!isTaskDocument(Attachment)) {
    ret = u"任务数据无效！"_s;
    return false;
  }
  Lock lock(m_mutex);
  if (!authenticate(lock, UserCode, PW)) {
    ret = u"身份验证失败！"_s;
    return false;
  }
  auto u = m_db->prepare("UPDATE tasks SET data = ?1, last_post = ?2 WHERE usercode = ?3 AND "
                         "storage = ?4 AND name = ?5");
  u.bindBlob(1, Attachment)
      .bind(2, nowUtcText())
      .bind(3, UserCode)
      .bind(4, kPlaceServer)
      .bind(5, InstName)
      .run();
  if (m_db->changes() == 0) {
    ret = u"任务不存在！"_s;
    return false;
  }
  ret.clear();
  writeLog(UserCode, u"save-task"_s, kPlaceServer + u"\t"_s + InstName);
  return true;
}

bool LocalIsr::SaveInstLocal(const QString &UserCode, const QString &PW, const QString &InstName,
                             const QString &FileHashMd5, QString &aDateTime) {
  Lock lock(m_mutex);
  if (refused(u"SaveInstLocal"_s) || !authenticate(lock, UserCode, PW) || !isMd5Hex(FileHashMd5))
    return false;
  QString time = fileTimeAt(m_config.clockMs());
  // The same file again (a save whose reply was lost, sent once more) keeps the file time the
  // first one was given, so that the client's file still matches.
  auto stored = m_db->prepare(
      "SELECT md5, file_time FROM tasks WHERE usercode = ?1 AND storage = ?2 AND name = ?3");
  if (stored.bind(1, UserCode).bind(2, kPlaceLocal).bind(3, InstName).step() &&
      stored.text(0) == FileHashMd5.toUpper() && !stored.text(1).isEmpty())
    time = stored.text(1);
  m_db->prepare("UPDATE tasks SET md5 = ?1, file_time = ?2, last_post = ?3 WHERE usercode = ?4 "
                "AND storage = ?5 AND name = ?6")
      .bind(1, FileHashMd5.toUpper())
      .bind(2, time)
      .bind(3, nowUtcText())
      .bind(4, UserCode)
      .bind(5, kPlaceLocal)
      .bind(6, InstName)
      .run();
  if (m_db->changes() == 0)
    return false;
  aDateTime = time;
  writeLog(UserCode, u"save-task"_s, kPlaceLocal + u"\t"_s + InstName);
  return true;
}

bool LocalIsr::UpdateXingmingMarkWarning(const QString &UserCode, const QString &PW,
                                         bool XingmingWarning, bool LowMarkWarning,
                                         double LowMarkCordon, bool HighMarkWarning,
                                         double HighMarkCordon) {
  Lock lock(m_mutex);
  if (refused(u"UpdateXingmingMarkWarning"_s))
    return false;
  if (!std::isfinite(LowMarkCordon) || !std::isfinite(HighMarkCordon) || LowMarkCordon <= 0 ||
      LowMarkCordon >= 1 || HighMarkCordon <= 1)
    return false;
  return updateProfile(lock, UserCode, PW, [&](QJsonObject &p) {
    p.insert(u"XingmingMarkWarningSetting"_s, QJsonObject{{u"XingmingWarning"_s, XingmingWarning},
                                                          {u"LowMarkWarning"_s, LowMarkWarning},
                                                          {u"LowMarkCordon"_s, LowMarkCordon},
                                                          {u"HighMarkWarning"_s, HighMarkWarning},
                                                          {u"HighMarkCordon"_s, HighMarkCordon}});
  });
}

bool LocalIsr::UpdateMenuedTracks(const QString &UserCode, const QString &PW,
                                  const QString &MenuedTracksAsString) {
  Lock lock(m_mutex);
  if (refused(u"UpdateMenuedTracks"_s))
    return false;
  QStringList items;
  if (!trimBlanks(MenuedTracksAsString).isEmpty()) {
    for (const QString &item : MenuedTracksAsString.split(u',')) {
      bool ok = false;
      const int n = trimBlanks(item).toInt(&ok);
      if (!ok || n < 1 || n > 127)
        return false;
      items.append(QString::number(n));
    }
  }
  return updateProfile(lock, UserCode, PW,
                       [&](QJsonObject &p) { p.insert(u"MenuedTracks"_s, items.join(u',')); });
}

namespace {

void setCuv(QJsonObject &p, const QString &key, const QJsonValue &value) {
  QJsonObject cuv = p.value(u"cuv"_s).toObject();
  cuv.insert(key, value);
  p.insert(u"cuv"_s, cuv);
}

} // namespace

bool LocalIsr::UpdatePresetVisible(const QString &UserCode, const QString &PW, bool Visible) {
  Lock lock(m_mutex);
  if (refused(u"UpdatePresetVisible"_s))
    return false;
  return updateProfile(lock, UserCode, PW,
                       [&](QJsonObject &p) { p.insert(u"预设班级可见"_s, Visible); });
}

bool LocalIsr::UpdateIV_M(const QString &UserCode, const QString &PW, bool Bool2) {
  Lock lock(m_mutex);
  if (refused(u"UpdateIV_M"_s))
    return false;
  return updateProfile(lock, UserCode, PW, [&](QJsonObject &p) { setCuv(p, u"iv_M"_s, Bool2); });
}

bool LocalIsr::UpdateIV_RetAllert(const QString &UserCode, const QString &PW, bool Bool2) {
  Lock lock(m_mutex);
  if (refused(u"UpdateIV_RetAllert"_s))
    return false;
  return updateProfile(lock, UserCode, PW,
                       [&](QJsonObject &p) { setCuv(p, u"iv_RetAllert"_s, Bool2); });
}

bool LocalIsr::UpdatePBStyleAndAutoMEX(const QString &UserCode, const QString &PW,
                                       const QString &PBStyleAsString, bool AutoGenMEH,
                                       bool AutoGenMEL) {
  Lock lock(m_mutex);
  if (refused(u"UpdatePBStyleAndAutoMEX"_s))
    return false;
  if (PBStyleAsString != u"分值"_s && PBStyleAsString != u"名次"_s)
    return false;
  return updateProfile(lock, UserCode, PW, [&](QJsonObject &p) {
    p.insert(u"PBStyle"_s, PBStyleAsString);
    p.insert(u"AutoGenHMexparas"_s, AutoGenMEH);
    p.insert(u"AutoGenLMexparas"_s, AutoGenMEL);
  });
}

bool LocalIsr::UpdateBtnBarHV(const QString &UserCode, const QString &PW, QChar hv2) {
  Lock lock(m_mutex);
  if (refused(u"UpdateBtnBarHV"_s))
    return false;
  if (hv2 != QChar(u'横') && hv2 != QChar(u'纵'))
    return false;
  return updateProfile(lock, UserCode, PW,
                       [&](QJsonObject &p) { setCuv(p, u"BtnBarHV"_s, QString(hv2)); });
}

bool LocalIsr::UpdateVFXOption(const QString &UserCode, const QString &PW, bool 生抽Enabled2,
                               bool 师抽Enabled2) {
  Lock lock(m_mutex);
  if (refused(u"UpdateVFXOption"_s))
    return false;
  return updateProfile(lock, UserCode, PW, [&](QJsonObject &p) {
    p.insert(u"生VFX"_s, 生抽Enabled2);
    p.insert(u"师VFX"_s, 师抽Enabled2);
  });
}
