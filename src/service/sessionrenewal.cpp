/*
 * Wraps a service proxy so that a call answered with an expired session is made once more after a
 * new login. Calls that carry a session's user code and password go through renewing(), which on
 * such a fault asks renewSession() whether a repeat is allowed and then uses the password current
 * at that moment. The login itself is done by the function given to setSessionRenewer(); while
 * none is set, the fault goes to the caller unless the password has already changed. The renewer,
 * the running flag and the reason are shared by all wrapped proxies and guarded by one mutex.
 */
#include "service/sessionrenewal.h"

#include "service/currentaccount.h"
#include "service/isr.h"
#include "service/soaperror.h"

#include <QDebug>
#include <QMutex>
#include <QScopeGuard>

namespace {

// Guards g_renewer, g_renewing and g_reason. It is not recursive, so it must not be held while the
// renewer runs.
QMutex g_mutex;
SessionRenewer g_renewer;
// A renewal under way: a call it makes itself is not renewed again.
bool g_renewing = false;
// Why the session of the renewal under way is over (the service's text).
QString g_reason;

// Whether the call made with userCode and pw, answered with an expired session, may be made
// again with CurrentPassword().
bool renewSession(const QString &userCode, const QString &pw, const QString &reason) {
  // The account changed since the call was made; repeating it would pair the old user code with
  // another account's password.
  if (userCode != CurrentUserCode())
    return false;
  // Another call of the same command renewed the session meanwhile.
  if (pw != CurrentPassword())
    return true;
  // The renewer is copied under the lock and run after its release. It may call the service
  // through a wrapped proxy or ask for SessionRenewalReason(), and both can lock g_mutex again,
  // which would deadlock if it were still held here.
  SessionRenewer renewer;
  {
    QMutexLocker lock(&g_mutex);
    // The flag is program-wide: while one renewal runs, an expired call from another thread also
    // gets its fault back instead of starting a second login.
    if (g_renewing || !g_renewer)
      return false;
    renewer = g_renewer;
    g_renewing = true;
    // Not cleared when the renewal ends; it stays until the next renewal overwrites it.
    g_reason = reason;
  }
  // Clears the flag on every way out, also when the renewer raises; a flag left set would block
  // all later renewals. It locks the mutex itself, so it has to stay outside the locked block
  // above.
  const auto done = qScopeGuard([] {
    QMutexLocker lock(&g_mutex);
    g_renewing = false;
  });
  // A renewer that returns true may have logged in another account, so the user code is compared
  // again before the call is allowed to repeat.
  return renewer() && CurrentUserCode() == userCode;
}

// Owns the wrapped proxy and forwards each operation to it. A new ISr method that takes a
// session's password belongs in renewing(); one forwarded directly hands an expired session
// straight to its caller.
class TRenewingIsr final : public ISr {
public:
  // inner must not be null, since the methods use it unchecked.
  explicit TRenewingIsr(std::unique_ptr<ISr> inner) : m_inner(std::move(inner)) {}

