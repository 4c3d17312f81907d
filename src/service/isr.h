#pragma once
// ISr: the operations of the class-division service that the client calls, in the order the
// interface declares them. The SOAP binding (soapisr.h) implements it for the client; the
// local service implements it on its side; tests may use a fake.
//
// Attachments are the codec's bytes (attachmentcodec.h); an empty byte array means "no
// attachment". Every call may raise SoapTransportError (no connection, HTTP error, time-out)
// or SoapFaultError (a SOAP fault, an unreadable reply); see soaperror.h.

#include "service/instinfo.h"

#include <QByteArray>
#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class KwError;

class ISr {
public:
  virtual ~ISr() = default;

  virtual bool TrySendDuanxin_VerificationCode(const QString &BrandNameCH, const QString &MP,
                                               const QString &forwhat, const QString &note) = 0;
  virtual bool RetrieveUCPW(const QString &BrandRestricted, const QString &MP,
                            const QString &vcUserInputed, QString &aUserCode,
                            qint32 &aQueryRetKind) = 0;
  virtual bool SubmitMP(const QString &enct) = 0;
  virtual bool TryQueryFirst(const QString &BrandNameCH, QByteArray &attachment) = 0;
  // The login reply document, or empty when refused (notice then holds the text to show).
  virtual QByteArray Login(const QString &BrandRestricted, const QString &UserCodeOrMP,
                           const QString &PW, const QString &s1, const QString &s2,
                           QString &notice) = 0;
  virtual bool Login2023手机(const QString &BrandRestricted, const QString &bs, const QString &MP,
                             const QString &vcUserInputed, const QString &s1, const QString &s2,
                             qint32 &aQueryRetKind, qint32 &aBandVerifyRet,
                             QByteArray &attachment) = 0;
  virtual void Logout(const QString &UserCode, const QString &PW) = 0;
  virtual void ChangePassword(const QString &UserCode, const QString &PW1, const QString &PW2) = 0;
  virtual void WriteUserLog(const QString &UserCode, const QString &PW, const QString &Operation,
                            const QString &Note) = 0;
  virtual void LeaveWord(const QString &UserCode, const QString &PW, const QString &Text) = 0;
  virtual void ReportExecSuccess(const QString &UserCode, const QString &PW,
                                 const QString &InstName, QChar Inst存储位置, qint32 TrackCount,
                                 qint32 Amount, double 预置占比, double M全科均差, qint16 M列数,
                                 qint16 K大列总数, qint16 K小项总数, qint16 K大列忽略数,
                                 qint16 K小项忽略数, qint16 N疑似分值备注列数) = 0;
  virtual void ReportExecFailure(const QString &UserCode, const QString &PW,
                                 const QString &InstName, QChar Inst存储位置) = 0;
  virtual QList<TInstInfo> QueryInstInfos(const QString &UserCode, const QString &PW,
                                          QChar StockPosition, qint32 DaysDiffToday) = 0;
  virtual QStringList QueryInstNamesLike(const QString &UserCode, const QString &PW,
                                         QChar StockPosition, const QString &InstNameNative) = 0;
  virtual bool NewInstSvr(const QString &UserCode, const QString &PW, const QString &InstName,
                          qint32 TrackCount, qint32 StuCount, const QByteArray &Attachment) = 0;
  virtual bool NewInstLocal(const QString &UserCode, const QString &PW, const QString &InstName,
                            const QString &FileHashMd5, qint32 TrackCount, qint32 StuCount,
                            QString &aDatetime) = 0;
  virtual bool NewInstNoStock(const QString &UserCode, const QString &PW, const QString &InstName,
                              qint32 TrackCount, qint32 StuCount) = 0;
  virtual bool LoadInstSvr(const QString &UserCode, const QString &PW, const QString &InstName,
                           QByteArray &Attachment) = 0;
  virtual bool LoadInstLocalTry(const QString &UserCode, const QString &PW,
                                const QString &FileInstName, const QString &FileHashMD5,
                                const QString &FileEditTime) = 0;
  virtual bool SaveInstSvr(const QString &UserCode, const QString &PW, const QString &InstName,
                           const QByteArray &Attachment, QString &ret) = 0;
  virtual bool SaveInstLocal(const QString &UserCode, const QString &PW, const QString &InstName,
                             const QString &FileHashMd5, QString &aDateTime) = 0;
  virtual bool UpdateXingmingMarkWarning(const QString &UserCode, const QString &PW,
                                         bool XingmingWarning, bool LowMarkWarning,
                                         double LowMarkCordon, bool HighMarkWarning,
                                         double HighMarkCordon) = 0;
  virtual bool UpdateMenuedTracks(const QString &UserCode, const QString &PW,
                                  const QString &MenuedTracksAsString) = 0;
  virtual bool UpdatePresetVisible(const QString &UserCode, const QString &PW, bool Visible) = 0;
  virtual bool UpdateIV_M(const QString &UserCode, const QString &PW, bool Bool2) = 0;
  virtual bool UpdateIV_RetAllert(const QString &UserCode, const QString &PW, bool Bool2) = 0;
  virtual bool UpdatePBStyleAndAutoMEX(const QString &UserCode, const QString &PW,
                                       const QString &PBStyleAsString, bool AutoGenMEH,
                                       bool AutoGenMEL) = 0;
  virtual bool UpdateBtnBarHV(const QString &UserCode, const QString &PW, QChar hv2) = 0;
  virtual bool UpdateVFXOption(const QString &UserCode, const QString &PW, bool 生抽Enabled2,
                               bool 师抽Enabled2) = 0;
};

// A new proxy bound to the installation's service endpoint (installsettings.h). The caller
// holds it for one call or for the calls of one command; no two commands share one.
std::unique_ptr<ISr> GetISr();
// Replaces what GetISr makes (tests, a fake service); an empty function restores the SOAP
// binding.
void setISrFactory(std::function<std::unique_ptr<ISr>()> factory);

// Calls whose outcome must reach the service: runs call up to attempts times (at least
// once) until it returns without a KwError; each failed attempt is handed to onFailure
// (the application handler shows a transport failure). An expired login that was not
// renewed (sessionrenewal.h) ends the attempts. True when an attempt succeeded.
bool callWithRetry(int attempts, const std::function<void()> &call,
                   const std::function<void(const KwError &)> &onFailure);
