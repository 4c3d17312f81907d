#pragma once
// The login windows' world in a test: the local service started in process on a free
// loopback port (its clock moved by the test), an installation whose endpoint is that
// service and whose settings file belongs to the brand "Pelsa", the brand record and
// contacts of the service's seed, and the model's globals. Everything a login sets is
// cleared again at the end.

#include "app/programstate.h"
#include "engine/ziyinmanager.h"
#include "localservice/localservice.h"
#include "model/instmanager.h"
#include "service/brandinfo.h"
#include "service/clientuser.h"
#include "service/currentaccount.h"
#include "service/fnmrulebook.h"
#include "support/clientsettingsscope.h"
#include "support/scriptedprompter.h"
#include "support/servicelog.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <atomic>
#include <memory>
#include <mutex>

class LoginService {
public:
  static inline const QString kMobile = QStringLiteral("13800138000");
  static inline const QString kPassword = QStringLiteral("pelsa-demo");

  explicit LoginService(const QByteArray &remember = {}) {
    LocalServiceOptions o;
    o.dataDir = m_data.path();
    o.forcedVerificationKey = ClientSettingsScope::kForcedKey;
    o.log = [this](const QString &line) {
      std::lock_guard lock(m_logMutex);
      m_log.append(line);
    };
    o.clockMs = [this] { return m_clockMs.load(); };
    o.steadyMs = [this] { return m_steadyMs.load(); };
    m_service = std::make_unique<LocalService>(o);
    m_service->start();
    m_settings = std::make_unique<ClientSettingsScope>(remember, m_service->endpoint());
    BrandInfo().NameCH = QStringLiteral("Pelsa");
    BrandInfo().YunpianEnabled = true;
    ProgramState().ServiceContact1 = QStringLiteral("800012345");
    ProgramState().ServiceContact2 = QStringLiteral("800067890");
    ModelStartup();
  }
  ~LoginService() {
    m_service->stop();
    ModelShutdown();
    FNMRuleBook().Clear();
    字音Manager() = T字音Manager();
    ClearClientUser();
    ClearCurrentAccount();
    ProgramState() = TProgramState{};
    BrandInfo() = TBrandInfo{};
  }
  LoginService(const LoginService &) = delete;
  LoginService &operator=(const LoginService &) = delete;

  LocalService &service() { return *m_service; }
  LocalIsr &isr() { return m_service->isr(); }
  // The last SMS code the service sent to mp (its test hook).
  QString code(const QString &mp = kMobile) { return m_service->isr().lastSmsCode(mp); }
  // The password the last account recovery sent to mp.
  QString recoveredPassword(const QString &mp = kMobile) {
    std::lock_guard lock(m_logMutex);
    return recoveredPasswordIn(m_log, mp);
  }
  // Recovers the account of kMobile (in process); the password the recovery sent, empty
  // when it failed.
  QString recover() {
    QString user;
    qint32 kind = -1;
    if (!isr().TrySendDuanxin_VerificationCode(QStringLiteral("Pelsa"), kMobile,
                                               QStringLiteral("账密找回"), {}) ||
        !isr().RetrieveUCPW(QStringLiteral("Pelsa"), kMobile, code(), user, kind))
      return {};
    return recoveredPassword();
  }
  int requests(const QString &operation) { return m_service->requestCount(operation); }
  void advance(qint64 secs) {
    m_clockMs += secs * 1000;
    m_steadyMs += secs * 1000;
  }
  ScriptedPrompter &prompter() { return m_prompter; }

private:
  QTemporaryDir m_data;
  std::atomic<qint64> m_clockMs{QDateTime::currentMSecsSinceEpoch()};
  std::atomic<qint64> m_steadyMs{1000000};
  std::mutex m_logMutex;
  QStringList m_log;
  std::unique_ptr<LocalService> m_service;
  std::unique_ptr<ClientSettingsScope> m_settings;
  ScriptedPrompter m_prompter;
};
