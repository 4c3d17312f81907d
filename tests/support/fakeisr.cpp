/*
 * Stands in for the SOAP service in tests: each operation writes its name and chosen arguments to
 * a log and then answers without any network. The operations go through call, which logs first and
 * then throws if a failure was ordered for that name; only afterwards does an operation with a
 * yes-or-no answer fetch it through result under the same name. Reply parameters are left
 * untouched, so a caller sees whatever it passed in. FakeIsrScope puts the fake behind the
 * program's factory for as long as the scope lives.
 */
#include "support/fakeisr.h"

#include "service/soaperror.h"

namespace {
QString b(bool v) {
  return v ? QStringLiteral("true") : QStringLiteral("false");
}
// Integers pass through here too, as doubles. QString::number gives six significant digits by
// default, so 12 is logged as 12 and 0.1 as 0.1, but 1234567 as 1.23457e+06; a test comparing log
// lines has to expect that form.
QString n(double v) {
  return QString::number(v);
}
} // namespace

// Returns the matching log lines in call order. Comparing up to the bar keeps names with a common
// start apart: Login finds Login|brand|user but not the lines of Login2023手机. The plain comparison
// catches a call logged without arguments, which has no bar.
QStringList FakeIsr::callsOf(const QString &operation) const {
  QStringList out;
  for (const QString &c : m->calls)
    if (c == operation || c.startsWith(operation + u'|'))
      out.append(c);
  return out;
}

// Joins name and arguments with bars, as in Logout|demo|pw. Nothing escapes a bar inside an
// argument, so such a line looks as if it had one field more.
void FakeIsr::call(const QString &operation, const QStringList &args) {
  m->calls.append((QStringList{operation} + args).join(u'|'));
  // A name never set up gets an entry of 0 here, meaning no failure. The reference lets the
  // countdown below change the stored value.
  int &due = m->failures[operation];
  // With 2 ordered, the first two calls throw and the third goes through. The call is already in
  // the log by then, so a test can count failed attempts and retries as well.
  if (due > 0) {
    --due;
    throw SoapTransportError(QStringLiteral("fake transport failure of ") + operation);
  }
}

// The name is spelled twice in an operation like this, once for log and failures and once for the
// answer. The two have to match, or they would speak of different operations.
bool FakeIsr::TrySendDuanxin_VerificationCode(const QString &BrandNameCH, const QString &MP,
                                              const QString &forwhat, const QString &note) {
  call(QStringLiteral("TrySendDuanxin_VerificationCode"), {BrandNameCH, MP, forwhat, note});
  return result(QStringLiteral("TrySendDuanxin_VerificationCode"));
}

bool FakeIsr::RetrieveUCPW(const QString &BrandRestricted, const QString &MP,
                           const QString &vcUserInputed, QString &, qint32 &) {
  call(QStringLiteral("RetrieveUCPW"), {BrandRestricted, MP, vcUserInputed});
  return result(QStringLiteral("RetrieveUCPW"));
}

bool FakeIsr::SubmitMP(const QString &enct) {
  call(QStringLiteral("SubmitMP"), {enct});
  return result(QStringLiteral("SubmitMP"));
}

bool FakeIsr::TryQueryFirst(const QString &BrandNameCH, QByteArray &) {
  call(QStringLiteral("TryQueryFirst"), {BrandNameCH});
  return result(QStringLiteral("TryQueryFirst"));
}

// Logs the brand and the user code only; the three texts after them do not appear, so a test
// cannot check them here. The answer is an empty array, and the only failure this operation can
// show is the exception from call.
QByteArray FakeIsr::Login(const QString &BrandRestricted, const QString &UserCodeOrMP,
                          const QString &, const QString &, const QString &, QString &) {
  call(QStringLiteral("Login"), {BrandRestricted, UserCodeOrMP});
  return {};
}

bool FakeIsr::Login2023手机(const QString &BrandRestricted, const QString &bs, const QString &MP,
                            const QString &, const QString &, const QString &, qint32 &, qint32 &,
                            QByteArray &) {
  call(QStringLiteral("Login2023手机"), {BrandRestricted, bs, MP});
  return result(QStringLiteral("Login2023手机"));
}

void FakeIsr::Logout(const QString &UserCode, const QString &PW) {
  call(QStringLiteral("Logout"), {UserCode, PW});
}

