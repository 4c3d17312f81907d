/*
 * Turns a TExportData into the cells of a workbook and saves it. TExporter creates the sheets and
 * their writers up front, all sharing one reference to the data. WriteToFile then runs problem(),
 * each writer's doCells and the save, in that order. The writers index the per-class and
 * per-student lists without checking lengths, so they depend on problem() having returned empty.
 * Column positions are sums of the subject, category and note counts; hidden marks make the
 * subject count 0, so the later columns close up to the left.
 */
#include "model/kwexports.h"

#include "foundation/kwerror.h"
#include "foundation/textrules.h"

#include <cmath>
#include <exception>

namespace {

const QString Song = QStringLiteral("宋体");
const QString Hei = QStringLiteral("黑体");

void putText(XlwSheet *s, int row, int col, const QString &text) {
  if (!text.isEmpty())
    s->setText(row, col, text);
}

// An empty cell for a missing or non-finite figure (a class without marks has no average).
void putNumber(XlwSheet *s, int row, int col, std::optional<double> v) {
  if (v && std::isfinite(*v))
    s->setNumber(row, col, *v);
}

// A figure shown as a "0.00" text, "." whatever the locale.
void put00(XlwSheet *s, int row, int col, std::optional<double> v) {
  if (v && std::isfinite(*v))
    s->setText(row, col, format00(*v));
}

// The titles of the shown subjects, the categories and the notes, from column `first` on.
void putColumnTitles(const TExportData &D, XlwSheet *s, int first) {
  // With first = 2, three subjects and two categories, the subjects take columns 2 to 4, the
  // categories 5 and 6, and the notes start at 7.
  const int M = D.subjectsShown();
  const int K = int(D.categoryNames.size());
  for (int i = 0; i < M; ++i)
    putText(s, 0, first + i, D.subjects[i].name);
  for (int k = 0; k < K; ++k)
    putText(s, 0, first + M + k, D.categoryNames[k]);
  for (int t = 0; t < D.noteNames.size(); ++t)
    putText(s, 0, first + M + K + t, D.noteNames[t]);
}

// A student's marks in the shown subjects, category values and notes, from column `first` on.
void putStudentColumns(const TExportData &D, XlwSheet *s, int row, int first,
                       const TExportStudent &st) {
  // These offsets must match putColumnTitles, or values land under the wrong titles. With marks
  // hidden M is 0, so st.marks is not read although it still holds an entry per subject.
  const int M = D.subjectsShown();
  const int K = int(D.categoryNames.size());
  for (int i = 0; i < M; ++i)
    putNumber(s, row, first + i, st.marks[i]);
  for (int k = 0; k < K; ++k)
    putText(s, row, first + M + k, st.categoryValues[k]);
  for (int t = 0; t < st.notes.size(); ++t)
    putText(s, row, first + M + K + t, st.notes[t]);
}

XlwFormat centred(const QString &font, int size, std::optional<bool> bold) {
  XlwFormat f = XlwFormat::font(font, size, bold);
  f.mergeFrom(XlwFormat::align(XlwHAlign::Center, XlwVAlign::Center));
  return f;
}

XlwFormat hCentred(const QString &font, int size) {
  XlwFormat f = XlwFormat::font(font, size);
  f.mergeFrom(XlwFormat::align(XlwHAlign::Center));
  return f;
}

// The published segment parameters of one subject and where its block stands.
struct TMubjectMEExcelAbout {
  // Points into the TExportData's own list, so it is valid only while that data lives unchanged.
  const QList<TExportCount> *公布梯段array = nullptr;
  int 公布梯段数 = 0;
  // Stays -1 for a subject that publishes nothing, which is how the formatting step knows to skip
  // it.
  int col起始 = -1;
  int col截止 = -1;
};

} // namespace

QString TExportData::problem() const {
  // The class count is the yardstick: every per-class list below must have exactly this length,
  // because the writers index it by class.
  const qsizetype n = banNames.size();
  auto bad = [](const QString &what) { return QStringLiteral("导出数据不一致：") + what; };
  // The names are read only when bzrsHaved is set, so their count does not matter otherwise.
  if (bzrsHaved && bzrNames.size() != n)
    return bad(QStringLiteral("班主任人数与班级数不符"));
  auto countsOk = [n](const QList<TExportCount> &counts) {
    for (const TExportCount &c : counts)
      if (c.perClass.size() != n)
        return false;
    return true;
  };
  // Subjects are checked even when marks are hidden, so a bad list stops the export although it
  // would not be shown.
  for (const TExportSubject &s : subjects)
    if (s.classAverages.size() != n || !countsOk(s.published))
      return bad(QStringLiteral("科目“%1”的班级数据").arg(s.name));
  for (const TExportCategory &c : balancedCategories)
    if (!countsOk(c.values))
      return bad(QStringLiteral("分类“%1”的班级数据").arg(c.name));
  for (const TExportStudent &st : students) {
    // -1 is accepted as "not placed". With 3 classes the allowed values are -1 to 2; with no
    // classes only -1 passes.
    if (st.ban < -1 || st.ban >= n || st.marks.size() != subjects.size() ||
        st.categoryValues.size() != categoryNames.size() || st.notes.size() != noteNames.size())
      return bad(QStringLiteral("学生“%1”的数据").arg(st.name));
  }
  return {};
}

