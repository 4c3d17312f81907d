/*
 * Plays the remote service in tests, so that a window can be driven without a server and checked
 * by what it asked for. The test sets answers and failures by operation name, the code under test
 * calls the ISr operations, and the test then reads the record. A FakeIsr is only a handle:
 * record, answers and pending failures sit in one State that its copies point to, so what is set
 * on the test's object also holds for copies handed out earlier. Names are compared as plain
 * strings, so a misspelt one is accepted and affects nothing.
 */
#pragma once
// A service for window tests: every call is recorded as one text ("Operation|arg|arg..."),
// Boolean operations answer from a table (true unless told otherwise), and an operation can
// be made to fail with a transport failure. Copies share one record and one table, so
// FakeIsrScope makes GetISr() hand out copies of one fake for the life of a scope.

#include "service/isr.h"

#include <QHash>
#include <QStringList>

#include <memory>

// State has no lock around its containers, so the test and the code that calls the operations must
// not use it from two threads at once.
class FakeIsr final : public ISr {
public:
  FakeIsr() : m(std::make_shared<State>()) {}

  // The answer of a Boolean operation (default true).
  void answer(const QString &operation, bool result) { m->answers.insert(operation, result); }
  // The next count calls of the operation raise SoapTransportError.
  void failTransport(const QString &operation, int count = 1) { m->failures[operation] += count; }
  // Every call so far, in order.
  const QStringList &calls() const { return m->calls; }
  // The calls of one operation.
  QStringList callsOf(const QString &operation) const;
  // Empties the record for all copies but leaves answers and pending failures in force, so a test
  // can drop the calls of its set-up and go on with the same behaviour. A reference obtained from
  // calls() sees the list become empty.
  void clear() { m->calls.clear(); }

  bool TrySendDuanxin_VerificationCode(const QString &BrandNameCH, const QString &MP,
                                       const QString &forwhat, const QString &note) override;
  // The Boolean result is separate from aUserCode and aQueryRetKind: answer() can set the result
  // only, since the table holds nothing but a bool for each name.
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
  // Records the call and raises when a transport failure is due.
  void call(const QString &operation, const QStringList &args);
  // Looks the name up without adding it: value() gives true for a name that has no entry. After
  // answer("SubmitMP", false) this gives false for SubmitMP and still true for a name never set.
  bool result(const QString &operation) const { return m->answers.value(operation, true); }

  struct State {
    QStringList calls;
    // insert() in answer() replaces an earlier entry, so the last answer set for a name counts
    // until it is set again.
    QHash<QString, bool> answers;
    // Failures still to come for each name. failTransport() adds to the number, and a missing name
    // starts at 0, so calls with 1 and then 2 leave 3 due.
    QHash<QString, int> failures;
  };
  // Freed with its last copy, so a proxy that outlives the test's own FakeIsr still has a valid
  // State to write to.
  std::shared_ptr<State> m;
};

// GetISr() gives proxies of fake for the life of the scope.
class FakeIsrScope {
public:
  explicit FakeIsrScope(FakeIsr &fake);
  ~FakeIsrScope();
  // A copy would run the destructor a second time and end the redirection while the first scope is
  // still alive.
  FakeIsrScope(const FakeIsrScope &) = delete;
  FakeIsrScope &operator=(const FakeIsrScope &) = delete;
};
