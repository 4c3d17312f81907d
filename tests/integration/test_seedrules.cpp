// The mapping rules of the local service's store: a fresh store seeds the current rule book
// and records its version; a store seeded with an earlier book takes the new rules only
// while it still holds exactly the rules it seeded itself.

#include "localservice/localservice.h"
#include "localservice/seeddata.h"
#include "localservice/sqlitedb.h"
#include "service/attachmentcodec.h"
#include "service/fnmrulebook.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

class SeedRules : public ::testing::Test {
protected:
  LocalServiceOptions options() {
    LocalServiceOptions o;
    o.dataDir = m_dir.path();
    o.log = [this](const QString &line) { m_log.append(line); };
    return o;
  }
  // The rules of the login reply of a service started on the store.
  QJsonArray loginRules() {
    LocalService service(options());
    service.start();
    QString notice;
    const QByteArray reply =
        service.isr().Login(u"Pelsa"_s, u"demo"_s, SeedData::kDemoPassword, {}, {}, notice);
    service.stop();
    return AttachmentToJson(reply).object().value(u"FNMRuleBook202507"_s).toArray();
  }
  // Sets (or, with an empty value, removes) a setting of the stopped service's store.
  void setSetting(const char *key, const QByteArray &value) {
    SqliteDb db(QDir(m_dir.path()).filePath(u"localservice.sqlite"_s));
    db.prepare("DELETE FROM settings WHERE key = ?1").bind(1, QLatin1String(key)).run();
    if (!value.isEmpty())
      db.prepare("INSERT INTO settings(key, value) VALUES(?1, ?2)")
          .bind(1, QLatin1String(key))
          .bindBlob(2, value)
          .run();
  }
  QByteArray setting(const char *key) {
    SqliteDb db(QDir(m_dir.path()).filePath(u"localservice.sqlite"_s));
    auto q = db.prepare("SELECT value FROM settings WHERE key = ?1");
    return q.bind(1, QLatin1String(key)).step() ? q.blob(0) : QByteArray();
  }
  // The store as a service of the first rule book left it: its rules, no version record.
  void makeFirstBookStore(const QJsonArray &rules) {
    loginRules();
    setSetting("rules", QJsonDocument(rules).toJson(QJsonDocument::Compact));
    setSetting("rules_version", {});
  }

  QTemporaryDir m_dir;
  QStringList m_log;
};

TEST_F(SeedRules, AFreshStoreSeedsTheCurrentBookWithItsVersion) {
  EXPECT_EQ(loginRules(), SeedData::mappingRules());
  EXPECT_EQ(setting("rules_version"), QByteArray::number(SeedData::kRuleBookVersion));
  // The first book is the start of the current one: a later book only adds rules.
  const QJsonArray first = SeedData::mappingRules(1);
  EXPECT_EQ(first.size(), 25);
  EXPECT_GT(SeedData::mappingRules().size(), first.size());
}

TEST_F(SeedRules, AStoreOfTheFirstBookTakesTheNewRulesUnlessChangedByHand) {
  // Still as seeded: the new rules, once; the subjects are scores after the upgrade.
  makeFirstBookStore(SeedData::mappingRules(1));
  const QJsonArray upgraded = loginRules();
  EXPECT_EQ(upgraded, SeedData::mappingRules());
  EXPECT_EQ(setting("rules_version"), QByteArray::number(SeedData::kRuleBookVersion));
  EXPECT_TRUE(m_log.join(u'|').contains(u"mapping rules updated"_s));
  TFNMRuleBook book;
  book.LoadFromJosnArray(upgraded);
  TStvieldKind kind = TStvieldKind::skNote;
  QString name = u"生物"_s;
  ASSERT_TRUE(book.TryGetMappingResult(u"生物"_s, kind, name));
  EXPECT_EQ(kind, TStvieldKind::skDMubject);

  // Changed by hand (a rule turned off): the store keeps its rules and records the
  // version, so later starts leave it alone.
  QJsonArray changed = SeedData::mappingRules(1);
  QJsonObject rule = changed.at(0).toObject();
  rule.insert(u"Enabled"_s, false);
  changed.replace(0, rule);
  makeFirstBookStore(changed);
  m_log.clear();
  EXPECT_EQ(loginRules(), changed);
  EXPECT_EQ(setting("rules_version"), QByteArray::number(SeedData::kRuleBookVersion));
  EXPECT_TRUE(m_log.join(u'|').contains(u"changed by hand kept"_s));
  m_log.clear();
  EXPECT_EQ(loginRules(), changed);
  EXPECT_FALSE(m_log.join(u'|').contains(u"mapping rules"_s)) << "nothing more to do";
}

} // namespace
