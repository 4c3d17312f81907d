#pragma once
// What the local service's store holds on first start: one brand with its start-up
// configuration and brand record, the demonstration account's profile, the column-title
// mapping rules, the usual readings of polyphonic characters and the welcome page.

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace SeedData {
// The brand every seeded record belongs to (the installation's brand name).
inline const QString kBrand = QStringLiteral("Pelsa");
// The demonstration account (see docs/isr-wire.md); its password can be replaced with
// --seed-password-file or KW_SEED_PASSWORD on the first start.
inline const QString kDemoUserCode = QStringLiteral("demo");
inline const QString kDemoPassword = QStringLiteral("pelsa-demo");
inline const QString kDemoMobile = QStringLiteral("13800138000");

// The start-up configuration without the parts that depend on the address the service
// listens on; "{base}" in its texts stands for that address ("http://127.0.0.1:PORT").
QJsonObject startupConfig();
// The demonstration account's profile ("ClientUser" without "UserCode" and "PW").
QJsonObject demoProfile();
// The version of the mapping rules seeded now. A store records the version it seeded (a
// store of the first version has no record); see upgradedRules.
inline constexpr int kRuleBookVersion = 2;
// The mapping rules ("FNMRuleBook202507") of a version of the rule book.
QJsonArray mappingRules(int version = kRuleBookVersion);
// The rules a store of an earlier rule book takes on: the current book when the store still
// holds exactly the book of storedVersion (the rules it seeded itself), nothing when its
// rules were changed by hand (they are kept) or are current already.
std::optional<QJsonArray> upgradedRules(const QJsonArray &stored, int storedVersion);
// The usual readings of polyphonic characters ("多音字常用音"), generated from the client's own
// pinyin table for every polyphonic character.
QJsonArray polyphonicReadings();
// The welcome page, an MHTML document whose link "http://NewTask/" opens the new-task menu.
QByteArray welcomePage();
} // namespace SeedData