void FakeIsr::ChangePassword(const QString &UserCode, const QString &PW1, const QString &PW2) {
  call(QStringLiteral("ChangePassword"), {UserCode, PW1, PW2});
}

void FakeIsr::WriteUserLog(const QString &UserCode, const QString &PW, const QString &Operation,
                           const QString &Note) {
  call(QStringLiteral("WriteUserLog"), {UserCode, PW, Operation, Note});
}

void FakeIsr::LeaveWord(const QString &UserCode, const QString &PW, const QString &Text) {
  call(QStringLiteral("LeaveWord"), {UserCode, PW, Text});
}

void FakeIsr::ReportExecSuccess(const QString &UserCode, const QString &PW, const QString &InstName,
                                QChar Inst存储位置, qint32 TrackCount, qint32 Amount,
                                double 预置占比, double M全科均差, qint16 M列数, qint16 K大列总数,
                                qint16 K小项总数, qint16 K大列忽略数, qint16 K小项忽略数,
                                qint16 N疑似分值备注列数) {
  // The QChar is turned into a one-character string because the log takes strings only. The fields
  // follow the signature, so TrackCount is the fifth one after the name.
  call(QStringLiteral("ReportExecSuccess"),
       {UserCode, PW, InstName, QString(Inst存储位置), n(TrackCount), n(Amount), n(预置占比),
        n(M全科均差), n(M列数), n(K大列总数), n(K小项总数), n(K大列忽略数), n(K小项忽略数),
        n(N疑似分值备注列数)});
}

void FakeIsr::ReportExecFailure(const QString &UserCode, const QString &PW, const QString &InstName,
                                QChar Inst存储位置) {
  call(QStringLiteral("ReportExecFailure"), {UserCode, PW, InstName, QString(Inst存储位置)});
}

// Gives an empty list, so a caller sees a successful query without hits.
QList<TInstInfo> FakeIsr::QueryInstInfos(const QString &UserCode, const QString &PW,
                                         QChar StockPosition, qint32 DaysDiffToday) {
  call(QStringLiteral("QueryInstInfos"), {UserCode, PW, QString(StockPosition), n(DaysDiffToday)});
  return {};
}

QStringList FakeIsr::QueryInstNamesLike(const QString &UserCode, const QString &PW,
                                        QChar StockPosition, const QString &InstNameNative) {
  call(QStringLiteral("QueryInstNamesLike"),
       {UserCode, PW, QString(StockPosition), InstNameNative});
  return {};
}

// The byte array is left out of the line: a test can tell that the call was made, not what it
// carried.
bool FakeIsr::NewInstSvr(const QString &UserCode, const QString &PW, const QString &InstName,
                         qint32 TrackCount, qint32 StuCount, const QByteArray &) {
  call(QStringLiteral("NewInstSvr"), {UserCode, PW, InstName, n(TrackCount), n(StuCount)});
  return result(QStringLiteral("NewInstSvr"));
}

bool FakeIsr::NewInstLocal(const QString &UserCode, const QString &PW, const QString &InstName,
                           const QString &FileHashMd5, qint32 TrackCount, qint32 StuCount,
                           QString &) {
  call(QStringLiteral("NewInstLocal"),
       {UserCode, PW, InstName, FileHashMd5, n(TrackCount), n(StuCount)});
  return result(QStringLiteral("NewInstLocal"));
}

bool FakeIsr::NewInstNoStock(const QString &UserCode, const QString &PW, const QString &InstName,
                             qint32 TrackCount, qint32 StuCount) {
  call(QStringLiteral("NewInstNoStock"), {UserCode, PW, InstName, n(TrackCount), n(StuCount)});
  return result(QStringLiteral("NewInstNoStock"));
}

bool FakeIsr::LoadInstSvr(const QString &UserCode, const QString &PW, const QString &InstName,
                          QByteArray &) {
  call(QStringLiteral("LoadInstSvr"), {UserCode, PW, InstName});
  return result(QStringLiteral("LoadInstSvr"));
}

bool FakeIsr::LoadInstLocalTry(const QString &UserCode, const QString &PW,
                               const QString &FileInstName, const QString &FileHashMD5,
                               const QString &FileEditTime) {
  call(QStringLiteral("LoadInstLocalTry"), {UserCode, PW, FileInstName, FileHashMD5, FileEditTime});
  return result(QStringLiteral("LoadInstLocalTry"));
}

