#pragma once
// The two kinds of failure of a service call. Both are KwErrors, so code that catches
// KwError still sees them; callers that must tell them apart catch the kind they need.
//
// SoapTransportError: no connection, an HTTP error status other than a SOAP fault, a
// time-out, a dropped connection. Shown to the operator as kTransportFailureText.
// SoapFaultError: the service answered with a SOAP fault, or its reply could not be read.

#include "foundation/kwerror.h"

inline const QString kTransportFailureText = QStringLiteral("服务连接失败，请检查网络");

class SoapTransportError : public KwError {
public:
  explicit SoapTransportError(const QString &detail)
      : KwError(kTransportFailureText), m_detail(detail) {}
  // What went wrong, for logs (never shown as the message).
  const QString &detail() const noexcept { return m_detail; }

private:
  QString m_detail;
};

class SoapFaultError : public KwError {
public:
  SoapFaultError(const QString &faultCode, const QString &faultString)
      : KwError(faultString), m_faultCode(faultCode) {}
  const QString &faultCode() const noexcept { return m_faultCode; }

private:
  QString m_faultCode;
};

// The service answers a call made with a login token that has outlived its lifetime with a
// fault of this code (its text says so too). It is not a wrong password: the client logs in
// again and repeats the call.
inline const QString kSessionExpiredFaultCode = QStringLiteral("SOAP-ENV:Client.SessionExpired");
inline const QString kSessionExpiredText = QStringLiteral("登录已过期，请重新登录");

inline bool isSessionExpired(const SoapFaultError &e) {
  return e.faultCode() == kSessionExpiredFaultCode;
}

// The fault of a call made with the token of a session that has ended before its time: it
// logged out, or the account's password was changed or recovered elsewhere. No wrong
// password either: the client asks for a login as for an expired one.
inline const QString kSessionEndedFaultCode = QStringLiteral("SOAP-ENV:Client.SessionEnded");
inline const QString kSessionEndedText = QStringLiteral("登录已失效，请重新登录");

// The call's session is over (expired or ended): only a new login helps.
inline bool isSessionOver(const SoapFaultError &e) {
  return isSessionExpired(e) || e.faultCode() == kSessionEndedFaultCode;
}
// What the operator is told of a call whose session is over.
inline QString sessionOverText(const SoapFaultError &e) {
  return isSessionExpired(e) ? kSessionExpiredText : kSessionEndedText;
}
