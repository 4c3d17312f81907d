/*
 * Turns column titles into TStvieldKind values and back through one table, in which a title's
 * position is its kind's numeric value. The lookups and IsSingle keep no state.
 */
#include "service/stvieldkind.h"

#include "foundation/kwerror.h"
#include "foundation/textrules.h"

#include <array>

namespace {

// Must stay in the order of the TStvieldKind enumerators: 备注 at index 8 is skNote because skNote
// is 8.
const std::array<const char16_t *, 11> kTitles = {
    u"序号",     u"姓名", u"读音", u"录取班级", u"预设班级", u"分值",
    u"自动分值", u"分类", u"备注", u"同班捆绑", u"互斥分散"};

} // namespace

// On no match kind is left as it was, so callers must test the result before using it.
bool TStvieldKindHelper::TryStringTo(const QString &title, TStvieldKind &kind) {
  for (size_t i = 0; i < kTitles.size(); ++i)
    if (sameText(title, QString::fromUtf16(kTitles[i]))) {
      kind = TStvieldKind(i);
      return true;
    }
  return false;
}

TStvieldKind TStvieldKindHelper::StringTo(const QString &title) {
  TStvieldKind kind;
  if (!TryStringTo(title, kind))
    kwRaise(QStringLiteral("TStvieldKindHelper.StringTo(%1)").arg(title));
  return kind;
}

QString TStvieldKindHelper::ToString(TStvieldKind kind) {
  // at() throws std::out_of_range for a value beyond the table.
  return QString::fromUtf16(kTitles.at(size_t(kind)));
}

bool TStvieldKindHelper::IsSingle(TStvieldKind kind) {
  switch (kind) {
  case TStvieldKind::skXingming:
  case TStvieldKind::skSettledBan:
  case TStvieldKind::sk预涉:
  case TStvieldKind::sk同班捆绑:
  case TStvieldKind::sk互斥分散:
    return true;
  default:
    return false;
  }
}
