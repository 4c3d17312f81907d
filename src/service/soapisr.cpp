/*
 * Turns each service operation into a named request message, posts it and unpacks the reply. The
 * operation methods add their parameters as named parts, hand the message to SoapIsr::call, and
 * read the part "return" or further parts from what comes back. SoapIsr::call does the HTTP
 * exchange and passes status, content type and body to readSoapReply, which decides between a
 * usable reply and the two exception kinds. GetISr builds the object callers work with, from the
 * installed factory or from the install settings, wrapped for session renewal; callWithRetry
 * repeats a whole piece of work around such calls.
 */
#include "service/soapisr.h"

#include "foundation/kwerror.h"
#include "service/installsettings.h"
#include "service/sessionrenewal.h"
#include "service/soaperror.h"
#include "service/soapmime.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>

using namespace Qt::Literals::StringLiterals;

namespace {

// Empty until setISrFactory fills it. While it holds a function, GetISr builds from it and does
// not ask for the install settings.
std::function<std::unique_ptr<ISr>()> g_factory;

// Network-level failures (connection, proxy, TLS, time-out, broken HTTP framing).
bool isTransportError(QNetworkReply::NetworkError e) {
  // Qt numbers its errors in bands. 1 to 199 (connection, proxy) and 300 to 399 (protocol) mean
  // there is no usable HTTP answer. The content and server bands must give false, because there a
  // status and body did arrive: HTTP 500 is reported as 401 in Qt's numbering, and its body may
  // hold the SOAP fault that readSoapReply has to see.
  const int code = int(e);
  return (code >= 1 && code < 200) || (code >= 300 && code < 400);
}

// A request of an operation that begins with the user's code and password.
SoapMessage userRequest(const QString &operation, const QString &UserCode, const QString &PW) {
  // The result is not sent yet: the operation method appends its own parts after these two and
  // passes it to call.
  SoapMessage m(operation);
  m.addText(u"UserCode"_s, UserCode);
  m.addText(u"PW"_s, PW);
  return m;
}

} // namespace

bool isLoopbackHost(const QString &host) {
  if (host.compare("localhost"_L1, Qt::CaseInsensitive) == 0)
    return true;
  QHostAddress a;
  return a.setAddress(host) && a.isLoopback();
}

SoapMessage readSoapReply(const QString &operation, int httpStatus, const QByteArray &contentType,
                          const QByteArray &body) {
  // Other statuses are turned away before decoding, so the HTML page of a 404 is never parsed as
  // SOAP. A status of 0, which call passes when the reply carries none, ends here too.
  if (httpStatus != 200 && httpStatus != 500)
    throw SoapTransportError(u"HTTP %1"_s.arg(httpStatus));
  SoapMessage m;
  // A SoapFaultError from the decoder means the body could not be read, not that the service sent
  // a fault, so it is translated here before it can be mistaken for one.
  try {
    m = decodeSoapBody(contentType, body);
  } catch (const SoapFaultError &e) {
    // An unreadable body under HTTP 500 is a plain server error and counts as transport. Under
    // HTTP 200 it stays a fault, with the general client code, which isSessionOver does not match,
    // so it starts no new login.
    if (httpStatus == 500)
      throw SoapTransportError(u"HTTP 500 without a SOAP fault"_s);
    throw SoapFaultError(u"SOAP-ENV:Client"_s, u"unreadable reply: "_s + e.message());
  }
  // Must come before the status test below, since a fault may arrive with 200 as well as 500 and
  // its code has to reach the caller for isSessionOver to work.
  if (m.isFault())
    throw SoapFaultError(m.faultCode(), m.faultString());
  // Only a readable message that is no fault gets this far, and under HTTP 500 that is not
  // accepted as a result.
  if (httpStatus != 200)
    throw SoapTransportError(u"HTTP 500 without a SOAP fault"_s);
  // For "Logout" the element must be exactly "LogoutResponse". The check keeps a method from
  // reading its parts out of another operation's reply.
  if (m.element() != operation + "Response"_L1)
    throw SoapFaultError(u"SOAP-ENV:Client"_s,
                         u"unexpected reply element "_s + m.element() + u" to "_s + operation);
  return m;
}

