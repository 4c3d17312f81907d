#pragma once
// The local service's side of ISr: the state and rules that the client relies on, kept in
// one SQLite file. Every operation runs under one lock, which is let go while a password is
// hashed. Passwords are stored as PBKDF2 hashes; a login hands out a session token (the
// profile's "PW") that is accepted in place of the password for a working day and stored
// only as a hash. Nothing secret is logged, and texts from requests are escaped in the log.
//
// Limits that keep it from being a way in:
// - an SMS code lives five minutes and is spent after kSmsMaxWrongAttempts wrong tries;
// - a number gets a code at most every 60 s, the wait doubling with every further code
//   (up to an hour; forgotten after a quiet day);
// - after kFreeLoginFailures wrong passwords for one account every further password try
//   waits 1 s, 2 s, 4 s ... (up to 15 minutes) after the last one; a try inside the wait is
//   refused unchecked, the right password too; a good password clears the count. Only wrong
//   passwords count: tries of one name checked side by side wait for each other once they
//   could use up the free tries. An account with recent failures is never forgotten to make
//   room; names without an account are, once there are too many of them;
// - a caller (address) that keeps sending wrong passwords, for any names, gets
//   LoginLimits::callerFreeFailures of them and then one per callerRefillSecs;
// - an unknown account costs the same hashing as a known one;
// - a session's token is never held back for others' wrong passwords; a stale token is
//   answered with the session-expired fault, the token of a session that ended (logout,
//   password change, recovery) with the session-ended fault, and neither counts as a wrong
//   password;
// - SubmitMP binds a number only with the one-time ticket that the password login which
//   asked for the forced verification handed out, within kPendingVerificationSecs and while
//   that login's session lives;
// - a recovered account gets a random password of its own, sent like a code, that logs in
//   for a day only and must be changed: until then a login with it, or by SMS, gives a
//   session that can only change it (to another text) or log out;
// - a password change and a recovery are one transaction each: password, ended sessions
//   and the record of the change (or the spent code) are all written, or none;
// - what one account can make the service keep is bounded: kMaxSessionsPerAccount live
//   sessions (the oldest end first), kMaxLogRowsPerAccount log entries of bounded size;
//   rows past their time are pruned through an index a few at a time;
// - waits and caps (password tries, SMS codes, the log) run on a monotonic clock, so a
//   wall clock set back opens no gap and stops nothing;
// - SMS codes: per number as above, at most LoginLimits::smsPerMinute for all numbers
//   together; codes past their lifetime leave the store;
// - a password change ends every session of the account but the one it was made with.

#include "localservice/sqlitedb.h"
#include "service/isr.h"

#include <QHash>
#include <QJsonObject>
#include <QSet>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

// The bounds of guessing and flooding (tests narrow them).
struct LoginLimits {
  // Names without an account whose wrong passwords are remembered.
  int maxUnknownNames = 10000;
  // Wrong passwords a caller may send before it is slowed down, and then one per refill.
  int callerFreeFailures = 30;
  qint64 callerRefillSecs = 10;
  // SMS codes sent a minute, all numbers together.
  int smsPerMinute = 30;
};

// The monotonic clock of the service's waits and caps, in milliseconds.
qint64 SteadyClockMs();

struct LocalIsrConfig {
  QString dataDir;
  // Shared with the installations: deciphers SubmitMP's payload.
  QString forcedVerificationKey;
  // The demonstration account's password on first start (empty: the documented one).
  QString seedPassword;
  // Where the log lines go (never null after construction).
  std::function<void(const QString &)> log;
  // Where texts sent to a phone go (SMS codes, recovered passwords); default: log. A
  // development service writes them to its log too, but they are never held back there.
  std::function<void(const QString &)> phone;
  LoginLimits limits;
  // "http://127.0.0.1:PORT", put in place of "{base}" in the start-up configuration.
  std::function<QString()> baseAddress;
  // The time in milliseconds since the epoch (tests move it; default: the system clock).
  std::function<qint64()> clockMs;
  // A monotonic clock in milliseconds for waits and caps (tests move it; default:
  // SteadyClockMs).
  std::function<qint64()> steadyMs;
};

