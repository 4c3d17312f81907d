/*
 * Tests a name against the rules of its kind and gives an empty text or the operator's message for
 * the first rule broken. NameProblem, StoredNameProblem and CheckName all end in one nameProblem
 * and differ in the length limit: StoredNameProblem leaves it out, while the other two apply it
 * unless a TStoredNamesScope lives on the thread. MatchName stands apart and only compares two
 * texts.
 */
#include "foundation/namerules.h"

#include "foundation/basics.h"
#include "foundation/kwerror.h"
#include "foundation/textrules.h"

int MaxNameLength(TNameKind kind) {
  return kind == TNameKind::Task ? 80 : 100;
}

QString NameKindTitle(TNameKind kind) {
  switch (kind) {
  case TNameKind::Ban:
    return QStringLiteral("班级");
  case TNameKind::Bzr:
    return QStringLiteral("班主任");
  case TNameKind::Kun:
    return QStringLiteral("同班捆绑");
  case TNameKind::San:
    return QStringLiteral("互斥分散组");
  case TNameKind::Task:
    return QStringLiteral("任务");
  }
  return QString();
}

namespace {

// A count rather than a flag, so scopes can nest: the limit returns when the outermost one ends.
// Being thread_local, a scope on one thread leaves the checks on other threads limited.
thread_local int t_storedNames = 0;

QString nameProblem(TNameKind kind, const QString &name, bool limitLength) {
  const QString what = NameKindTitle(kind);
  const bool groupKind = kind == TNameKind::Kun || kind == TNameKind::San;
  if (name.isEmpty())
    return groupKind ? QString() : QStringLiteral("%1名称不能为空。").arg(what);
  // A task name of 80 units passes and one of 81 is refused; the message quotes just the first 20.
  if (limitLength && name.size() > MaxNameLength(kind))
    return QStringLiteral("%1名称“%2…”过长：最多 %3 个字符。")
        .arg(what, name.left(20), QString::number(MaxNameLength(kind)));
  switch (kind) {
  case TNameKind::Ban:
    if (name.contains(u':'))
      return QStringLiteral("班级名称“%1”不能包含“:”。").arg(name);
    // A class name must also pass the leading "-" rule of head teachers.
    [[fallthrough]];
  case TNameKind::Bzr:
    // A preset item that starts with "-" is a must-not item: such a name could not be
    // told from a must-not preset on the name without it.
    if (name.startsWith(u'-'))
      return QStringLiteral("%1名称“%2”不能以“-”开头：预设中“-”表示排除。").arg(what, name);
    return QString();
  case TNameKind::Kun:
  case TNameKind::San:
    if (name.contains(u'('))
      return QStringLiteral("%1名称“%2”不能包含“(”。").arg(what, name);
    return QString();
  case TNameKind::Task:
    for (QChar ch : name)
      if (!IsWordChar(ch) && ch != u'(' && ch != u')')
        return QStringLiteral("任务名称“%1”只能由汉字、字母、数字和括号组成。").arg(name);
    return QString();
  }
  return QString();
}

} // namespace

QString NameProblem(TNameKind kind, const QString &name) {
  return nameProblem(kind, name, t_storedNames == 0);
}

QString StoredNameProblem(TNameKind kind, const QString &name) {
  return nameProblem(kind, name, false);
}

TStoredNamesScope::TStoredNamesScope() {
  ++t_storedNames;
}

TStoredNamesScope::~TStoredNamesScope() {
  --t_storedNames;
}

void CheckName(TNameKind kind, const QString &name) {
  const QString problem = NameProblem(kind, name);
  if (!problem.isEmpty())
    kwRaise(problem);
}

TNameMatch MatchName(const QString &name, const QString &text) {
  if (name == text)
    return TNameMatch::Exact;
  return sameText(name, text) ? TNameMatch::Folded : TNameMatch::None;
}