SoapIsr::SoapIsr(const QUrl &endpoint, int timeoutMs)
    : m_endpoint(endpoint), m_timeoutMs(timeoutMs),
      m_nam(std::make_unique<QNetworkAccessManager>()) {
  // Set on the manager, so it holds for all calls of this object. For other hosts the manager
  // keeps its default proxy handling.
  if (isLoopbackHost(endpoint.host()))
    m_nam->setProxy(QNetworkProxy::NoProxy);
}

// Defined here and not in the header, where QNetworkAccessManager is only declared: deleting it
// through the unique_ptr needs the complete type.
SoapIsr::~SoapIsr() = default;

// Every operation method goes through this one function, so an override sees all the messages. It
// returns only with a checked reply; each failure leaves as an exception, which is why the methods
// below test nothing after it.
SoapMessage SoapIsr::call(const SoapMessage &request) {
  if (!QCoreApplication::instance())
    kwRaise(u"SoapIsr.call: no QCoreApplication"_s);
  const SoapHttpBody body = encodeSoapBody(request);
  // The limit is on the encoded body, and is tested before anything is sent. A body of exactly the
  // limit still goes out; the same limit is applied to the reply below.
  if (body.body.size() > kMaxSoapBodyBytes)
    throw SoapFaultError(u"SOAP-ENV:Client"_s, u"任务数据过大，无法发送"_s);
  QNetworkRequest r(m_endpoint);
  // Has to be the type the encoder returned with this very body, as the receiver needs it to take
  // the body apart.
  r.setHeader(QNetworkRequest::ContentTypeHeader, body.contentType);
  // The header value is a quoted string. It is converted as UTF-8 because an operation name can
  // hold non-ASCII characters, as Login2023手机 does.
  r.setRawHeader("SOAPAction", '"' + (kIsrActionPrefix + request.element()).toUtf8() + '"');
  // When the time runs out Qt aborts the reply with an error from the band below 200, so it comes
  // out as a SoapTransportError.
  r.setTransferTimeout(m_timeoutMs);
  // Keeps the exchange on HTTP/1.1; Qt 6 allows HTTP/2 unless told otherwise.
  r.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
  // A redirect is not followed: a 302 comes back as the reply itself and readSoapReply raises
  // "HTTP 302". Following it could turn the POST into a GET without the body.
  r.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);

  // The reply belongs to this function and is deleted on every way out, exceptions included. The
  // manager would not delete it by itself.
  std::unique_ptr<QNetworkReply> reply(m_nam->post(r, body.body));
  bool tooLarge = false;
  // Declared after reply and tooLarge so that it is destroyed first. It is the context object of
  // the lambda below, which holds references to both; its end cuts that connection while they
  // still exist.
  QEventLoop loop;
  QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
  QObject::connect(reply.get(), &QNetworkReply::downloadProgress, &loop,
                   [&](qint64 received, qint64 total) {
                     // Both numbers are needed. total catches an announced size at the first
                     // progress signal, but is -1 when the length is unknown; then received stops
                     // the download once it has passed the limit.
                     if (received > kMaxSoapBodyBytes || total > kMaxSoapBodyBytes) {
                       tooLarge = true;
                       // Aborting makes the reply emit finished, which ends the wait.
                       reply->abort();
                     }
                   });
  // A reply that has already finished will not emit finished again, so entering the loop then
  // would wait forever. While it runs, timers and queued signals are still delivered: other code
  // of the program, even another service call, can run before this one returns.
  if (!reply->isFinished())
    loop.exec(QEventLoop::ExcludeUserInputEvents);

  // Must precede the transport test: the abort above leaves the reply with a cancelled error,
  // which would otherwise be reported as a connection failure.
  if (tooLarge)
    throw SoapFaultError(u"SOAP-ENV:Client"_s, u"reply too large"_s);
  if (isTransportError(reply->error()))
    throw SoapTransportError(reply->errorString());
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  const QByteArray contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
  return readSoapReply(request.element(), status, contentType, reply->readAll());
}