inline constexpr int kSmsMaxWrongAttempts = 5;
inline constexpr qint64 kSmsValiditySecs = 5 * 60;
inline constexpr qint64 kSmsResendSecs = 60;
inline constexpr qint64 kSmsResendMaxSecs = 60 * 60;
inline constexpr int kFreeLoginFailures = 5;
inline constexpr qint64 kLoginMaxDelaySecs = 15 * 60;
inline constexpr qint64 kTokenLifetimeSecs = 10 * 60 * 60;
inline constexpr qint64 kPendingVerificationSecs = 10 * 60;
// Stale tokens are recognised as such this long after they expired.
inline constexpr qint64 kStaleTokenMemorySecs = 30 * 24 * 60 * 60;
// A recovered password logs in this long.
inline constexpr qint64 kRecoveredPasswordSecs = 24 * 60 * 60;
// Live sessions of one account (a further login ends the oldest), and the rows of its
// sessions kept at all (ended ones included). Ended sessions are remembered so that a
// program still open on one of them is told its session is over instead of having its
// calls taken for wrong passwords: the rows cover about a month of a busy school's logins.
inline constexpr int kMaxSessionsPerAccount = 20;
inline constexpr int kMaxSessionRowsPerAccount = 1024;
// The usage log: entries kept per account (the oldest go first), the length of a usage
// note (operation and note) and of a message.
inline constexpr int kMaxLogRowsPerAccount = 5000;
inline constexpr qsizetype kMaxLogNoteChars = 1024;
inline constexpr qsizetype kMaxMessageChars = 4000;
// The login reply's one-time ticket of the forced verification (ClientUser) and its key in
// SubmitMP's payload; the flag of a login that must set a new password first.
inline const QString kSubmitMPTicketKey = QStringLiteral("SubmitMPTicket");
inline const QString kPayloadTicketKey = QStringLiteral("Ticket");
inline const QString kMustChangePasswordKey = QStringLiteral("MustChangePassword");
inline const QString kMustChangePasswordText = QStringLiteral("请先设置新密码");
inline const QString kSamePasswordText = QStringLiteral("新密码不能与原密码相同");
inline const QString kRecoveredPasswordExpiredText =
    QStringLiteral("找回的密码已过期，请重新找回！");

// A log line with every character that could end or fake a line (controls, line and
// paragraph separators, direction overrides) and the backslash written as an escape.
QString escapeLogText(const QString &text);

class LocalIsr : public ISr {
public:
  explicit LocalIsr(LocalIsrConfig config);
  ~LocalIsr() override;

  // True when this start created and seeded the store.
  bool seededNow() const { return m_seededNow; }
  // The last SMS code sent to a mobile number (test hook); empty when none.
  QString lastSmsCode(const QString &mp);
  // The welcome page and its MD5 digest (32 upper-case hexadecimal digits).
  QByteArray welcomePage();
  // Hands out a newer program (tests of the self-update): the start-up configuration names
  // version as "ClientExeLegalVersion", and the download address serves program and its
  // detached signature. An empty version goes back to the build's own version.
  void setClientUpdate(const QString &version, const QByteArray &program,
                       const QByteArray &signature);
  // The program and signature set above; false when none is set.
  bool clientUpdate(QByteArray &program, QByteArray &signature);
  // The next call of the operation refuses (False, no attachment, a refusal kind, or a
  // fault for operations without a Boolean result).
  void refuseOnce(const QString &operation);
  // Sets one key of an account's profile (tests and development: ForceSubmitMP ...).
  void setProfileValue(const QString &userCode, const QString &key, const QJsonValue &value);
  // The details of the usage log's entries of a kind ("usage", "run-success",
  // "run-failure", "save-task", ...), oldest first (test hook).
  QStringList usageLog(const QString &kind);
  // Whether the user code and password (or session token) are an account's: the check the
  // service makes before it reads a task attachment. Raises the session-expired or
  // session-ended fault for the token of a session that is over.
  bool checkCredentials(const QString &userCode, const QString &pw);
  // The caller of the requests served on the calling thread (its address), for the bounds
  // per caller; empty: none.
  static void setCaller(const QString &address);
  // Called before every statement on the store (tests: a crash at each statement).
  void setStatementHook(std::function<void(const char *sql)> hook);