void TEXP全体名单::doCells() {
  const int M = D.subjectsShown();
  const int K = int(D.categoryNames.size());
  const int T = int(D.noteNames.size());
  putText(SHEET, 0, 0, D.settledBanTitle);
  putText(SHEET, 0, 1, D.nameTitle);
  putColumnTitles(D, SHEET, 2);

  int row = 1;
  for (const TExportStudent &st : D.students) {
    // A student without a class keeps a row with an empty first cell; indexing banNames with -1
    // would be out of range.
    if (st.ban >= 0)
      putText(SHEET, row, 0, D.banNames[st.ban]);
    putText(SHEET, row, 1, st.name);
    putStudentColumns(D, SHEET, row, 2, st);
    ++row;
  }

  // The last title column is 1 + M + K + T because two columns precede the subjects: 3 subjects, 2
  // categories and 1 note end at column 7.
  SHEET->format({0, 0, 0, 1 + M + K + T}, XlwFormat::font(Song, 11, true));
  // After the loop row is one past the last student, so row - 1 ends the column at the last filled
  // row, or at the heading when there are no students. No font name is set here.
  SHEET->format({0, 0, row - 1, 0}, [] {
    XlwFormat f;
    f.fontSize = 11;
    f.bold = true;
    return f;
  }());
}

void TEXP按班名单::doCells() {
  const int M = D.subjectsShown();
  const int K = int(D.categoryNames.size());
  const int T = int(D.noteNames.size());
  // One less than in the whole list, since a class sheet has no class column and the subjects
  // start at 1.
  const int lastCol = M + K + T;
  // 4000 twips are 200 points.
  SHEET->setRowHeightTwips(0, 4000);
  putText(SHEET, 0, 0, D.nameTitle);
  putColumnTitles(D, SHEET, 1);
  SHEET->format({0, 0, 0, lastCol}, XlwFormat::boldOnly());

  int row = 1;
  // Every class sheet walks all students and keeps its own, which preserves task order; row
  // advances only for a match, so no gaps appear.
  for (const TExportStudent &st : D.students) {
    if (st.ban != Ban)
      continue;
    putText(SHEET, row, 0, st.name);
    putStudentColumns(D, SHEET, row, 1, st);
    ++row;
  }

  // row is now the first free row under the class's students, or row 1 for an empty class, and
  // takes the averages.
  if (D.marksShown) {
    SHEET->format({row, 0, row, lastCol}, XlwFormat::boldOnly());
    SHEET->setText(row, 0, QStringLiteral("全班"));
    for (int i = 0; i < M; ++i)
      putNumber(SHEET, row, 1 + i, D.subjects[i].classAverages[Ban]);
  }
}

