#pragma once
// The local class-division service started in process on a free loopback port, the
// client's service calls pointed at it and the demonstration account logged in: the
// profile, the mapping rules and the usual readings of the login reply applied, and the
// wizard's account set. A temporary program folder holds the task files. The service's
// clocks (wall and monotonic) run with the system's; a test moves both on with advance().

#include "engine/ziyinmanager.h"
#include "localservice/localservice.h"
#include "service/attachmentcodec.h"
#include "service/clientuser.h"
#include "service/currentaccount.h"
#include "service/fnmrulebook.h"
#include "service/installsettings.h"
#include "service/isr.h"
#include "service/soapisr.h"
#include "support/testenv.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUrl>

#include <atomic>
#include <memory>

class ServiceSession {
public:
  ServiceSession() {
    LocalServiceOptions o;
    o.dataDir = m_data.path();
    o.log = [](const QString &) {};
    o.clockMs = [this] { return QDateTime::currentMSecsSinceEpoch() + m_clockAheadMs.load(); };
    o.steadyMs = [this] { return SteadyClockMs() + m_clockAheadMs.load(); };
    m_service = std::make_unique<LocalService>(o);
    m_service->start();
    const QString endpoint = m_service->endpoint();
    InstallSettings settings;
    settings.endpoint = endpoint;
    setInstallSettings(settings);
    LogInAsDemo(endpoint);
  }
  // Points the client's service calls at endpoint and logs the demonstration account in
  // (also what a child process of a test does against the parent's service).
  static void LogInAsDemo(const QString &endpoint) {
    setISrFactory([endpoint] { return std::make_unique<SoapIsr>(QUrl(endpoint), 20000); });
    QString notice;
    const QByteArray reply = GetISr()->Login(QStringLiteral("Pelsa"), QStringLiteral("demo"),
                                             QStringLiteral("pelsa-demo"), {}, {}, notice);
    const QJsonObject jo = AttachmentToJson(reply).object();
    SetClientUser(TClientUser::CreateFromJosn(jo.value(QStringLiteral("ClientUser")).toObject()));
    FNMRuleBook().Clear();
    FNMRuleBook().LoadFromJosnArray(jo.value(QStringLiteral("FNMRuleBook202507")).toArray());
    字音Manager().Load多音字常用音FromJoArray(jo.value(QStringLiteral("多音字常用音")).toArray());
    SetCurrentAccount(ClientUser().UserCode, ClientUser().PW);
  }
  ~ServiceSession() {
    ClearCurrentAccount();
    setISrFactory({});
    FNMRuleBook().Clear();
    ClearClientUser();
    m_service->stop();
  }
  ServiceSession(const ServiceSession &) = delete;
  ServiceSession &operator=(const ServiceSession &) = delete;

  LocalService &service() { return *m_service; }
  ISr &isr() {
    if (!m_isr)
      m_isr = GetISr();
    return *m_isr;
  }
  // Moves the service's clock on by secs.
  void advance(qint64 secs) { m_clockAheadMs += secs * 1000; }
  const TempProgramFolder &program() const { return m_program; }
  // The service's data folder (its store "localservice.sqlite").
  QString dataFolder() const { return m_data.path(); }

private:
  QTemporaryDir m_data;
  TempProgramFolder m_program;
  std::atomic<qint64> m_clockAheadMs{0};
  std::unique_ptr<LocalService> m_service;
  std::unique_ptr<ISr> m_isr;
};