bool SoapIsr::TrySendDuanxin_VerificationCode(const QString &BrandNameCH, const QString &MP,
                                              const QString &forwhat, const QString &note) {
  SoapMessage m(u"TrySendDuanxin_VerificationCode"_s);
  m.addText(u"BrandNameCH"_s, BrandNameCH);
  m.addText(u"MP"_s, MP);
  m.addText(u"forwhat"_s, forwhat);
  m.addText(u"note"_s, note);
  // A false here is the service's own answer; a call that failed has thrown instead. The same
  // holds for the other methods that return a bool.
  return call(m).boolean(u"return"_s);
}

bool SoapIsr::RetrieveUCPW(const QString &BrandRestricted, const QString &MP,
                           const QString &vcUserInputed, QString &aUserCode,
                           qint32 &aQueryRetKind) {
  SoapMessage m(u"RetrieveUCPW"_s);
  m.addText(u"BrandRestricted"_s, BrandRestricted);
  m.addText(u"MP"_s, MP);
  m.addText(u"vcUserInputed"_s, vcUserInputed);
  // aUserCode and aQueryRetKind travel both ways: the caller's values are sent, then replaced from
  // the reply. They are assigned after call has returned, so a call that throws leaves them
  // untouched, while an answer of false still overwrites them. The other methods with reference
  // parameters assign them in the same order.
  m.addText(u"aUserCode"_s, aUserCode);
  m.addInt(u"aQueryRetKind"_s, aQueryRetKind);
  const SoapMessage r = call(m);
  const bool ok = r.boolean(u"return"_s);
  aUserCode = r.text(u"aUserCode"_s);
  aQueryRetKind = r.int32(u"aQueryRetKind"_s);
  return ok;
}

bool SoapIsr::SubmitMP(const QString &enct) {
  SoapMessage m(u"SubmitMP"_s);
  m.addText(u"enct"_s, enct);
  return call(m).boolean(u"return"_s);
}

bool SoapIsr::TryQueryFirst(const QString &BrandNameCH, QByteArray &attachment) {
  SoapMessage m(u"TryQueryFirst"_s);
  m.addText(u"BrandNameCH"_s, BrandNameCH);
  // Sent as the caller filled it, then replaced by the bytes of the reply.
  m.addAttachment(u"attachment"_s, attachment);
  const SoapMessage r = call(m);
  const bool ok = r.boolean(u"return"_s);
  attachment = r.attachment(u"attachment"_s);
  return ok;
}

QByteArray SoapIsr::Login(const QString &BrandRestricted, const QString &UserCodeOrMP,
                          const QString &PW, const QString &s1, const QString &s2,
                          QString &notice) {
  SoapMessage m(u"Login"_s);
  m.addText(u"BrandRestricted"_s, BrandRestricted);
  m.addText(u"UserCodeOrMP"_s, UserCodeOrMP);
  m.addText(u"PW"_s, PW);
  m.addText(u"s1"_s, s1);
  m.addText(u"s2"_s, s2);
  m.addText(u"notice"_s, notice);
  const SoapMessage r = call(m);
  notice = r.text(u"notice"_s);
  // Unlike the other operations, "return" is an attachment here, so the caller gets raw bytes and
  // no separate success flag.
  return r.attachment(u"return"_s);
}

