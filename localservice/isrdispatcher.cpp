/*
 * Turns a SOAP request into a call on an ISr object and the object's results back into a reply.
 * One table, keyed by operation name, holds for each operation a lambda that reads the parameters,
 * makes the call and writes what comes back. dispatchIsrRequest looks up the request's element
 * there and runs the lambda, while isrRequestKind uses the same table to tell, from the name
 * alone, how large and how trusted a body may be. The table is the only shared state and is never
 * changed once built.
 */
#include "localservice/isrdispatcher.h"

#include "service/soaperror.h"

#include <QHash>
#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace {

using Handler = std::function<void(ISr &, const SoapMessage &, SoapMessage &)>;

// Lets the lambdas pass plain u"..." literals. fromUtf16 gets no length, so name must end in a
// zero character, as a literal does.
QString T(const SoapMessage &m, const char16_t *name) {
  return m.text(QString::fromUtf16(name));
}

// The table is built on the first call, whichever function makes it, and C++ lets only one thread
// build it. Later lookups only read it, so they need no lock. Keys match exactly, case included.
// An operation added here counts as Authenticated until isrRequestKind says otherwise.
const QHash<QString, Handler> &handlers() {
  static const QHash<QString, Handler> table = {
      {u"TrySendDuanxin_VerificationCode"_s,
       [](ISr &s, const SoapMessage &q, SoapMessage &r) {
         // Parameter names are those of the wire format and differ in spelling between operations,
         // so copy them exactly. C++ leaves the order in which arguments are evaluated open: with
         // two malformed parameters, either may raise the fault.
         r.addBool(u"return"_s, s.TrySendDuanxin_VerificationCode(T(q, u"BrandNameCH"), T(q, u"MP"),
                                                                  T(q, u"forwhat"), T(q, u"note")));
       }},
      {u"RetrieveUCPW"_s,
       [](ISr &s, const SoapMessage &q, SoapMessage &r) {
         // In-out parameters start with the client's values, so whatever the service leaves alone
         // is echoed. With LocalIsr a wrong code gives kind 0 and a number without an account
         // gives 1, both with the user code as sent; success replaces the user code and leaves
         // kind as it came.
         QString user = T(q, u"aUserCode");
         qint32 kind = q.int32(u"aQueryRetKind"_s);
         // The call is a statement of its own because it changes user and kind, which must be read
         // only after it has returned.
         const bool ok = s.RetrieveUCPW(T(q, u"BrandRestricted"), T(q, u"MP"),
                                        T(q, u"vcUserInputed"), user, kind);
         r.addBool(u"return"_s, ok);
         r.addText(u"aUserCode"_s, user);
         r.addInt(u"aQueryRetKind"_s, kind);
       }},
      {u"SubmitMP"_s, [](ISr &s, const SoapMessage &q,
                         SoapMessage &r) { r.addBool(u"return"_s, s.SubmitMP(T(q, u"enct"))); }},
      {u"TryQueryFirst"_s,
       [](ISr &s, const SoapMessage &q, SoapMessage &r) {
         // LocalIsr clears this before anything else, so a failed query answers with an empty
         // attachment, not with the one the client sent.
         QByteArray a = q.attachment(u"attachment"_s);
         const bool ok = s.TryQueryFirst(T(q, u"BrandNameCH"), a);
         r.addBool(u"return"_s, ok);
         r.addAttachment(u"attachment"_s, a);
       }},
      {u"Login"_s,
       [](ISr &s, const SoapMessage &q, SoapMessage &r) {
         // Login has no success flag: LocalIsr returns empty bytes on failure with the reason in
         // notice, and clears notice on success.
         QString notice = T(q, u"notice");
         const QByteArray a = s.Login(T(q, u"BrandRestricted"), T(q, u"UserCodeOrMP"), T(q, u"PW"),
                                      T(q, u"s1"), T(q, u"s2"), notice);
         r.addAttachment(u"return"_s, a);
         r.addText(u"notice"_s, notice);
       }},
      {u"Login2023手机"_s,
       [](ISr &s, const SoapMessage &q, SoapMessage &r) {
         // LocalIsr sets kind to 0 for a wrong code, 4 when no account has the number and -1 on
         // success.
         qint32 kind = q.int32(u"aQueryRetKind"_s);
         qint32 band = q.int32(u"aBandVerifyRet"_s);
         QByteArray a = q.attachment(u"attachment"_s);
         const bool ok =
             s.Login2023手机(T(q, u"BrandRestricted"), T(q, u"bs"), T(q, u"MP"),
                             T(q, u"vcUserInputed"), T(q, u"s1"), T(q, u"s2"), kind, band, a);
         r.addBool(u"return"_s, ok);
         r.addInt(u"aQueryRetKind"_s, kind);
         r.addInt(u"aBandVerifyRet"_s, band);
         r.addAttachment(u"attachment"_s, a);
       }},
      {u"Logout"_s, [](ISr &s, const SoapMessage &q,
                       SoapMessage &) { s.Logout(T(q, u"UserCode"), T(q, u"PW")); }},
      {u"ChangePassword"_s,
       [](ISr &s, const SoapMessage &q, SoapMessage &) {
         // Nothing is added to the reply, so an empty response means success. A refusal leaves the
         // service as an exception and passes through here.
         s.ChangePassword(T(q, u"UserCode"), T(q, u"PW1"), T(q, u"PW2"));
       }},
      {u"WriteUserLog"_s,
       [](ISr &s, const SoapMessage &q, SoapMessage &) {
         s.WriteUserLog(T(q, u"UserCode"), T(q, u"PW"), T(q, u"Operation"), T(q, u"Note"));
       }},
      {u"LeaveWord"_s,
       [](ISr &s, const SoapMessage &q, SoapMessage &) {
         s.LeaveWord(T(q, u"UserCode"), T(q, u"PW"), T(q, u"Text"));
       }},
      {u"ReportExecSuccess"_s,
       [](ISr &s, const SoapMessage &q, SoapMessage &) {
         // The storage position and InstName together pick the task whose run count LocalIsr
         // raises. If they match no task, the run is still logged but no count changes.
         s.ReportExecSuccess(T(q, u"UserCode"), T(q, u"PW"), T(q, u"InstName"),
                             q.character(u"Inst存储位置"_s), q.int32(u"TrackCount"_s),
                             q.int32(u"Amount"_s), q.real(u"预置占比"_s), q.real(u"M全科均差"_s),
                             q.int16(u"M列数"_s), q.int16(u"K大列总数"_s), q.int16(u"K小项总数"_s),
                             q.int16(u"K大列忽略数"_s), q.int16(u"K小项忽略数"_s),
                             q.int16(u"N疑似分值备注列数"_s));
       }},
      {u"ReportExecFailure"_s,
       [](ISr &s, const SoapMessage &q, SoapMessage &) {
         s.ReportExecFailure(T(q, u"UserCode"), T(q, u"PW"), T(q, u"InstName"),
                             q.character(u"Inst存储位置"_s));
       }},
      {u"QueryInstInfos"_s,
       [](ISr &s, const SoapMessage &q, SoapMessage &r) {
         // Failed authentication raises a fault, so an empty array means that no task matched.
         r.addInstInfoArray(u"return"_s, s.QueryInstInfos(T(q, u"UserCode"), T(q, u"PW"),
                                                          q.character(u"StockPosition"_s),
                                                          q.int32(u"DaysDiffToday"_s)));
       }},
      {u"QueryInstNamesLike"_s,
       [](ISr &s, const SoapMessage &q, SoapMessage &r) {
         // For "A", LocalIsr returns "A" itself and names such as "A(2)" or "a(1)".
         r.addTextArray(u"return"_s, s.QueryInstNamesLike(T(q, u"UserCode"), T(q, u"PW"),
                                                          q.character(u"StockPosition"_s),
                                                          T(q, u"InstNameNative")));
       }},
      {u"NewInstSvr"_s,
       [](ISr &s, const SoapMessage &q, SoapMessage &r) {
         // "Attachment" has a capital here and in the other task operations, unlike the
         // "attachment" of TryQueryFirst and the phone login.
         r.addBool(u"return"_s, s.NewInstSvr(T(q, u"UserCode"), T(q, u"PW"), T(q, u"InstName"),
                                             q.int32(u"TrackCount"_s), q.int32(u"StuCount"_s),
                                             q.attachment(u"Attachment"_s)));
       }},
      {u"NewInstLocal"_s,
       [](ISr &s, const SoapMessage &q, SoapMessage &r) {
         // Spelled "aDatetime" here but "aDateTime" in SaveInstLocal. On success LocalIsr puts in
         // the file time it recorded, rounded down to an even second: 10:15:07.480 becomes
         // 10:15:06.
         QString time = T(q, u"aDatetime");
         const bool ok =
             s.NewInstLocal(T(q, u"UserCode"), T(q, u"PW"), T(q, u"InstName"), T(q, u"FileHashMd5"),
                            q.int32(u"TrackCount"_s), q.int32(u"StuCount"_s), time);
         r.addBool(u"return"_s, ok);
         r.addText(u"aDatetime"_s, time);
       }},
      {u"NewInstNoStock"_s,
       [](ISr &s, const SoapMessage &q, SoapMessage &r) {
         r.addBool(u"return"_s, s.NewInstNoStock(T(q, u"UserCode"), T(q, u"PW"), T(q, u"InstName"),
                                                 q.int32(u"TrackCount"_s), q.int32(u"StuCount"_s)));
       }},
      {u"LoadInstSvr"_s,
       [](ISr &s, const SoapMessage &q, SoapMessage &r) {
         // A pure out parameter: nothing is read from the request for it.
         QByteArray a;
         const bool ok = s.LoadInstSvr(T(q, u"UserCode"), T(q, u"PW"), T(q, u"InstName"), a);
         r.addBool(u"return"_s, ok);
         r.addAttachment(u"Attachment"_s, a);
       }},
      {u"LoadInstLocalTry"_s,
       [](ISr &s, const SoapMessage &q, SoapMessage &r) {
         // The hash is "FileHashMD5" here, "FileHashMd5" in the operations that store it. False
         // means only that the file does not match; a wrong password raises a fault.
         r.addBool(u"return"_s,
                   s.LoadInstLocalTry(T(q, u"UserCode"), T(q, u"PW"), T(q, u"FileInstName"),
                                      T(q, u"FileHashMD5"), T(q, u"FileEditTime")));
       }},
      {u"SaveInstSvr"_s,
       [](ISr &s, const SoapMessage &q, SoapMessage &r) {
         // Carries the reason for a failure back to the client; LocalIsr clears it on success.
         QString ret = T(q, u"ret");
         const bool ok = s.SaveInstSvr(T(q, u"UserCode"), T(q, u"PW"), T(q, u"InstName"),
                                       q.attachment(u"Attachment"_s), ret);
         r.addBool(u"return"_s, ok);
         r.addText(u"ret"_s, ret);
       }},
      {u"SaveInstLocal"_s,
       [](ISr &s, const SoapMessage &q, SoapMessage &r) {
         // Saving an unchanged hash again returns the time already stored, so a repeated request
         // does not invalidate the client's file.
         QString time = T(q, u"aDateTime");
         const bool ok = s.SaveInstLocal(T(q, u"UserCode"), T(q, u"PW"), T(q, u"InstName"),
                                         T(q, u"FileHashMd5"), time);
         r.addBool(u"return"_s, ok);
         r.addText(u"aDateTime"_s, time);
       }},
      {u"UpdateXingmingMarkWarning"_s,
       [](ISr &s, const SoapMessage &q, SoapMessage &r) {
         // The cordons are ratios: LocalIsr wants the low one between 0 and 1 and the high one
         // above 1, both exclusive. 0.6 and 1.4 pass, while a low cordon of 60 returns false.
         r.addBool(u"return"_s, s.UpdateXingmingMarkWarning(
                                    T(q, u"UserCode"), T(q, u"PW"), q.boolean(u"XingmingWarning"_s),
                                    q.boolean(u"LowMarkWarning"_s), q.real(u"LowMarkCordon"_s),
                                    q.boolean(u"HighMarkWarning"_s), q.real(u"HighMarkCordon"_s)));
       }},
      {u"UpdateMenuedTracks"_s,
       [](ISr &s, const SoapMessage &q, SoapMessage &r) {
         // A comma-separated list of numbers from 1 to 127. One bad item, such as 128 in "3,128",
         // refuses the whole list and leaves the profile as it was.
         r.addBool(u"return"_s, s.UpdateMenuedTracks(T(q, u"UserCode"), T(q, u"PW"),
                                                     T(q, u"MenuedTracksAsString")));
       }},
      {u"UpdatePresetVisible"_s,
       [](ISr &s, const SoapMessage &q, SoapMessage &r) {
         r.addBool(u"return"_s,
                   s.UpdatePresetVisible(T(q, u"UserCode"), T(q, u"PW"), q.boolean(u"Visible"_s)));
       }},
      {u"UpdateIV_M"_s,
       [](ISr &s, const SoapMessage &q, SoapMessage &r) {
         // UpdateIV_RetAllert uses the same parameter name "Bool2", so only the operation name
         // tells which setting is meant.
         r.addBool(u"return"_s,
                   s.UpdateIV_M(T(q, u"UserCode"), T(q, u"PW"), q.boolean(u"Bool2"_s)));
       }},
      {u"UpdateIV_RetAllert"_s,
       [](ISr &s, const SoapMessage &q, SoapMessage &r) {
         r.addBool(u"return"_s,
                   s.UpdateIV_RetAllert(T(q, u"UserCode"), T(q, u"PW"), q.boolean(u"Bool2"_s)));
       }},
      {u"UpdatePBStyleAndAutoMEX"_s,
       [](ISr &s, const SoapMessage &q, SoapMessage &r) {
         r.addBool(u"return"_s, s.UpdatePBStyleAndAutoMEX(
                                    T(q, u"UserCode"), T(q, u"PW"), T(q, u"PBStyleAsString"),
                                    q.boolean(u"AutoGenMEH"_s), q.boolean(u"AutoGenMEL"_s)));
       }},
      {u"UpdateBtnBarHV"_s,
       [](ISr &s, const SoapMessage &q, SoapMessage &r) {
         // LocalIsr accepts only 横 or 纵 and answers false to other characters.
         r.addBool(u"return"_s,
                   s.UpdateBtnBarHV(T(q, u"UserCode"), T(q, u"PW"), q.character(u"hv2"_s)));
       }},
      {u"UpdateVFXOption"_s,
       [](ISr &s, const SoapMessage &q, SoapMessage &r) {
         r.addBool(u"return"_s,
                   s.UpdateVFXOption(T(q, u"UserCode"), T(q, u"PW"), q.boolean(u"生抽Enabled2"_s),
                                     q.boolean(u"师抽Enabled2"_s)));
       }},
  };
  return table;
}

} // namespace

