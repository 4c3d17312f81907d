/*
 * Proposes a kind and a field name for a column title by trying rules in the order they were
 * loaded. JSON objects become rules that the book owns in m_rules, while m_enabled holds plain
 * pointers to some of the same rules, so a removal must update both. A lookup runs from
 * TryGetMappingResult through FindFirstRuleByWaitString to each rule's own position test. Titles
 * and flags are compared with A-Z folded, position names exactly.
 */
#include "service/fnmrulebook.h"

#include "foundation/kwerror.h"
#include "foundation/textrules.h"

#include <algorithm>

namespace {

// The order must follow TFNMRuleFlagPos: ToStr uses the enum value as index and StrTo casts the
// index back.
const QString kPosTexts[] = {QStringLiteral("等于"), QStringLiteral("开头为"),
                             QStringLiteral("结尾为"), QStringLiteral("包含")};

// The title with every occurrence of the flag removed, A-Z folded.
QString withoutFlag(const QString &title, const QString &flag) {
  // An empty flag would be found at position 0 again and again without moving on, and the loop
  // would never end.
  if (flag.isEmpty())
    return title;
  // Searches the folded copies but cuts from the original, so the rest keeps its case; this needs
  // folding to preserve length. Title "语文ABab" with flag "ab" matches at 2 and 4 and leaves "语文".
  const QString t = foldAZ(title);
  const QString f = foldAZ(flag);
  QString out;
  qsizetype from = 0;
  for (qsizetype at = t.indexOf(f); at >= 0; at = t.indexOf(f, from)) {
    out += title.mid(from, at - from);
    from = at + f.size();
  }
  out += title.mid(from);
  return out;
}

} // namespace

TFNMRuleFlagPos TFNMRuleFlagPosHelper::StrTo(const QString &text) {
  for (int i = 0; i < 4; ++i)
    if (text == kPosTexts[i])
      return TFNMRuleFlagPos(i);
  kwRaise(QStringLiteral("TFNMRuleFlagPosHelper(%1)").arg(text));
}

QString TFNMRuleFlagPosHelper::ToStr(TFNMRuleFlagPos pos) {
  return kPosTexts[int(pos)];
}

TFNMRule *TFNMRule::Create(TFNMRuleBook *book, bool enabled, bool noFlagWhenNotXBWB,
                           TStvieldKind kind, TFNMRuleFlagPos pos, const QString &flag) {
  std::unique_ptr<TFNMRule> rule(new TFNMRule);
  rule->FRuleBook = book;
  rule->FEnabled = enabled;
  rule->FNoFlagWhenNotXBWB = noFlagWhenNotXBWB;
  rule->FDefaultFieldKind = kind;
  rule->FFlagPos = pos;
  rule->FFlag = flag;
  // Taken before the move, which leaves the unique_ptr empty.
  TFNMRule *raw = rule.get();
  book->m_rules.push_back(std::move(rule));
  // Lookups consult m_enabled and not FEnabled, so whether a rule takes part is settled here.
  if (enabled)
    book->m_enabled.append(raw);
  return raw;
}

TFNMRule *TFNMRule::CreateFromJosn(TFNMRuleBook *book, const QJsonObject &obj) {
  const QString flag = obj.value(QLatin1String("Flag")).toString();
  // Both conversions that can raise run before Create, so a bad object adds no rule.
  const TFNMRuleFlagPos pos =
      TFNMRuleFlagPosHelper::StrTo(obj.value(QLatin1String("FlagPos")).toString());
  const TStvieldKind kind =
      TStvieldKindHelper::StringTo(obj.value(QLatin1String("DefaultFieldKind")).toString());
  TFNMRule *rule =
      Create(book, obj.value(QLatin1String("Enabled")).toBool(false),
             obj.value(QLatin1String("NoFlagWhenNotXBWB")).toBool(false), kind, pos, flag);
  rule->FFieldName = obj.value(QLatin1String("FieldName")).toString();
  return rule;
}

bool TFNMRule::CheckWaitStrIs敏感(const QString &title) const {
  switch (FFlagPos) {
  case TFNMRuleFlagPos::fpSameToFlag:
    return sameText(title, FFlag);
  case TFNMRuleFlagPos::fpStartsAsFlag:
    // An empty flag passes the start and end tests for every title, while the contains test
    // refuses it.
    return title.size() >= FFlag.size() && sameText(title.left(FFlag.size()), FFlag);
  case TFNMRuleFlagPos::fpEndsAsFlag:
    return title.size() >= FFlag.size() && sameText(title.right(FFlag.size()), FFlag);
  case TFNMRuleFlagPos::fpContainsFlag:
    return !FFlag.isEmpty() && foldAZ(title).contains(foldAZ(FFlag));
  }
  return false;
}

void TFNMRuleBook::LoadFromJosnArray(const QJsonArray &array) {
  for (const QJsonValue &v : array)
    TFNMRule::CreateFromJosn(this, v.toObject());
}

void TFNMRuleBook::Clear() {
  // The plain pointers go first, so none is left pointing to a freed rule.
  m_enabled.clear();
  m_rules.clear();
}

void TFNMRuleBook::DeleteRule(TFNMRule *rule) {
  // Compares addresses only; a pointer that is not in the book changes nothing. The caller's
  // pointer dangles after the erase.
  m_enabled.removeAll(rule);
  auto it = std::find_if(m_rules.begin(), m_rules.end(),
                         [rule](const std::unique_ptr<TFNMRule> &r) { return r.get() == rule; });
  if (it != m_rules.end())
    m_rules.erase(it);
}

bool TFNMRuleBook::FindFirstRuleByWaitString(const QString &title, TFNMRule *&rule,
                                             bool onlyEnabled) const {
  // Walks m_rules even for enabled rules, since book order decides which match wins.
  for (const auto &r : m_rules) {
    if (!r->CheckWaitStrIs敏感(title))
      continue;
    if (onlyEnabled && !m_enabled.contains(r.get()))
      continue;
    rule = r.get();
    return true;
  }
  return false;
}

bool TFNMRuleBook::TryGetMappingResult(const QString &title, TStvieldKind &kind,
                                       QString &fieldName) const {
  TFNMRule *rule = nullptr;
  if (!FindFirstRuleByWaitString(title, rule, true))
    return false;
  // For a single kind fieldName keeps whatever the caller had in it.
  kind = rule->FDefaultFieldKind;
  // The single kinds carry their fixed names.
  if (TStvieldKindHelper::IsSingle(kind))
    return true;
  if (!rule->FFieldName.isEmpty())
    fieldName = rule->FFieldName;
  else
    fieldName = rule->FNoFlagWhenNotXBWB ? withoutFlag(title, rule->FFlag) : title;
  return true;
}

TFNMRuleBook &FNMRuleBook() {
  static TFNMRuleBook book;
  return book;
}