bool SoapIsr::Login2023手机(const QString &BrandRestricted, const QString &bs, const QString &MP,
                            const QString &vcUserInputed, const QString &s1, const QString &s2,
                            qint32 &aQueryRetKind, qint32 &aBandVerifyRet, QByteArray &attachment) {
  // The non-ASCII name is part of the protocol: it names the request element, goes into the
  // SOAPAction header and is expected back with "Response" appended.
  SoapMessage m(u"Login2023手机"_s);
  m.addText(u"BrandRestricted"_s, BrandRestricted);
  m.addText(u"bs"_s, bs);
  m.addText(u"MP"_s, MP);
  m.addText(u"vcUserInputed"_s, vcUserInputed);
  m.addText(u"s1"_s, s1);
  m.addText(u"s2"_s, s2);
  m.addInt(u"aQueryRetKind"_s, aQueryRetKind);
  m.addInt(u"aBandVerifyRet"_s, aBandVerifyRet);
  m.addAttachment(u"attachment"_s, attachment);
  const SoapMessage r = call(m);
  const bool ok = r.boolean(u"return"_s);
  aQueryRetKind = r.int32(u"aQueryRetKind"_s);
  aBandVerifyRet = r.int32(u"aBandVerifyRet"_s);
  attachment = r.attachment(u"attachment"_s);
  return ok;
}

void SoapIsr::Logout(const QString &UserCode, const QString &PW) {
  SoapMessage m = userRequest(u"Logout"_s, UserCode, PW);
  // The reply's content is not used, but the call still waits for it and still throws on a fault
  // or a failed connection. This applies to the other void operations too.
  call(m);
}

void SoapIsr::ChangePassword(const QString &UserCode, const QString &PW1, const QString &PW2) {
  // Built without userRequest, because this operation has no part named PW: its two passwords go
  // as PW1 and PW2.
  SoapMessage m(u"ChangePassword"_s);
  m.addText(u"UserCode"_s, UserCode);
  m.addText(u"PW1"_s, PW1);
  m.addText(u"PW2"_s, PW2);
  call(m);
}

void SoapIsr::WriteUserLog(const QString &UserCode, const QString &PW, const QString &Operation,
                           const QString &Note) {
  SoapMessage m = userRequest(u"WriteUserLog"_s, UserCode, PW);
  m.addText(u"Operation"_s, Operation);
  m.addText(u"Note"_s, Note);
  call(m);
}

void SoapIsr::LeaveWord(const QString &UserCode, const QString &PW, const QString &Text) {
  SoapMessage m = userRequest(u"LeaveWord"_s, UserCode, PW);
  m.addText(u"Text"_s, Text);
  call(m);
}

void SoapIsr::ReportExecSuccess(const QString &UserCode, const QString &PW, const QString &InstName,
                                QChar Inst存储位置, qint32 TrackCount, qint32 Amount,
                                double 预置占比, double M全科均差, qint16 M列数, qint16 K大列总数,
                                qint16 K小项总数, qint16 K大列忽略数, qint16 K小项忽略数,
                                qint16 N疑似分值备注列数) {
  // The part names, Chinese ones included, are the names sent to the service, so renaming a
  // parameter must not change the string beside it. Each part is added with the function for its
  // C++ type: qint16 by addShort, qint32 by addInt, double by addDouble.
  SoapMessage m = userRequest(u"ReportExecSuccess"_s, UserCode, PW);
  m.addText(u"InstName"_s, InstName);
  m.addChar(u"Inst存储位置"_s, Inst存储位置);
  m.addInt(u"TrackCount"_s, TrackCount);
  m.addInt(u"Amount"_s, Amount);
  m.addDouble(u"预置占比"_s, 预置占比);
  m.addDouble(u"M全科均差"_s, M全科均差);
  m.addShort(u"M列数"_s, M列数);
  m.addShort(u"K大列总数"_s, K大列总数);
  m.addShort(u"K小项总数"_s, K小项总数);
  m.addShort(u"K大列忽略数"_s, K大列忽略数);
  m.addShort(u"K小项忽略数"_s, K小项忽略数);
  m.addShort(u"N疑似分值备注列数"_s, N疑似分值备注列数);
  call(m);
}

