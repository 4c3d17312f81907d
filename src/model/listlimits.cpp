/*
 * Checks an imported list against the cost and width bounds and words the refusal. Each text
 * function tests its bounds in a fixed order and returns the message for the first one exceeded,
 * or an empty string when all hold. MaxBalancedStudents supplies both the test and the number
 * quoted, so the two agree.
 */
#include "model/listlimits.h"

#include <algorithm>
#include <cmath>

qint64 MaxBalancedStudents(qint64 balanced) {
  // With 5 balanced columns, 2.5e13 / 25 is 1e12, whose cube root allows 10000 students.
  const double perStudentCubed = kMaxDivisionCost / double(balanced + kDivisionBaseColumns);
  qint64 n = qint64(std::cbrt(perStudentCubed));
  // cbrt may land one off either way.
  while (n > 0 && double(n) * double(n) * double(n) > perStudentCubed)
    --n;
  // Climbs while one more student still fits, so n ends as the largest count within the bound.
  while (double(n + 1) * double(n + 1) * double(n + 1) <= perStudentCubed)
    ++n;
  return n;
}

QString ListTooCostlyText(const TListFigures &f) {
  const QString again = QStringLiteral("请减少后重新导入。");
  if (f.longestName > kMaxStudentNameChars)
    return QStringLiteral("姓名过长：第 %1 条的姓名有 %2 个字符，姓名最多 %3 个字符。")
               .arg(f.longestNameRow)
               .arg(f.longestName)
               .arg(kMaxStudentNameChars) +
           again;
  // Exactly 300000 cells still pass: with 20 columns 15000 students fit and 15001 are refused.
  if (f.students * f.columns > kMaxListCells)
    return QStringLiteral("名单过大：本名单 %1 名学生、%2 列（含序号、读音等自动生成的列），"
                          "共 %3 个单元格；为使导入、分班、查看、导出和保存都能及时完成，"
                          "一个任务最多 %4 个单元格，按这些列最多 %5 名学生。")
               .arg(f.students)
               .arg(f.columns)
               .arg(f.students * f.columns)
               .arg(kMaxListCells)
               .arg(MaxListStudents(f.columns)) +
           again;
  if (f.students > MaxBalancedStudents(f.balanced))
    return QStringLiteral("名单过大：本名单 %1 名学生、%2 个分值和分类列；为使分班能及时完成，"
                          "按这些列最多 %3 名学生。")
               .arg(f.students)
               .arg(f.balanced)
               .arg(MaxBalancedStudents(f.balanced)) +
           again;
  if (f.textChars > kMaxListTextChars)
    return QStringLiteral("名单文字过多：本名单各列共 %1 个字符，一个任务最多 %2 个字符。")
               .arg(f.textChars)
               .arg(kMaxListTextChars) +
           again;
  return QString();
}

qint64 AutoSegmentsBound(qint64 students, qint64 classes, int sides) {
  // 400 students in 8 classes give 400 / 32 + 1 = 13 cuts, so 52 parameters for two sides. The max
  // avoids dividing by zero without classes.
  const qint64 cuts = students / (4 * std::max<qint64>(classes, 1)) + 1;
  return qint64(sides) * 2 * cuts;
}

QString ResultTooWideText(const TResultWidth &w) {
  const qint64 list = ListSheetColumns(w);
  if (list > kMaxResultColumns)
    return QStringLiteral("分班结果无法导出为 Excel 97-2003 工作簿（每张工作表最多 %1 列）："
                          "“全体名单”需要 %2 列（录取班级、姓名、%3 个分值、%4 个分类、"
                          "%5 个备注），分值、分类和备注列合计最多 %6 列。"
                          "请减少列后重新导入。")
        .arg(kMaxResultColumns)
        .arg(list)
        .arg(w.subjects)
        .arg(w.categories)
        .arg(w.notes)
        .arg(kMaxResultColumns - 2);
  // Four columns are fixed: the margin, the class, the size and the frame column on the right.
  // That leaves 252 for the rest.
  const qint64 summary = SummarySheetColumns(w);
  if (summary > kMaxResultColumns)
    return QStringLiteral(
               "分班结果无法导出为 Excel 97-2003 工作簿（每张工作表最多 %1 列）："
               "“分班结果汇总”最多需要 %2 列（班级、人数、%3 个班主任列、%4 个分值、"
               "最多 %5 个自动分段、%6 个分类均衡值），分值、自动分段、分类均衡值"
               "和班主任列合计最多 %7 列。请减少分值或分类列（或增加班级数）后重新导入。")
        .arg(kMaxResultColumns)
        .arg(summary)
        .arg(w.headTeachers)
        .arg(w.subjects)
        .arg(w.segments)
        .arg(w.balancedValues)
        .arg(kMaxResultColumns - 4);
  return QString();
}