  bool TrySendDuanxin_VerificationCode(const QString &BrandNameCH, const QString &MP,
                                       const QString &forwhat, const QString &note) override;
  bool RetrieveUCPW(const QString &BrandRestricted, const QString &MP, const QString &vcUserInputed,
                    QString &aUserCode, qint32 &aQueryRetKind) override;
  bool SubmitMP(const QString &enct) override;
  bool TryQueryFirst(const QString &BrandNameCH, QByteArray &attachment) override;
  QByteArray Login(const QString &BrandRestricted, const QString &UserCodeOrMP, const QString &PW,
                   const QString &s1, const QString &s2, QString &notice) override;
  bool Login2023手机(const QString &BrandRestricted, const QString &bs, const QString &MP,
                     const QString &vcUserInputed, const QString &s1, const QString &s2,
                     qint32 &aQueryRetKind, qint32 &aBandVerifyRet,
                     QByteArray &attachment) override;
  void Logout(const QString &UserCode, const QString &PW) override;
  void ChangePassword(const QString &UserCode, const QString &PW1, const QString &PW2) override;
  void WriteUserLog(const QString &UserCode, const QString &PW, const QString &Operation,
                    const QString &Note) override;
  void LeaveWord(const QString &UserCode, const QString &PW, const QString &Text) override;
  void ReportExecSuccess(const QString &UserCode, const QString &PW, const QString &InstName,
                         QChar Inst存储位置, qint32 TrackCount, qint32 Amount, double 预置占比,
                         double M全科均差, qint16 M列数, qint16 K大列总数, qint16 K小项总数,
                         qint16 K大列忽略数, qint16 K小项忽略数, qint16 N疑似分值备注列数) override;
  void ReportExecFailure(const QString &UserCode, const QString &PW, const QString &InstName,
                         QChar Inst存储位置) override;
  QList<TInstInfo> QueryInstInfos(const QString &UserCode, const QString &PW, QChar StockPosition,
                                  qint32 DaysDiffToday) override;
  QStringList QueryInstNamesLike(const QString &UserCode, const QString &PW, QChar StockPosition,
                                 const QString &InstNameNative) override;
  bool NewInstSvr(const QString &UserCode, const QString &PW, const QString &InstName,
                  qint32 TrackCount, qint32 StuCount, const QByteArray &Attachment) override;
  bool NewInstLocal(const QString &UserCode, const QString &PW, const QString &InstName,
                    const QString &FileHashMd5, qint32 TrackCount, qint32 StuCount,
                    QString &aDatetime) override;
  bool NewInstNoStock(const QString &UserCode, const QString &PW, const QString &InstName,
                      qint32 TrackCount, qint32 StuCount) override;
  bool LoadInstSvr(const QString &UserCode, const QString &PW, const QString &InstName,
                   QByteArray &Attachment) override;
  bool LoadInstLocalTry(const QString &UserCode, const QString &PW, const QString &FileInstName,
                        const QString &FileHashMD5, const QString &FileEditTime) override;
  bool SaveInstSvr(const QString &UserCode, const QString &PW, const QString &InstName,
                   const QByteArray &Attachment, QString &ret) override;
  bool SaveInstLocal(const QString &UserCode, const QString &PW, const QString &InstName,
                     const QString &FileHashMd5, QString &aDateTime) override;
  bool UpdateXingmingMarkWarning(const QString &UserCode, const QString &PW, bool XingmingWarning,
                                 bool LowMarkWarning, double LowMarkCordon, bool HighMarkWarning,
                                 double HighMarkCordon) override;
  bool UpdateMenuedTracks(const QString &UserCode, const QString &PW,
                          const QString &MenuedTracksAsString) override;
  bool UpdatePresetVisible(const QString &UserCode, const QString &PW, bool Visible) override;
  bool UpdateIV_M(const QString &UserCode, const QString &PW, bool Bool2) override;
  bool UpdateIV_RetAllert(const QString &UserCode, const QString &PW, bool Bool2) override;
  bool UpdatePBStyleAndAutoMEX(const QString &UserCode, const QString &PW,
                               const QString &PBStyleAsString, bool AutoGenMEH,
                               bool AutoGenMEL) override;
  bool UpdateBtnBarHV(const QString &UserCode, const QString &PW, QChar hv2) override;
  bool UpdateVFXOption(const QString &UserCode, const QString &PW, bool 生抽Enabled2,
                       bool 师抽Enabled2) override;

private:
  using Lock = std::unique_lock<std::recursive_mutex>;
  // MustChange: right, but the account must set a new password before anything else;
  // Expired: the right recovered password, past its day.
  enum class Auth { Ok, Refused, Throttled, MustChange, Expired };
  enum class Token { Unknown, Valid, Restricted, Stale, Ended };
  struct Attempts {
    int count = 0;
    qint64 lastSecs = 0;
    int inFlight = 0; // tries being checked now
  };
  struct CallerBudget {
    double failures = 0; // wrong passwords not yet made up for by time
    qint64 lastMs = 0;
  };
  struct PendingVerification {
    QString userCode;
    QString sessionHash; // SHA-256 of the token of the login that asked for it
    qint64 secs = 0;
  };