void SoapIsr::ReportExecFailure(const QString &UserCode, const QString &PW, const QString &InstName,
                                QChar Inst存储位置) {
  SoapMessage m = userRequest(u"ReportExecFailure"_s, UserCode, PW);
  m.addText(u"InstName"_s, InstName);
  m.addChar(u"Inst存储位置"_s, Inst存储位置);
  call(m);
}

QList<TInstInfo> SoapIsr::QueryInstInfos(const QString &UserCode, const QString &PW,
                                         QChar StockPosition, qint32 DaysDiffToday) {
  SoapMessage m = userRequest(u"QueryInstInfos"_s, UserCode, PW);
  m.addChar(u"StockPosition"_s, StockPosition);
  m.addInt(u"DaysDiffToday"_s, DaysDiffToday);
  return call(m).instInfoArray(u"return"_s);
}

QStringList SoapIsr::QueryInstNamesLike(const QString &UserCode, const QString &PW,
                                        QChar StockPosition, const QString &InstNameNative) {
  SoapMessage m = userRequest(u"QueryInstNamesLike"_s, UserCode, PW);
  m.addChar(u"StockPosition"_s, StockPosition);
  m.addText(u"InstNameNative"_s, InstNameNative);
  return call(m).textArray(u"return"_s);
}

bool SoapIsr::NewInstSvr(const QString &UserCode, const QString &PW, const QString &InstName,
                         qint32 TrackCount, qint32 StuCount, const QByteArray &Attachment) {
  SoapMessage m = userRequest(u"NewInstSvr"_s, UserCode, PW);
  m.addText(u"InstName"_s, InstName);
  m.addInt(u"TrackCount"_s, TrackCount);
  m.addInt(u"StuCount"_s, StuCount);
  m.addAttachment(u"Attachment"_s, Attachment);
  return call(m).boolean(u"return"_s);
}

bool SoapIsr::NewInstLocal(const QString &UserCode, const QString &PW, const QString &InstName,
                           const QString &FileHashMd5, qint32 TrackCount, qint32 StuCount,
                           QString &aDatetime) {
  SoapMessage m = userRequest(u"NewInstLocal"_s, UserCode, PW);
  m.addText(u"InstName"_s, InstName);
  m.addText(u"FileHashMd5"_s, FileHashMd5);
  m.addInt(u"TrackCount"_s, TrackCount);
  m.addInt(u"StuCount"_s, StuCount);
  // XML names are case-sensitive and the spelling differs between operations: aDatetime here but
  // aDateTime in SaveInstLocal, FileHashMd5 here but FileHashMD5 in LoadInstLocalTry. The name
  // read back below must match the one this operation uses.
  m.addText(u"aDatetime"_s, aDatetime);
  const SoapMessage r = call(m);
  const bool ok = r.boolean(u"return"_s);
  aDatetime = r.text(u"aDatetime"_s);
  return ok;
}

bool SoapIsr::NewInstNoStock(const QString &UserCode, const QString &PW, const QString &InstName,
                             qint32 TrackCount, qint32 StuCount) {
  SoapMessage m = userRequest(u"NewInstNoStock"_s, UserCode, PW);
  m.addText(u"InstName"_s, InstName);
  m.addInt(u"TrackCount"_s, TrackCount);
  m.addInt(u"StuCount"_s, StuCount);
  return call(m).boolean(u"return"_s);
}

bool SoapIsr::LoadInstSvr(const QString &UserCode, const QString &PW, const QString &InstName,
                          QByteArray &Attachment) {
  // Attachment is output only: its old content is not sent, unlike in TryQueryFirst, but it is
  // replaced even when the result is false.
  SoapMessage m = userRequest(u"LoadInstSvr"_s, UserCode, PW);
  m.addText(u"InstName"_s, InstName);
  const SoapMessage r = call(m);
  const bool ok = r.boolean(u"return"_s);
  Attachment = r.attachment(u"Attachment"_s);
  return ok;
}

