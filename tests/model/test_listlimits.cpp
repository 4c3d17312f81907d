#include "model/listlimits.h"

#include <gtest/gtest.h>

#include <cmath>

// Each bound lets a list at it through and refuses one beyond it with the reason and the
// most that fits; the checks go in order (name, cells, division, text).
TEST(ListLimits, EachBoundRefusesOneBeyondWithTheMostThatFits) {
  const qint64 most12 = MaxBalancedStudents(12);
  struct Case {
    const char *name;
    TListFigures figures;
    const char *says; // empty: within every bound
    qint64 most;      // the most that fits, in the message
  };
  const Case cases[] = {
      {"name at the bound", {1000, 5, 0, 100000, kMaxStudentNameChars, 3}, "", 0},
      {"name beyond", {1000, 5, 0, 100000, kMaxStudentNameChars + 1, 3}, "姓名过长", 100},
      {"cells at the bound", {kMaxListCells / 40, 40, 0, 1000, 3, 1}, "", 0},
      {"cells beyond", {kMaxListCells / 40 + 1, 40, 0, 1000, 3, 1}, "单元格", kMaxListCells / 40},
      {"division at the bound", {most12, 16, 12, 1000, 3, 1}, "", 0},
      {"division beyond", {most12 + 1, 16, 12, 1000, 3, 1}, "分值和分类", most12},
      {"nothing balanced, at the bound", {MaxBalancedStudents(0), 5, 0, 1000, 3, 1}, "", 0},
      {"nothing balanced, beyond",
       {MaxBalancedStudents(0) + 1, 5, 0, 1000, 3, 1},
       "分值和分类",
       MaxBalancedStudents(0)},
      {"text at the bound", {1000, 5, 0, kMaxListTextChars, 3, 1}, "", 0},
      {"text beyond", {1000, 5, 0, kMaxListTextChars + 1, 3, 1}, "文字过多", kMaxListTextChars},
  };
  for (const Case &c : cases) {
    const QString text = ListTooCostlyText(c.figures);
    if (*c.says == 0) {
      EXPECT_TRUE(text.isEmpty()) << c.name << ": " << text.toStdString();
    } else {
      EXPECT_TRUE(text.contains(QString::fromUtf8(c.says))) << c.name << ": " << text.toStdString();
      EXPECT_TRUE(text.contains(QString::number(c.most))) << c.name << ": " << text.toStdString();
    }
  }
}

TEST(ListLimits, DivisionBoundFollowsTheCubeOfTheStudents) {
  for (const qint64 balanced : {1, 12, 64, 250}) {
    const qint64 n = MaxBalancedStudents(balanced);
    const double cost = double(balanced + kDivisionBaseColumns);
    EXPECT_LE(double(n) * n * n * cost, kMaxDivisionCost) << balanced;
    EXPECT_GT(double(n + 1) * (n + 1) * (n + 1) * cost, kMaxDivisionCost) << balanced;
  }
  EXPECT_GT(MaxBalancedStudents(1), MaxBalancedStudents(64));
}

// The whole list: settled class, name, subjects, attributes, notes; the summary: class,
// head teacher, size, subjects, segment parameters, balanced values and a frame column.
TEST(ListLimits, ResultSheetsWithinTheFormatsColumns) {
  struct Case {
    const char *name;
    TResultWidth width;
    const char *sheet; // empty: fits
  };
  const Case cases[] = {
      {"254 notes", {0, 0, 254, 0, 0, 0}, ""},
      {"255 notes", {0, 0, 255, 0, 0, 0}, "全体名单"},
      {"subjects, attributes and notes at 254", {100, 54, 100, 0, 0, 0}, ""},
      {"one more attribute", {100, 55, 100, 0, 0, 0}, "全体名单"},
      {"summary at 256", {200, 0, 0, 1, 40, 11}, ""},
      {"summary over by a head teacher", {200, 0, 0, 1, 40, 12}, "分班结果汇总"},
      {"summary over by segments", {200, 0, 0, 0, 53, 0}, "分班结果汇总"},
  };
  for (const Case &c : cases) {
    const QString text = ResultTooWideText(c.width);
    if (*c.sheet == 0)
      EXPECT_TRUE(text.isEmpty()) << c.name << ": " << text.toStdString();
    else
      EXPECT_TRUE(text.contains(QString::fromUtf8(c.sheet)))
          << c.name << ": " << text.toStdString();
  }
  // A quarter of 400 students in 8 classes: 12 cuts and one past them, each with one more
  // parameter before it, per side.
  EXPECT_EQ(AutoSegmentsBound(400, 8, 2), 2 * 2 * 13);
  EXPECT_EQ(AutoSegmentsBound(400, 8, 0), 0);
}
