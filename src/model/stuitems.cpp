/*
 * Keeps the members of a student group in ascending Index() order and converts such groups to and
 * from text. The list is sorted when it is set and each added student goes to its sorted place, so
 * the text forms come out in student order without sorting again. Reading runs the other way: the
 * text is cut at its parentheses, each number is looked up in the task's students, and the result
 * passes through TStuItems to be sorted.
 */
#include "model/stuitems.h"

#include "foundation/kwerror.h"
#include "model/inst.h"
#include "model/student.h"

#include <QSet>
#include <algorithm>

void TStuItems::Sets(const QList<TStudent *> &students) {
  FItems = students;
  std::stable_sort(FItems.begin(), FItems.end(),
                   [](const TStudent *a, const TStudent *b) { return a->Index() < b->Index(); });
}

// Uses <= so that a student with an equal index goes after those already there: with indexes 2, 5,
// 9, adding 5 returns position 2.
int TStuItems::Add(TStudent *student) {
  int i = 0;
  while (i < FItems.size() && FItems[i]->Index() <= student->Index())
    ++i;
  FItems.insert(i, student);
  return i;
}

// The argument's order does not matter. With equal sizes and no student listed twice, checking
// containment in one direction is enough.
bool TStuItems::CheckIsEqualTo(const QList<TStudent *> &students) const {
  if (students.size() != FItems.size())
    return false;
  for (TStudent *s : FItems)
    if (!students.contains(s))
      return false;
  return true;
}

QString TStuItems::ToFNS() const {
  QStringList parts;
  for (const TStudent *s : FItems)
    parts.append(QString::number(s->SN1()));
  return parts.join(QLatin1Char(','));
}

QString TStuItems::ToSS_SN1XM() const {
  QStringList parts;
  for (const TStudent *s : FItems)
    parts.append(s->SN1Xingming());
  return parts.join(QLatin1Char(','));
}

static bool isDecimal(const QString &s) {
  if (s.isEmpty())
    return false;
  for (QChar c : s)
    if (c < u'0' || c > u'9')
      return false;
  return true;
}

TStuGroupText ReadStuGroupText(const TInst *inst, const QString &text, const QString &errorName) {
  const qsizetype open = text.indexOf(QLatin1Char('('));
  const qsizetype close = text.lastIndexOf(QLatin1Char(')'));
  // The closing parenthesis must be the last character. For 双胞胎(12,13), open is 3 and close is 9,
  // so the five characters from position 4 are split.
  if (open < 0 || close < open || close != text.size() - 1)
    kwRaise(errorName);
  TStuGroupText group;
  group.Name = text.left(open);
  const QStringList parts = text.mid(open + 1, close - open - 1).split(QLatin1Char(','));
  const TStudents &students = inst->Students();
  QSet<TStudent *> seen;
  for (const QString &part : parts) {
    // The digit check comes first because toInt would also take a sign or surrounding blanks;
    // toInt then still rejects overflow. Empty parentheses give one empty part, which is refused
    // here.
    bool ok = isDecimal(part);
    const int sn1 = ok ? part.toInt(&ok) : 0;
    if (!ok || sn1 < 1 || sn1 > students.size())
      kwRaise(
          QStringLiteral("%1：“%2”不是学生序号（1 至 %3）").arg(text, part).arg(students.size()));
    // SN1 counts from 1 and the list from 0.
    TStudent *s = students.at(sn1 - 1);
    if (seen.contains(s))
      kwRaise(QStringLiteral("%1：学生 %2 重复").arg(text, s->SN1Xingming()));
    seen.insert(s);
    group.Students.append(s);
  }
  group.Students = TStuItems(group.Students).Items();
  return group;
}

QList<TStuGroupText> ReadStuGroupTexts(const TInst *inst, const QJsonArray &ja,
                                       const QString &errorName) {
  QList<TStuGroupText> groups;
  for (const QJsonValue &v : ja)
    groups.append(ReadStuGroupText(inst, v.toString(), errorName));
  return groups;
}

void CheckStuGroup(TNameKind kind, const QString &name, const QList<TStudent *> &students) {
  CheckName(kind, name);
  if (students.isEmpty())
    kwRaise(QStringLiteral("%1“%2”没有成员：至少需要一名学生。").arg(NameKindTitle(kind), name));
}

QString StuGroupFNS(const QString &name, const TStuItems &members) {
  return name + QLatin1Char('(') + members.ToFNS() + QLatin1Char(')');
}

QString StuGroupText(const QString &name, const TStuItems &members) {
  return name + QLatin1Char('(') + members.ToSS_SN1XM() + QLatin1Char(')');
}

QList<TStudent *> StudentsAtIndexes(const TInst *inst, const QList<int> &indexes,
                                    const QString &errorName) {
  const TStudents &students = inst->Students();
  QList<TStudent *> list;
  for (int i : indexes) {
    if (i < 0 || i >= students.size())
      kwRaise(errorName);
    list.append(students.at(i));
  }
  return list;
}