bool SoapIsr::LoadInstLocalTry(const QString &UserCode, const QString &PW,
                               const QString &FileInstName, const QString &FileHashMD5,
                               const QString &FileEditTime) {
  SoapMessage m = userRequest(u"LoadInstLocalTry"_s, UserCode, PW);
  // Only the name, hash and edit time are sent; the file's content is not part of this request.
  m.addText(u"FileInstName"_s, FileInstName);
  m.addText(u"FileHashMD5"_s, FileHashMD5);
  m.addText(u"FileEditTime"_s, FileEditTime);
  return call(m).boolean(u"return"_s);
}

bool SoapIsr::SaveInstSvr(const QString &UserCode, const QString &PW, const QString &InstName,
                          const QByteArray &Attachment, QString &ret) {
  SoapMessage m = userRequest(u"SaveInstSvr"_s, UserCode, PW);
  m.addText(u"InstName"_s, InstName);
  m.addAttachment(u"Attachment"_s, Attachment);
  // ret goes out with the caller's text and comes back with the service's, whereas Attachment is
  // only sent.
  m.addText(u"ret"_s, ret);
  const SoapMessage r = call(m);
  const bool ok = r.boolean(u"return"_s);
  ret = r.text(u"ret"_s);
  return ok;
}

bool SoapIsr::SaveInstLocal(const QString &UserCode, const QString &PW, const QString &InstName,
                            const QString &FileHashMd5, QString &aDateTime) {
  SoapMessage m = userRequest(u"SaveInstLocal"_s, UserCode, PW);
  m.addText(u"InstName"_s, InstName);
  m.addText(u"FileHashMd5"_s, FileHashMd5);
  m.addText(u"aDateTime"_s, aDateTime);
  const SoapMessage r = call(m);
  const bool ok = r.boolean(u"return"_s);
  aDateTime = r.text(u"aDateTime"_s);
  return ok;
}

bool SoapIsr::UpdateXingmingMarkWarning(const QString &UserCode, const QString &PW,
                                        bool XingmingWarning, bool LowMarkWarning,
                                        double LowMarkCordon, bool HighMarkWarning,
                                        double HighMarkCordon) {
  SoapMessage m = userRequest(u"UpdateXingmingMarkWarning"_s, UserCode, PW);
  m.addBool(u"XingmingWarning"_s, XingmingWarning);
  m.addBool(u"LowMarkWarning"_s, LowMarkWarning);
  m.addDouble(u"LowMarkCordon"_s, LowMarkCordon);
  m.addBool(u"HighMarkWarning"_s, HighMarkWarning);
  m.addDouble(u"HighMarkCordon"_s, HighMarkCordon);
  return call(m).boolean(u"return"_s);
}

bool SoapIsr::UpdateMenuedTracks(const QString &UserCode, const QString &PW,
                                 const QString &MenuedTracksAsString) {
  SoapMessage m = userRequest(u"UpdateMenuedTracks"_s, UserCode, PW);
  m.addText(u"MenuedTracksAsString"_s, MenuedTracksAsString);
  return call(m).boolean(u"return"_s);
}

namespace {

// Builds, without sending, the request of an operation whose only own parameter is one flag. name
// is the part's name on the wire and differs by operation: "Visible" for UpdatePresetVisible,
// "Bool2" for UpdateIV_M and UpdateIV_RetAllert.
SoapMessage boolUpdate(const QString &op, const QString &UserCode, const QString &PW,
                       const QString &name, bool value) {
  SoapMessage m = userRequest(op, UserCode, PW);
  m.addBool(name, value);
  return m;
}

} // namespace

bool SoapIsr::UpdatePresetVisible(const QString &UserCode, const QString &PW, bool Visible) {
  return call(boolUpdate(u"UpdatePresetVisible"_s, UserCode, PW, u"Visible"_s, Visible))
      .boolean(u"return"_s);
}

