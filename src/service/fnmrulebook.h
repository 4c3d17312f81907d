#pragma once
// The column-title mapping rules sent with the login reply ("FNMRuleBook202507"): an ordered
// book of rules, each proposing a column kind (and a field name) for the column titles in
// which its flag text stands at a given position. First enabled match wins.

#include "service/stvieldkind.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <memory>
#include <vector>

// Where the flag must stand in the title.
enum class TFNMRuleFlagPos { fpSameToFlag, fpStartsAsFlag, fpEndsAsFlag, fpContainsFlag };

struct TFNMRuleFlagPosHelper {
  // "等于", "开头为", "结尾为", "包含", compared exactly; anything else raises
  // "TFNMRuleFlagPosHelper(<text>)".
  static TFNMRuleFlagPos StrTo(const QString &text);
  static QString ToStr(TFNMRuleFlagPos pos);
};

class TFNMRuleBook;

class TFNMRule {
public:
  // Appends a new rule to the book (and to its enabled rules when enabled); the book owns it.
  static TFNMRule *Create(TFNMRuleBook *book, bool enabled, bool noFlagWhenNotXBWB,
                          TStvieldKind kind, TFNMRuleFlagPos pos, const QString &flag);
  // Reads "Flag", "FlagPos", "DefaultFieldKind", "NoFlagWhenNotXBWB", "Enabled" and the
  // optional "FieldName" and creates the rule. Raises "TFNMRuleFlagPosHelper(<text>)" or
  // "TStvieldKindHelper.StringTo(<text>)".
  static TFNMRule *CreateFromJosn(TFNMRuleBook *book, const QJsonObject &obj);

  // The test of the rule's position on a title.
  bool CheckWaitStrIs敏感(const QString &title) const;

  TFNMRuleBook *FRuleBook = nullptr;
  QString FFlag;
  TFNMRuleFlagPos FFlagPos = TFNMRuleFlagPos::fpSameToFlag;
  TStvieldKind FDefaultFieldKind = TStvieldKind::skSN1;
  bool FNoFlagWhenNotXBWB = false;
  bool FEnabled = false;
  // A fixed field name for the kinds that carry their own name ("总分" for the title
  // 总成绩); empty: the name comes from the title (FNoFlagWhenNotXBWB). Our own service
  // sends it; a rule book without it proposes as before.
  QString FFieldName;

private:
  TFNMRule() = default;
  friend class TFNMRuleBook;
};

class TFNMRuleBook {
public:
  TFNMRuleBook() = default;
  TFNMRuleBook(const TFNMRuleBook &) = delete;
  TFNMRuleBook &operator=(const TFNMRuleBook &) = delete;

  // Appends one rule per element, in order; the book is not cleared first. A bad element
  // raises; the rules appended before it stay.
  void LoadFromJosnArray(const QJsonArray &array);
  // Frees every rule. A login clears the book before it loads its rules, so the rules of an
  // earlier login never stay in front.
  void Clear();
  // Frees one rule (it leaves both lists).
  void DeleteRule(TFNMRule *rule);

  // The first rule in book order whose test matches the title and, with onlyEnabled, that
  // is enabled.
  bool FindFirstRuleByWaitString(const QString &title, TFNMRule *&rule, bool onlyEnabled) const;
  // The proposal for one column title: kind, and (except for the kinds with fixed names) the
  // field name: the rule's FFieldName when it has one, else the title, without the flag
  // when FNoFlagWhenNotXBWB. False, with both outputs untouched, when no enabled rule
  // matches.
  bool TryGetMappingResult(const QString &title, TStvieldKind &kind, QString &fieldName) const;

  const std::vector<std::unique_ptr<TFNMRule>> &FRules() const { return m_rules; }
  const QList<TFNMRule *> &FEnabledRules() const { return m_enabled; }

private:
  friend class TFNMRule;
  std::vector<std::unique_ptr<TFNMRule>> m_rules;
  QList<TFNMRule *> m_enabled;
};

// The program-wide rule book: created empty at start, filled at login.
TFNMRuleBook &FNMRuleBook();