void TEXP分班结果汇总::doCells() {
  const int N = int(D.banNames.size());
  const int M = D.subjectsShown();
  const int H = D.bzrsHaved ? 1 : 0;
  QList<TMubjectMEExcelAbout> mes(M);
  // P sums the count columns of the shown subjects only, so it stays 0 when marks are hidden; Dn
  // below does not depend on marks.
  int P = 0;
  for (int i = 0; i < M; ++i) {
    mes[i].公布梯段array = &D.subjects[i].published;
    mes[i].公布梯段数 = int(D.subjects[i].published.size());
    P += mes[i].公布梯段数;
  }
  int Dn = 0;
  for (const TExportCategory &c : D.balancedCategories)
    Dn += int(c.values.size());
  // L is the last content column; column 0 is a narrow margin. With M = 3, H = 1, P = 4 and Dn =
  // 2, sizes stand in column 3, subjects in 4 to 6, segments in 7 to 10, categories in 11 and 12,
  // and L is 12.
  const int L = M + H + P + Dn + 2;
  const int colSize = H + 2;     // "人数"
  const int colSubjects = H + 3; // first subject average
  const int colSegments = H + 3 + M;
  const int colCategories = H + 3 + M + P;

  // Sizes.
  SHEET->setRowHeightPixels(0, 60);
  SHEET->setRowHeightPixels(1, 25);
  SHEET->setRowHeightPixels(2, 50);
  SHEET->setColumnWidthPixels(0, 20);
  SHEET->setColumnWidthPixels(1, 75);
  if (H)
    SHEET->setColumnWidthPixels(2, 75);
  SHEET->setColumnWidthPixels(colSize, 30);
  for (int c = colSubjects; c < colSubjects + M; ++c)
    SHEET->setColumnWidthPixels(c, 60);
  // Without any count columns colSegments equals L + 1 and the loop does nothing.
  for (int c = colSegments; c <= L; ++c)
    SHEET->setColumnWidthPixels(c, 25);

  // Title.
  SHEET->setText(0, 1, QStringLiteral("【") + D.brandNameCH + QStringLiteral("分班】结果汇总"));
  SHEET->merge({0, 1, 0, L});

  // Classes.
  SHEET->setText(1, 1, QStringLiteral("班级"));
  SHEET->merge({1, 1, 2, 1});
  for (int j = 0; j < N; ++j)
    putText(SHEET, 3 + j, 1, D.banNames[j]);
  // Class rows start at 3, so with 4 classes they fill rows 3 to 6 and these three labels fall on
  // rows 7 to 9.
  if (D.marksShown) {
    SHEET->setText(N + 3, 1, QStringLiteral("全体"));
    SHEET->setText(N + 4, 1, QStringLiteral("各班均差"));
    SHEET->setText(N + 5, 1, QStringLiteral("最大相差"));
  }

  // Head teachers.
  if (H) {
    SHEET->setText(1, 2, QStringLiteral("班主任"));
    SHEET->merge({1, 2, 2, 2});
    for (int j = 0; j < N; ++j)
      putText(SHEET, 3 + j, 2, D.bzrNames[j]);
  }

  // Class sizes.
  QList<int> sizes(N, 0);
  // Students not placed are left out, so the sizes may add up to less than the student count.
  for (const TExportStudent &st : D.students)
    if (st.ban >= 0)
      ++sizes[st.ban];
  SHEET->setText(1, colSize, QStringLiteral("人数"));
  SHEET->merge({1, colSize, 2, colSize});
  for (int j = 0; j < N; ++j)
    SHEET->setNumber(3 + j, colSize, sizes[j]);

  // Subject averages.
  for (int i = 0; i < M; ++i) {
    const TExportSubject &s = D.subjects[i];
    const int C = colSubjects + i;
    putText(SHEET, 1, C, s.name);
    SHEET->merge({1, C, 2, C});
    for (int j = 0; j < N; ++j)
      putNumber(SHEET, 3 + j, C, s.classAverages[j]);
    putNumber(SHEET, N + 3, C, s.average);
    // The spread and the largest gap are written as text with two decimals, unlike the averages
    // above them, which are numbers.
    put00(SHEET, N + 4, C, s.averageSpread);
    put00(SHEET, N + 5, C, s.largestGap);
  }

  // Count blocks: a title over the block, one column per count.
  auto countBlock = [&](int start, const QString &title, const QList<TExportCount> &counts) {
    // counts must not be empty: stop would fall before start and the merge range would run
    // backwards. Both callers skip empty lists.
    const int stop = start + int(counts.size()) - 1;
    putText(SHEET, 1, start, title);
    SHEET->merge({1, start, 1, stop});
    for (int k = 0; k < counts.size(); ++k) {
      putText(SHEET, 2, start + k, counts[k].title);
      for (int j = 0; j < N; ++j)
        SHEET->setNumber(3 + j, start + k, counts[k].perClass[j]);
    }
    return stop;
  };
  int col = colSegments;
  for (int i = 0; i < M; ++i) {
    if (mes[i].公布梯段数 == 0)
      continue;
    // Blocks are packed without gaps: a subject with 2 counts starting at column 7 ends at 8, and
    // the next one starts at 9. The recorded bounds are used again for the formats.
    mes[i].col起始 = col;
    mes[i].col截止 = countBlock(col, D.subjects[i].name, *mes[i].公布梯段array);
    col = mes[i].col截止 + 1;
  }
  // The segment blocks fill exactly P columns, so this is where they ended. The category blocks
  // then run without a gap up to L, which lets step 7 format them as one range.
  col = colCategories;
  for (const TExportCategory &c : D.balancedCategories) {
    if (!c.values.isEmpty())
      col = countBlock(col, c.name, c.values) + 1;
  }

  // Formats, in this order; each sets only its own attributes.
  // 1. the title row
  XlwFormat title = centred(Hei, 18, true);
  // This line also serves as the top edge of the frame, which step 2 leaves undrawn.
  title.bottom = XlwLine::Medium;
  SHEET->format({0, 1, 0, L}, title);
  // 2. a medium frame around rows 1 to N + 5, drawn on the cells outside it
  SHEET->format({1, 0, N + 5, 0}, XlwFormat::borders({}, XlwLine::Medium, {}, {}));
  // Uses column L + 1, so the sheet is one column wider than its content.
  SHEET->format({1, L + 1, N + 5, L + 1}, XlwFormat::borders(XlwLine::Medium, {}, {}, {}));
  SHEET->format({N + 6, 1, N + 6, L}, XlwFormat::borders({}, {}, XlwLine::Medium, {}));
  // 3. thin inner lines and a thin bottom line in the two heading rows
  for (int r = 1; r <= 2; ++r)
    for (int c = 1; c <= L; ++c) {
      XlwFormat f = XlwFormat::borders({}, {}, {}, XlwLine::Thin);
      // The outermost cells set no line on their outer side, nor row 1 on its top, because the
      // medium frame already runs there.
      if (c > 1)
        f.left = XlwLine::Thin;
      if (c < L)
        f.right = XlwLine::Thin;
      if (r == 2)
        f.top = XlwLine::Thin;
      SHEET->format(r, c, f);
    }
  SHEET->format({1, 1, 2, L}, XlwFormat::wrapped());
  // 4. the headings of the class, head-teacher, size and subject columns
  SHEET->format({1, 1, 2, M + H + 2}, centred(Song, 14, true));
  // 5. the subject averages
  if (D.marksShown && M > 0) {
    XlwFormat f = XlwFormat::font(Song, 10);
    f.hAlign = XlwHAlign::Left;
    // Stops at row N + 3, the overall average; the two text rows below are not covered.
    SHEET->format({3, colSubjects, N + 3, M + H + 2}, f);
  }
  // 6. the segment blocks
  auto countFormats = [&](int start, int stop) {
    SHEET->format({1, start, 1, stop}, centred(Song, 12, true));
    SHEET->format({2, start, 2, stop}, centred(Song, 8, true));
    SHEET->format({3, start, N + 3, stop}, hCentred(Song, 10));
  };
  if (D.marksShown)
    for (const TMubjectMEExcelAbout &me : mes)
      if (me.col起始 >= 0)
        countFormats(me.col起始, me.col截止);
  // 7. the category blocks
  if (Dn > 0)
    countFormats(colCategories, L);
  // 8. the class and head-teacher (or size) columns
  SHEET->format({3, 1, N + 5, 2}, hCentred(Song, 12));
  // 9. the mean-deviation row
  SHEET->format({N + 4, 1, N + 4, L}, XlwFormat::boldOnly());
}