  // The operations from here to Logout are passed straight on: they run without a session
  // password, or with credentials that open or close a session, so there is nothing to renew and
  // repeat.
  bool TrySendDuanxin_VerificationCode(const QString &BrandNameCH, const QString &MP,
                                       const QString &forwhat, const QString &note) override {
    return m_inner->TrySendDuanxin_VerificationCode(BrandNameCH, MP, forwhat, note);
  }
  bool RetrieveUCPW(const QString &BrandRestricted, const QString &MP, const QString &vcUserInputed,
                    QString &aUserCode, qint32 &aQueryRetKind) override {
    return m_inner->RetrieveUCPW(BrandRestricted, MP, vcUserInputed, aUserCode, aQueryRetKind);
  }
  bool SubmitMP(const QString &enct) override { return m_inner->SubmitMP(enct); }
  bool TryQueryFirst(const QString &BrandNameCH, QByteArray &attachment) override {
    return m_inner->TryQueryFirst(BrandNameCH, attachment);
  }
  QByteArray Login(const QString &BrandRestricted, const QString &UserCodeOrMP, const QString &PW,
                   const QString &s1, const QString &s2, QString &notice) override {
    return m_inner->Login(BrandRestricted, UserCodeOrMP, PW, s1, s2, notice);
  }
  bool Login2023手机(const QString &BrandRestricted, const QString &bs, const QString &MP,
                     const QString &vcUserInputed, const QString &s1, const QString &s2,
                     qint32 &aQueryRetKind, qint32 &aBandVerifyRet,
                     QByteArray &attachment) override {
    return m_inner->Login2023手机(BrandRestricted, bs, MP, vcUserInputed, s1, s2, aQueryRetKind,
                                  aBandVerifyRet, attachment);
  }
  // Under renewing(), an expired session would cause a fresh login merely to log out again.
  void Logout(const QString &UserCode, const QString &PW) override {
    m_inner->Logout(UserCode, PW);
  }
  void ChangePassword(const QString &UserCode, const QString &PW1, const QString &PW2) override {
    // The lambda must send its own parameter pw, not the captured PW1, or the repeat would carry
    // the expired password again. PW2 is the same in both attempts.
    return renewing(UserCode, PW1,
                    [&](const QString &pw) { return m_inner->ChangePassword(UserCode, pw, PW2); });
  }
  void WriteUserLog(const QString &UserCode, const QString &PW, const QString &Operation,
                    const QString &Note) override {
    // Returning a void expression is valid here, so calls without a result share the template with
    // those that have one.
    return renewing(UserCode, PW, [&](const QString &pw) {
      return m_inner->WriteUserLog(UserCode, pw, Operation, Note);
    });
  }
  void LeaveWord(const QString &UserCode, const QString &PW, const QString &Text) override {
    return renewing(UserCode, PW,
                    [&](const QString &pw) { return m_inner->LeaveWord(UserCode, pw, Text); });
  }
  void ReportExecSuccess(const QString &UserCode, const QString &PW, const QString &InstName,
                         QChar Inst存储位置, qint32 TrackCount, qint32 Amount, double 预置占比,
                         double M全科均差, qint16 M列数, qint16 K大列总数, qint16 K小项总数,
                         qint16 K大列忽略数, qint16 K小项忽略数,
                         qint16 N疑似分值备注列数) override {
    return renewing(UserCode, PW, [&](const QString &pw) {
      return m_inner->ReportExecSuccess(UserCode, pw, InstName, Inst存储位置, TrackCount, Amount,
                                        预置占比, M全科均差, M列数, K大列总数, K小项总数,
                                        K大列忽略数, K小项忽略数, N疑似分值备注列数);
    });
  }
  void ReportExecFailure(const QString &UserCode, const QString &PW, const QString &InstName,
                         QChar Inst存储位置) override {
    return renewing(UserCode, PW, [&](const QString &pw) {
      return m_inner->ReportExecFailure(UserCode, pw, InstName, Inst存储位置);
    });
  }
  QList<TInstInfo> QueryInstInfos(const QString &UserCode, const QString &PW, QChar StockPosition,
                                  qint32 DaysDiffToday) override {
    return renewing(UserCode, PW, [&](const QString &pw) {
      return m_inner->QueryInstInfos(UserCode, pw, StockPosition, DaysDiffToday);
    });
  }
  QStringList QueryInstNamesLike(const QString &UserCode, const QString &PW, QChar StockPosition,
                                 const QString &InstNameNative) override {
    return renewing(UserCode, PW, [&](const QString &pw) {
      return m_inner->QueryInstNamesLike(UserCode, pw, StockPosition, InstNameNative);
    });
  }
  bool NewInstSvr(const QString &UserCode, const QString &PW, const QString &InstName,
                  qint32 TrackCount, qint32 StuCount, const QByteArray &Attachment) override {
    // The attachment and the other arguments are captured by reference without a copy, which holds
    // because the lambda does not outlive this call.
    return renewing(UserCode, PW, [&](const QString &pw) {
      return m_inner->NewInstSvr(UserCode, pw, InstName, TrackCount, StuCount, Attachment);
    });
  }
  bool NewInstLocal(const QString &UserCode, const QString &PW, const QString &InstName,
                    const QString &FileHashMd5, qint32 TrackCount, qint32 StuCount,
                    QString &aDatetime) override {
    // aDatetime is the caller's variable in both attempts, so after a repeat it holds what the
    // second one wrote. The other output parameters below work the same way.
    return renewing(UserCode, PW, [&](const QString &pw) {
      return m_inner->NewInstLocal(UserCode, pw, InstName, FileHashMd5, TrackCount, StuCount,
                                   aDatetime);
    });
  }
  bool NewInstNoStock(const QString &UserCode, const QString &PW, const QString &InstName,
                      qint32 TrackCount, qint32 StuCount) override {
    return renewing(UserCode, PW, [&](const QString &pw) {
      return m_inner->NewInstNoStock(UserCode, pw, InstName, TrackCount, StuCount);
    });
  }
  bool LoadInstSvr(const QString &UserCode, const QString &PW, const QString &InstName,
                   QByteArray &Attachment) override {
    return renewing(UserCode, PW, [&](const QString &pw) {
      return m_inner->LoadInstSvr(UserCode, pw, InstName, Attachment);
    });
  }
  bool LoadInstLocalTry(const QString &UserCode, const QString &PW, const QString &FileInstName,
                        const QString &FileHashMD5, const QString &FileEditTime) override {
    // A caller such as settleTaskFile reads the password once and uses it for several calls. If
    // the first of them renews the session, a later one that faults with the old password finds a
    // different CurrentPassword() and is repeated without another login.
    return renewing(UserCode, PW, [&](const QString &pw) {
      return m_inner->LoadInstLocalTry(UserCode, pw, FileInstName, FileHashMD5, FileEditTime);
    });
  }
  bool SaveInstSvr(const QString &UserCode, const QString &PW, const QString &InstName,
                   const QByteArray &Attachment, QString &ret) override {
    return renewing(UserCode, PW, [&](const QString &pw) {
      return m_inner->SaveInstSvr(UserCode, pw, InstName, Attachment, ret);
    });
  }
  bool SaveInstLocal(const QString &UserCode, const QString &PW, const QString &InstName,
                     const QString &FileHashMd5, QString &aDateTime) override {
    // A fault that is not renewed leaves here as an exception, not as false. CommitLocalTaskFile
    // depends on that difference: it keeps the new file on an exception and treats false as a
    // refusal.
    return renewing(UserCode, PW, [&](const QString &pw) {
      return m_inner->SaveInstLocal(UserCode, pw, InstName, FileHashMd5, aDateTime);
    });
  }
  bool UpdateXingmingMarkWarning(const QString &UserCode, const QString &PW, bool XingmingWarning,
                                 bool LowMarkWarning, double LowMarkCordon, bool HighMarkWarning,
                                 double HighMarkCordon) override {
    return renewing(UserCode, PW, [&](const QString &pw) {
      return m_inner->UpdateXingmingMarkWarning(UserCode, pw, XingmingWarning, LowMarkWarning,
                                                LowMarkCordon, HighMarkWarning, HighMarkCordon);
    });
  }
  bool UpdateMenuedTracks(const QString &UserCode, const QString &PW,
                          const QString &MenuedTracksAsString) override {
    return renewing(UserCode, PW, [&](const QString &pw) {
      return m_inner->UpdateMenuedTracks(UserCode, pw, MenuedTracksAsString);
    });
  }
  bool UpdatePresetVisible(const QString &UserCode, const QString &PW, bool Visible) override {
    return renewing(UserCode, PW, [&](const QString &pw) {
      return m_inner->UpdatePresetVisible(UserCode, pw, Visible);
    });
  }
  bool UpdateIV_M(const QString &UserCode, const QString &PW, bool Bool2) override {
    return renewing(UserCode, PW,
                    [&](const QString &pw) { return m_inner->UpdateIV_M(UserCode, pw, Bool2); });
  }
  bool UpdateIV_RetAllert(const QString &UserCode, const QString &PW, bool Bool2) override {
    return renewing(UserCode, PW, [&](const QString &pw) {
      return m_inner->UpdateIV_RetAllert(UserCode, pw, Bool2);
    });
  }
  bool UpdatePBStyleAndAutoMEX(const QString &UserCode, const QString &PW,
                               const QString &PBStyleAsString, bool AutoGenMEH,
                               bool AutoGenMEL) override {
    return renewing(UserCode, PW, [&](const QString &pw) {
      return m_inner->UpdatePBStyleAndAutoMEX(UserCode, pw, PBStyleAsString, AutoGenMEH,
                                              AutoGenMEL);
    });
  }
  bool UpdateBtnBarHV(const QString &UserCode, const QString &PW, QChar hv2) override {
    return renewing(UserCode, PW,
                    [&](const QString &pw) { return m_inner->UpdateBtnBarHV(UserCode, pw, hv2); });
  }
  bool UpdateVFXOption(const QString &UserCode, const QString &PW, bool 生抽Enabled2,
                       bool 师抽Enabled2) override {
    return renewing(UserCode, PW, [&](const QString &pw) {
      return m_inner->UpdateVFXOption(UserCode, pw, 生抽Enabled2, 师抽Enabled2);
    });
  }

private:
  // The return type follows the lambda, so a bool, a list or void passes through unchanged.
  template <class Call>
  static auto renewing(const QString &userCode, const QString &pw, Call &&call)
      -> decltype(call(pw)) {
    try {
      return call(pw);
    } catch (const SoapFaultError &e) {
      // isSessionOver is tested first, so any other fault is rethrown without a login. The bare
      // throw keeps the original exception object and its type.
      if (!isSessionOver(e) || !renewSession(userCode, pw, sessionOverText(e)))
        throw;
      qInfo().noquote() << "session over: logged in again, the call is repeated";
    }
    // Stands outside the try, so a second expired answer reaches the caller and no operation is
    // sent more than twice. For example, a call with "p1" faults, the renewer logs in and the
    // current password is "p2", the call goes out with "p2", and whatever that gives is final.
    return call(CurrentPassword());
  }

  std::unique_ptr<ISr> m_inner;
};

} // namespace

// An empty function turns renewal off. A renewal already running works on its own copy and is not
// affected.
void setSessionRenewer(SessionRenewer renewer) {
  QMutexLocker lock(&g_mutex);
  g_renewer = std::move(renewer);
}

QString SessionRenewalReason() {
  QMutexLocker lock(&g_mutex);
  // The fallback covers the time before the first renewal and a fault that came without a text.
  return g_reason.isEmpty() ? kSessionExpiredText : g_reason;
}

// Takes over ownership of inner, which from then on is reached only through the returned proxy.
std::unique_ptr<ISr> WithSessionRenewal(std::unique_ptr<ISr> inner) {
  return std::make_unique<TRenewingIsr>(std::move(inner));
}