bool FakeIsr::SaveInstSvr(const QString &UserCode, const QString &PW, const QString &InstName,
                          const QByteArray &, QString &) {
  call(QStringLiteral("SaveInstSvr"), {UserCode, PW, InstName});
  return result(QStringLiteral("SaveInstSvr"));
}

bool FakeIsr::SaveInstLocal(const QString &UserCode, const QString &PW, const QString &InstName,
                            const QString &FileHashMd5, QString &) {
  call(QStringLiteral("SaveInstLocal"), {UserCode, PW, InstName, FileHashMd5});
  return result(QStringLiteral("SaveInstLocal"));
}

bool FakeIsr::UpdateXingmingMarkWarning(const QString &UserCode, const QString &PW,
                                        bool XingmingWarning, bool LowMarkWarning,
                                        double LowMarkCordon, bool HighMarkWarning,
                                        double HighMarkCordon) {
  call(QStringLiteral("UpdateXingmingMarkWarning"),
       {UserCode, PW, b(XingmingWarning), b(LowMarkWarning), n(LowMarkCordon), b(HighMarkWarning),
        n(HighMarkCordon)});
  return result(QStringLiteral("UpdateXingmingMarkWarning"));
}

bool FakeIsr::UpdateMenuedTracks(const QString &UserCode, const QString &PW,
                                 const QString &MenuedTracksAsString) {
  call(QStringLiteral("UpdateMenuedTracks"), {UserCode, PW, MenuedTracksAsString});
  return result(QStringLiteral("UpdateMenuedTracks"));
}

bool FakeIsr::UpdatePresetVisible(const QString &UserCode, const QString &PW, bool Visible) {
  call(QStringLiteral("UpdatePresetVisible"), {UserCode, PW, b(Visible)});
  return result(QStringLiteral("UpdatePresetVisible"));
}

bool FakeIsr::UpdateIV_M(const QString &UserCode, const QString &PW, bool Bool2) {
  call(QStringLiteral("UpdateIV_M"), {UserCode, PW, b(Bool2)});
  return result(QStringLiteral("UpdateIV_M"));
}

bool FakeIsr::UpdateIV_RetAllert(const QString &UserCode, const QString &PW, bool Bool2) {
  call(QStringLiteral("UpdateIV_RetAllert"), {UserCode, PW, b(Bool2)});
  return result(QStringLiteral("UpdateIV_RetAllert"));
}

bool FakeIsr::UpdatePBStyleAndAutoMEX(const QString &UserCode, const QString &PW,
                                      const QString &PBStyleAsString, bool AutoGenMEH,
                                      bool AutoGenMEL) {
  call(QStringLiteral("UpdatePBStyleAndAutoMEX"),
       {UserCode, PW, PBStyleAsString, b(AutoGenMEH), b(AutoGenMEL)});
  return result(QStringLiteral("UpdatePBStyleAndAutoMEX"));
}

bool FakeIsr::UpdateBtnBarHV(const QString &UserCode, const QString &PW, QChar hv2) {
  call(QStringLiteral("UpdateBtnBarHV"), {UserCode, PW, QString(hv2)});
  return result(QStringLiteral("UpdateBtnBarHV"));
}

bool FakeIsr::UpdateVFXOption(const QString &UserCode, const QString &PW, bool 生抽Enabled2,
                              bool 师抽Enabled2) {
  call(QStringLiteral("UpdateVFXOption"), {UserCode, PW, b(生抽Enabled2), b(师抽Enabled2)});
  return result(QStringLiteral("UpdateVFXOption"));
}

FakeIsrScope::FakeIsrScope(FakeIsr &fake) {
  // The lambda captures a copy of fake, not a reference, and each use of the factory makes a
  // further copy, since the returned unique_ptr owns and deletes its object.
  setISrFactory([fake] { return std::make_unique<FakeIsr>(fake); });
}

// Clears the factory instead of restoring the one before, so scopes must not be nested: the end of
// the inner one would leave the outer one without its fake.
FakeIsrScope::~FakeIsrScope() {
  setISrFactory({});
}