// data is kept by reference, here and in each writer, so it must outlive the exporter.
TExporter::TExporter(const TExportData &data) : D(data), FBook(std::make_unique<XlwBook>()) {
  FEXP全体名单 = std::make_unique<TEXP全体名单>(D, FBook->addSheet(Sheet全体名单));
  for (int k = 0; k < D.banNames.size(); ++k) {
    // The generated name counts from 1, so class index 0 gives "班级1". The summary's name is passed
    // along because that sheet is added only after the classes.
    XlwSheet *sheet = FBook->addSheet(
        XlwBook::sheetNameFor(D.banNames[k], {}, QStringLiteral("班级%1").arg(k + 1)),
        {Sheet分班结果汇总});
    FEXP按班名单s.push_back(std::make_unique<TEXP按班名单>(D, k, sheet));
  }
  FEXP分班结果汇总 = std::make_unique<TEXP分班结果汇总>(D, FBook->addSheet(Sheet分班结果汇总));
}

TExporter::~TExporter() = default;

bool TExporter::WriteToFile(const QString &fileName, QString *error) {
  // Gives error a target when the caller passes none, so the code below can write to it freely.
  QString dummy;
  if (!error)
    error = &dummy;
  *error = D.problem();
  if (!error->isEmpty())
    return false;
  // The save is reached only after every sheet was filled without an exception. A KwError or
  // standard exception becomes the error text and false; other types would pass through.
  try {
    FEXP全体名单->doCells();
    for (const auto &w : FEXP按班名单s)
      w->doCells();
    FEXP分班结果汇总->doCells();
    return FBook->save(fileName, error);
  } catch (const KwError &e) {
    *error = e.message();
  } catch (const std::exception &e) {
    *error = QString::fromLocal8Bit(e.what());
  }
  return false;
}

bool ExportDivisionResultToXLS(const TExportData &data, const QString &fileName, QString *error) {
  TExporter exporter(data);
  return exporter.WriteToFile(fileName, error);
}