bool SoapIsr::UpdateIV_M(const QString &UserCode, const QString &PW, bool Bool2) {
  return call(boolUpdate(u"UpdateIV_M"_s, UserCode, PW, u"Bool2"_s, Bool2)).boolean(u"return"_s);
}

bool SoapIsr::UpdateIV_RetAllert(const QString &UserCode, const QString &PW, bool Bool2) {
  return call(boolUpdate(u"UpdateIV_RetAllert"_s, UserCode, PW, u"Bool2"_s, Bool2))
      .boolean(u"return"_s);
}

bool SoapIsr::UpdatePBStyleAndAutoMEX(const QString &UserCode, const QString &PW,
                                      const QString &PBStyleAsString, bool AutoGenMEH,
                                      bool AutoGenMEL) {
  SoapMessage m = userRequest(u"UpdatePBStyleAndAutoMEX"_s, UserCode, PW);
  m.addText(u"PBStyleAsString"_s, PBStyleAsString);
  m.addBool(u"AutoGenMEH"_s, AutoGenMEH);
  m.addBool(u"AutoGenMEL"_s, AutoGenMEL);
  return call(m).boolean(u"return"_s);
}

bool SoapIsr::UpdateBtnBarHV(const QString &UserCode, const QString &PW, QChar hv2) {
  SoapMessage m = userRequest(u"UpdateBtnBarHV"_s, UserCode, PW);
  m.addChar(u"hv2"_s, hv2);
  return call(m).boolean(u"return"_s);
}

bool SoapIsr::UpdateVFXOption(const QString &UserCode, const QString &PW, bool 生抽Enabled2,
                              bool 师抽Enabled2) {
  SoapMessage m = userRequest(u"UpdateVFXOption"_s, UserCode, PW);
  m.addBool(u"生抽Enabled2"_s, 生抽Enabled2);
  m.addBool(u"师抽Enabled2"_s, 师抽Enabled2);
  return call(m).boolean(u"return"_s);
}

// Each call makes a new object, owned by the caller; a SoapIsr made here brings its own network
// manager.
std::unique_ptr<ISr> GetISr() {
  // What the factory makes is wrapped as well, so an expired session is renewed with a substituted
  // ISr too.
  if (g_factory)
    return WithSessionRenewal(g_factory());
  // Asked for at each call, not kept here; an object already handed out keeps the endpoint and
  // time-out it was built with.
  const InstallSettings s = installSettings();
  return WithSessionRenewal(std::make_unique<SoapIsr>(QUrl(s.endpoint), s.timeoutMs));
}

// Affects later GetISr calls only; objects already handed out stay as they are. An empty function
// brings back the SoapIsr built from the install settings.
void setISrFactory(std::function<std::unique_ptr<ISr>()> factory) {
  g_factory = std::move(factory);
}

// Runs call until it returns without throwing, and tells whether it did. With attempts = 3 and two
// failures before a success, call runs three times, onFailure twice, and the result is true. Only
// KwErrors count as failures; any other exception passes through, as does one thrown by onFailure.
// There is no pause between attempts, and call must bear being run again from its start.
bool callWithRetry(int attempts, const std::function<void()> &call,
                   const std::function<void(const KwError &)> &onFailure) {
  // At least one attempt is made, even when attempts is 0 or negative.
  for (int i = 0; i < qMax(1, attempts); ++i) {
    try {
      call();
      return true;
    } catch (const SoapFaultError &e) {
      // Reported before the session test, so onFailure also hears of the failure that ends the
      // loop early. Other faults go on to the next attempt like any KwError. This handler has to
      // stand before the KwError one, which would catch the derived type first.
      if (onFailure)
        onFailure(e);
      // The operator declined to log in again: asking again at once helps nobody.
      if (isSessionOver(e))
        return false;
    } catch (const KwError &e) {
      if (onFailure)
        onFailure(e);
    }
  }
  return false;
}
