#pragma once
// The client's SOAP binding of ISr over HTTP (QtNetwork; https works when Qt has its TLS
// backend). A call posts the request and waits for the reply in a local event loop that
// excludes user input, so a window keeps painting but takes no input meanwhile. Transport
// failures (no connection, HTTP status other than a SOAP fault, time-out, dropped
// connection) raise SoapTransportError; a SOAP fault or an unreadable reply raises
// SoapFaultError. Needs a QCoreApplication.

#include "service/isr.h"
#include "service/soapmessage.h"

#include <QUrl>
#include <memory>

class QNetworkAccessManager;

// "localhost" or a loopback address: such hosts are reached without the system's proxy.
bool isLoopbackHost(const QString &host);

class SoapIsr : public ISr {
public:
  // timeoutMs applies to connecting, sending and receiving: a call fails when nothing moves
  // for that long.
  explicit SoapIsr(const QUrl &endpoint, int timeoutMs = 100000);
  ~SoapIsr() override;

  // One request and its reply (the operation's "...Response" element). Virtual so that a
  // tool can watch the messages.
  virtual SoapMessage call(const SoapMessage &request);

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
  QUrl m_endpoint;
  int m_timeoutMs;
  std::unique_ptr<QNetworkAccessManager> m_nam;
};

// Reads the reply of an operation from an HTTP status, Content-Type and body: a SOAP fault
// (HTTP 500 or 200) raises SoapFaultError, any other status than 200 SoapTransportError, an
// unreadable body or a body element other than operation + "Response" SoapFaultError.
SoapMessage readSoapReply(const QString &operation, int httpStatus, const QByteArray &contentType,
                          const QByteArray &body);
