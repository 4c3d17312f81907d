#pragma once
// The local service started in process on a free loopback port, with clocks the test
// moves, its log lines collected, and the client's SOAP binding pointed at it.

#include "localservice/localservice.h"
#include "service/attachmentcodec.h"
#include "service/soapisr.h"
#include "support/servicelog.h"

#include <QDateTime>
#include <QJsonObject>
#include <QStringList>
#include <QTemporaryDir>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>

inline const QString kFixtureKey = QStringLiteral("QwErTyUiOp");
inline const QString kFixturePassword = QStringLiteral("pelsa-demo");
inline const QString kFixtureMobile = QStringLiteral("13800138000");

class IsrFixture : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(m_dir.isValid());
    LocalServiceOptions o;
    o.dataDir = m_dir.path();
    o.forcedVerificationKey = kFixtureKey;
    o.log = [this](const QString &line) {
      std::lock_guard lock(m_logMutex);
      m_log.append(line);
    };
    o.clockMs = [this] { return m_clockMs.load(); };
    o.steadyMs = [this] { return m_steadyMs.load(); };
    adjust(o);
    m_service = std::make_unique<LocalService>(o);
    m_service->start();
  }
  void TearDown() override {
    m_service->stop();
    // What the service could not handle, for a failed test.
    if (HasFailure())
      for (const QString &line : log())
        if (line.contains(QStringLiteral("internal error")))
          ADD_FAILURE() << line.toStdString();
  }
  // A test's own bounds.
  virtual void adjust(LocalServiceOptions &) {}

  std::unique_ptr<SoapIsr> client(int timeoutMs = 100000) {
    return std::make_unique<SoapIsr>(QUrl(m_service->endpoint()), timeoutMs);
  }
  QJsonObject login(ISr &isr, const QString &password = kFixturePassword,
                    const QString &user = QStringLiteral("demo")) {
    QString notice;
    const QByteArray a = isr.Login(QStringLiteral("Pelsa"), user, password, {}, {}, notice);
    if (a.isEmpty())
      return {};
    return AttachmentToJson(a).object();
  }
  QString sendCode(ISr &isr, const QString &mp, const QString &purpose) {
    EXPECT_TRUE(isr.TrySendDuanxin_VerificationCode(QStringLiteral("Pelsa"), mp, purpose, {}));
    return m_service->isr().lastSmsCode(mp);
  }
  QStringList log() {
    std::lock_guard lock(m_logMutex);
    return m_log;
  }
  // The password the last account recovery sent to mp.
  QString recoveredPassword(const QString &mp) { return recoveredPasswordIn(log(), mp); }
  // Recovers the account of the fixture's number with a fresh code; its new password.
  QString recover(ISr &isr) {
    QString user;
    qint32 kind = -1;
    EXPECT_TRUE(isr.RetrieveUCPW(QStringLiteral("Pelsa"), kFixtureMobile,
                                 sendCode(isr, kFixtureMobile, QStringLiteral("账密找回")), user,
                                 kind));
    return recoveredPassword(kFixtureMobile);
  }
  // A login by SMS code to the fixture's number; the reply, empty when refused.
  QJsonObject smsLogin(ISr &isr) {
    qint32 kind = -1, band = 0;
    QByteArray reply;
    if (!isr.Login2023手机(QStringLiteral("Pelsa"), {}, kFixtureMobile,
                           sendCode(isr, kFixtureMobile, QStringLiteral("手机直登")), {}, {}, kind,
                           band, reply))
      return {};
    return AttachmentToJson(reply).object();
  }
  // Moves the service's clocks on (the wall clock and the monotonic one).
  void advance(qint64 secs) {
    m_clockMs += secs * 1000;
    m_steadyMs += secs * 1000;
  }

  QTemporaryDir m_dir;
  std::atomic<qint64> m_clockMs{QDateTime::currentMSecsSinceEpoch()};
  std::atomic<qint64> m_steadyMs{1000000};
  std::unique_ptr<LocalService> m_service;
  std::mutex m_logMutex;
  QStringList m_log;
};