// Faults from reading parameters or from the service itself pass through to the caller, and the
// half-built reply is dropped with them.
SoapMessage dispatchIsrRequest(ISr &isr, const SoapMessage &request) {
  const auto it = handlers().constFind(request.element());
  // Must come before it.value(), since an end iterator refers to no handler.
  if (it == handlers().constEnd())
    throw SoapFaultError(u"SOAP-ENV:Client"_s, u"unknown operation "_s + request.element());
  SoapMessage reply(request.element() + u"Response"_s);
  it.value()(isr, request, reply);
  return reply;
}

// Judges by name only, so it can run before the body is read. The name is the caller's claim;
// dispatchIsrRequest goes by the element in the body.
IsrRequestKind isrRequestKind(const QString &operation) {
  // Tested first: both names are in the table and would otherwise end up as Authenticated, without
  // the allowance for a large body.
  if (operation == u"NewInstSvr"_s || operation == u"SaveInstSvr"_s)
    return IsrRequestKind::TaskUpload;
  // Operations that must work before login. One left out here would be expected to begin with a
  // user and password it does not have.
  static const QStringList publicOperations = {u"TrySendDuanxin_VerificationCode"_s,
                                               u"RetrieveUCPW"_s,
                                               u"SubmitMP"_s,
                                               u"TryQueryFirst"_s,
                                               u"Login"_s,
                                               u"Login2023手机"_s};
  // Unknown names get the smallest allowance too; dispatching such an element later raises the
  // fault.
  if (publicOperations.contains(operation) || !handlers().contains(operation))
    return IsrRequestKind::Public;
  return IsrRequestKind::Authenticated;
}