  qint64 nowSecs() const { return m_config.clockMs() / 1000; }
  // The monotonic clock of waits and caps.
  qint64 steadySecs() const { return m_config.steadyMs() / 1000; }
  QString nowUtcText() const;
  bool refused(const QString &operation);
  void openStore();
  void createSchema();
  bool isSeeded();
  void seed();
  // Moves the mapping rules of a store seeded with an earlier rule book to the current one
  // when they are still as seeded; rules changed by hand are kept.
  void upgradeRules();
  // A value of the settings table, none when the key is missing; putSetting writes one.
  std::optional<QByteArray> setting(const char *key);
  void putSetting(const char *key, const QByteArray &value);
  // A new password (mustChange: a recovered one, which logs in for kRecoveredPasswordSecs
  // and lets the account only set a new one).
  void setPassword(const QString &userCode, const QString &password, bool mustChange = false);
  // Ends the account's live sessions but the one of keepTokenHash and the keepNewest newest,
  // and the verification tickets of their logins. An ended session's token stays known
  // (until it would have been forgotten anyway), so that its calls are told it is over.
  void endSessions(const QString &userCode, const QString &keepTokenHash = {}, int keepNewest = 0);
  // Keeps the account's sessions within kMaxSessionsPerAccount live ones (the oldest end
  // first) and kMaxSessionRowsPerAccount rows; forgets a few sessions long past their time.
  void boundSessions(const QString &userCode);
  // Whether the account must still set a new password (after a recovery).
  bool mustChangePassword(const QString &userCode);
  Token tokenState(const QString &userCode, const QString &token);
  // Checks a password (and, with acceptToken, a session token; a stale one raises the
  // session-expired fault). Called with lock held once; the lock is let go while the
  // password is hashed.
  Auth checkPassword(Lock &lock, const QString &userCode, const QString &pw, bool acceptToken);
  Auth checkKnownPassword(Lock &lock, const QString &userCode, const QString &pw);
  // Whether pw is the account's password (hashed with the lock let go; counts nothing).
  bool isCurrentPassword(Lock &lock, const QString &userCode, const QString &pw);
  bool authenticate(Lock &lock, const QString &userCode, const QString &pw);
  void requireAuth(Lock &lock, const QString &userCode, const QString &pw,
                   bool mayBeMustChange = false);
  bool throttled(const Attempts &a) const;
  // The caller (setCaller) has sent too many wrong passwords lately; callerFailed counts one.
  bool callerHeldBack();
  void callerFailed();
  // The wrong passwords of a caller that time has not yet made up for at nowMs.
  double callerDebt(const CallerBudget &b, qint64 nowMs) const;
  // The number asked for its last code too short a while ago.
  bool smsHeldBack(const Attempts &a) const;
  void forgetOldAttempts();
  QString issueToken(const QString &userCode, bool restricted);
  // Raises the fault of a session that is over (expired or ended) for a token of that state.
  static void raiseIfOver(Token state);
  bool takeSmsCode(const QString &mp, const QString &purpose, const QString &code);
  // The login reply of a new session with token (issueToken).
  QByteArray loginReply(const QString &userCode, const QString &token,
                        const QJsonObject &extra = {});
  QString accountBrand(const QString &userCode);
  QString accountByMobile(const QString &brand, const QString &mp);
  QJsonObject profile(const QString &userCode);
  bool updateProfile(Lock &lock, const QString &userCode, const QString &pw,
                     const std::function<void(QJsonObject &)> &change);
  void writeLog(const QString &userCode, const QString &kind, const QString &detail);
  // A task of the same name and content as a stored one is taken as that one again (a
  // request sent twice); fileTime then gets the stored file time.
  bool registerTask(const QString &userCode, QChar storage, const QString &name, qint32 tracks,
                    qint32 students, const QByteArray &data, const QString &md5, QString &fileTime);
  bool isTaskDocument(const QByteArray &attachment);

  LocalIsrConfig m_config;
  std::recursive_mutex m_mutex;
  // Task documents are checked one at a time, outside m_mutex: the check's memory is that of
  // one bounded document, and other calls go on meanwhile.
  std::mutex m_documentMutex;
  std::unique_ptr<SqliteDb> m_db;
  bool m_seededNow = false;
  QSet<QString> m_refusals;
  QString m_updateVersion;
  // The MD5 digest of the welcome page, made once per page (empty: not yet).
  QString m_welcomeDigest;
  QByteArray m_updateProgram;
  QByteArray m_updateSignature;
  // user code -> SHA-256 of passwords already checked against the stored hash, so that the
  // password sent with every call costs one PBKDF2 run per session, not one per call.
  QHash<QString, QSet<QString>> m_verified;
  // Password tries per account, per user code as sent without an account, per caller;
  // codes sent per mobile number and the times of the last minute's codes.
  QHash<QString, Attempts> m_logins;
  QHash<QString, Attempts> m_unknownLogins;
  QHash<QString, CallerBudget> m_callers;
  std::condition_variable_any m_loginChecked;
  QHash<QString, Attempts> m_smsSends;
  QList<qint64> m_recentSmsSecs;
  // Password logins waiting for the forced verification: SHA-256 of the ticket -> login.
  QHash<QString, PendingVerification> m_pendingVerification;
  // What an unknown account is hashed against (random, made once).
  QByteArray m_dummySalt;
  QByteArray m_dummyHash;
};
