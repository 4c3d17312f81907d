// The workbook writer, read back through python3-xlrd and record by record.

#include "foundation/biff8writer.h"
#include "foundation/xlwbook.h"
#include "support/xlsreadback.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

namespace {

// One record of the stream: a four-byte header with id and length, followed by the body. The
// offset is kept so that positions stored elsewhere in the stream can be checked against it.
struct Record {
  quint16 id;
  int offset; // of the header
  QByteArray body;
};

// Cuts the stream into records by hopping from header to header: a header at 0 with length 16 puts
// the next one at 20. It ends at an all-zero header or when fewer than four bytes are left.
QList<Record> records(const QByteArray &stream) {
  QList<Record> out;
  int at = 0;
  while (at + 4 <= stream.size()) {
    const quint16 id = qFromLittleEndian<quint16>(stream.constData() + at);
    const quint16 len = qFromLittleEndian<quint16>(stream.constData() + at + 2);
    if (id == 0 && len == 0)
      break; // padding
    out.append({id, at, stream.mid(at + 4, len)});
    at += 4 + len;
  }
  return out;
}

// A failed build is reported through EXPECT, which does not stop the test, so the caller may go on
// with an empty array.
QByteArray streamOf(const XlwBook &book) {
  QByteArray s;
  QString error;
  EXPECT_TRUE(book.workbookStream(&s, &error)) << error.toStdString();
  return s;
}

class XlwBookTest : public ::testing::Test {
protected:
  // Each test gets its own fixture object and so its own folder, which is deleted with it.
  QTemporaryDir dir;
  QString path(const char *name) const { return dir.filePath(QString::fromUtf8(name)); }
  // Saves the book and returns what the outside reader sees, as lines of text. A second call with
  // the default name replaces the first file.
  QStringList saveAndDump(const XlwBook &book, const char *name = "out.xls") {
    QString error;
    EXPECT_TRUE(book.save(path(name), &error)) << error.toStdString();
    return xlsDump(path(name));
  }
};

TEST_F(XlwBookTest, CellsFormatsMergesAndSizesReadBack) {
  XlwBook book;
  XlwSheet *a = book.addSheet(QStringLiteral("全体名单"));
  XlwSheet *b = book.addSheet(QStringLiteral("Second"));
  a->setText(0, 0, QStringLiteral("姓名"));
  a->setText(0, 1, QStringLiteral("Mark"));
  a->setNumber(1, 1, 89.5);
  a->setText(1, 0, QStringLiteral("张三"));
  a->setText(2, 0, QStringLiteral("张三")); // shared string used twice
  // Borders first, then a font and an alignment over part of them: all three survive.
  a->format({0, 0, 1, 2}, XlwFormat::borders(XlwLine::Thin, XlwLine::Thin, {}, XlwLine::Medium));
  a->format({0, 0, 0, 2}, XlwFormat::font(QStringLiteral("黑体"), 18, true));
  a->format({0, 0, 0, 1}, XlwFormat::align(XlwHAlign::Center, XlwVAlign::Center));
  a->format(1, 1, XlwFormat::wrapped());
  // An empty side leaves the earlier setting alone, so this adds just the top line and cell (1, 1)
  // ends as thin, thin, thin, medium.
  a->format(1, 1, XlwFormat::borders({}, {}, XlwLine::Thin, {}));
  // The order is first row, first column, last row, last column. The dump puts both rows before
  // both columns, so this one reads back as 0 0 2 4 after the sheet number.
  a->merge({0, 2, 0, 4});
  a->merge({3, 0, 4, 0});
  a->merge({5, 5, 5, 5}); // one cell: nothing to merge
  a->setRowHeightTwips(0, 4000);
  // A pixel is 15 twips here: 25 pixels must come back as 375.
  a->setRowHeightPixels(2, 25);
  a->setColumnWidthPixels(0, 20);
  a->setColumnWidthPixels(1, 75);
  a->setColumnWidthPixels(2, 8);
  b->setNumber(0, 0, -1e-7);

  const QStringList d = saveAndDump(book);
  // Row 1 was given no height and must show the default with custom=0. Cell (0, 2) has a format
  // but no value, so it has to be written as a blank for its borders to survive.
  const QStringList want = {
      QStringLiteral("sheet 0 \"全体名单\""),
      QStringLiteral("sheet 1 \"Second\""),
      QStringLiteral("merge 0 0 0 2 4"),
      QStringLiteral("merge 0 3 4 0 0"),
      QStringLiteral("row 0 0 height=4000 custom=1"),
      QStringLiteral("row 0 1 height=270 custom=0"),
      QStringLiteral("row 0 2 height=375 custom=1"),
      QStringLiteral("cell 0 0 0 text \"姓名\" | font=黑体,18,b h=center v=center wrap=0 "
                     "border=thin,thin,none,medium"),
      QStringLiteral("cell 0 0 2 blank - | font=黑体,18,b h=general v=bottom wrap=0 "
                     "border=thin,thin,none,medium"),
      QStringLiteral("cell 0 1 0 text \"张三\" | font=宋体,11,n h=general v=bottom wrap=0 "
                     "border=thin,thin,none,medium"),
      QStringLiteral("cell 0 1 1 number 89.5 | font=宋体,11,n h=general v=bottom wrap=1 "
                     "border=thin,thin,thin,medium"),
      QStringLiteral("cell 0 2 0 text \"张三\" | font=宋体,11,n h=general v=bottom wrap=0 "
                     "border=none,none,none,none"),
      QStringLiteral("cell 1 0 0 number -1e-07 | font=宋体,11,n h=general v=bottom wrap=0 "
                     "border=none,none,none,none"),
  };
  for (const QString &line : want)
    EXPECT_TRUE(d.contains(line)) << line.toStdString() << "\n" << d.join('\n').toStdString();
  // Two, not three: the one-cell range was dropped.
  EXPECT_EQ(linesStarting(d, QStringLiteral("merge ")).size(), 2);

  // Column widths come back within a pixel.
  for (const auto &[col, px] : QList<QPair<int, int>>{{0, 20}, {1, 75}, {2, 8}}) {
    // The space at the end of the prefix keeps column 1 from also matching 10 or 12.
    const QStringList l = linesStarting(d, QStringLiteral("col 0 %1 ").arg(col));
    ASSERT_EQ(l.size(), 1) << col;
    const int got = l.first().section(QStringLiteral("px="), 1).toInt();
    EXPECT_LE(std::abs(got - px), 1) << l.first().toStdString();
  }
}

TEST_F(XlwBookTest, FormatsMergeAttributeByAttribute) {
  XlwFormat f = XlwFormat::borders(XlwLine::Medium, {}, XlwLine::Thin, {});
  f.mergeFrom(XlwFormat::font(QStringLiteral("宋体"), 14, true));
  // None is a real setting and replaces the thin top line, whereas {} says nothing about its side,
  // so left stays medium.
  f.mergeFrom(XlwFormat::borders({}, XlwLine::Thin, XlwLine::None, {}));
  // Switches bold off without losing the font name and size set before.
  f.mergeFrom(XlwFormat::boldOnly(false));
  EXPECT_EQ(f.left, XlwLine::Medium);
  EXPECT_EQ(f.right, XlwLine::Thin);
  EXPECT_EQ(f.top, XlwLine::None);
  EXPECT_FALSE(f.bottom.has_value());
  EXPECT_EQ(f.fontSize, 14);
  EXPECT_EQ(f.bold, false);
  EXPECT_EQ(f.fontName, QStringLiteral("宋体"));
}

TEST_F(XlwBookTest, LongSharedStringTableIsContinuedAtCharacterBoundaries) {
  XlwBook book;
  XlwSheet *s = book.addSheet(QStringLiteral("长表"));
  QStringList texts;
  // Enough short strings to pass 8224 bytes several times, with odd lengths so that
  // strings fall across the record boundaries at varying offsets, mixed one-byte and CJK.
  for (int i = 0; i < 3000; ++i) {
    // Every third text is plain ASCII, and each gets a tail of 0 to 6 characters. For i = 5 that
    // is 学生5号 followed by five CJK characters, for i = 6 it is name-6 and six x.
    QString t = i % 3 ? QStringLiteral("学生%1号").arg(i) : QStringLiteral("name-%1").arg(i);
    t += QString(i % 7, i % 2 ? QChar(0x4E2D) : QLatin1Char('x'));
    texts.append(t);
  }
  texts.append(QString(6000, QChar(0x6C49)));    // one CJK string over 8224 bytes
  texts.append(QString(9000, QLatin1Char('z'))); // one single-byte string over 8224 bytes
  texts.append(QString());                       // an empty string
  for (int i = 0; i < texts.size(); ++i)
    s->setText(i, 0, texts[i]);
  // Must not add a table entry; the bucket count below relies on there being exactly as many
  // entries as texts.
  s->setText(texts.size(), 1, texts[5]); // used twice

  const QByteArray stream = streamOf(book);
  const QList<Record> recs = records(stream);
  qsizetype sst = -1;
  for (qsizetype i = 0; i < recs.size(); ++i)
    if (recs[i].id == 0x00FC)
      sst = i;
  ASSERT_GE(sst, 0);
  int continues = 0;
  // Counts just the unbroken run of 0x003C records right behind the string table.
  while (recs[sst + 1 + continues].id == 0x003C)
    ++continues;
  EXPECT_GE(continues, 3);
  for (const Record &r : recs)
    EXPECT_LE(r.body.size(), Biff8Writer::MaxRecordData);
  ASSERT_EQ(recs[sst + 1 + continues].id, 0x00FF); // EXTSST follows

  // Every EXTSST entry points at the header of the first string of its bucket.
  const QByteArray ext = recs[sst + 1 + continues].body;
  // The body starts with the number of strings per bucket. Eight bytes per bucket follow, holding
  // a position in the whole stream and then one within the record.
  const int perBucket = qFromLittleEndian<quint16>(ext.constData());
  EXPECT_GE(perBucket, 8);
  const int buckets = int((ext.size() - 2) / 8);
  // Rounded up, as the last bucket may be partly filled: 3003 strings in buckets of 8 would give
  // 376.
  EXPECT_EQ(buckets, int((texts.size() + perBucket - 1) / perBucket));
  for (int k = 0; k < buckets; ++k) {
    const quint32 ib = qFromLittleEndian<quint32>(ext.constData() + 2 + 8 * k);
    const quint16 inRecord = qFromLittleEndian<quint16>(ext.constData() + 6 + 8 * k);
    // Taking the inner offset from the stream position must give the header of the string table or
    // of one of its continuations.
    const int recordStart = int(ib) - inRecord;
    bool isRecord = false;
    for (qsizetype i = sst; i <= sst + continues; ++i)
      isRecord = isRecord || recs[i].offset == recordStart;
    EXPECT_TRUE(isRecord) << k;
    // A string begins with its character count in two bytes, so a wrong position would most likely
    // show up as a wrong length.
    EXPECT_EQ(qFromLittleEndian<quint16>(stream.constData() + ib), texts[k * perBucket].size())
        << k;
  }

  QString error;
  ASSERT_TRUE(book.save(path("long.xls"), &error)) << error.toStdString();
  const QStringList d = xlsDump(path("long.xls"));
  for (int i = 0; i < texts.size(); ++i) {
    const QStringList l = linesStarting(d, QStringLiteral("cell 0 %1 0 ").arg(i));
    ASSERT_EQ(l.size(), 1) << i;
    // The first five words are cell, sheet, row, column and type. All from the sixth up to the bar
    // is the quoted text, which contains no spaces here.
    const QString value =
        l.first().section(QLatin1Char(' '), 5).section(QStringLiteral(" | "), 0, 0);
    EXPECT_EQ(value, QLatin1Char('"') + texts[i] + QLatin1Char('"')) << i;
  }
}

TEST_F(XlwBookTest, MergedRangesPastOneRecordAreSplit) {
  XlwBook book;
  XlwSheet *s = book.addSheet(QStringLiteral("merges"));
  QStringList want;
  for (int i = 0; i < 2100; ++i) {
    // Lays out 2 by 2 blocks, a hundred to a band, so that none overlap: i = 101 gives rows 2 to 3
    // and columns 2 to 3.
    const int r = (i / 100) * 2, c = (i % 100) * 2;
    s->merge({r, c, r + 1, c + 1});
    want.append(QStringLiteral("merge 0 %1 %2 %3 %4").arg(r).arg(r + 1).arg(c).arg(c + 1));
  }
  QList<int> counts;
  for (const Record &r : records(streamOf(book)))
    if (r.id == 0x00E5)
      counts.append(qFromLittleEndian<quint16>(r.body.constData()));
  // 2100 ranges fill two records of 1026 and leave 48 for the third.
  EXPECT_EQ(counts, (QList<int>{1026, 1026, 48}));

  QStringList got = linesStarting(saveAndDump(book), QStringLiteral("merge "));
  // Both lists are sorted because the order of the ranges does not matter, only that none is lost
  // or changed.
  got.sort();
  want.sort();
  EXPECT_EQ(got.join(QLatin1Char('\n')).toStdString(), want.join(QLatin1Char('\n')).toStdString());
}

TEST_F(XlwBookTest, SmallBookStreamIsPaddedToTheMinimum) {
  XlwBook book;
  book.addSheet(QStringLiteral("A"))->setText(0, 0, QStringLiteral("x"));
  const QByteArray stream = streamOf(book);
  EXPECT_GE(stream.size(), Biff8Writer::MinStreamSize);
  const QStringList d = saveAndDump(book);
  EXPECT_TRUE(d.contains(QStringLiteral("cell 0 0 0 text \"x\" | font=宋体,11,n h=general v=bottom "
                                        "wrap=0 border=none,none,none,none")));
}

TEST_F(XlwBookTest, BeyondTheFormatsLimitsSaveFailsWithTheReasonAndKeepsTheTarget) {
  // Each case makes one forbidden call on an otherwise good sheet and names a piece of the message
  // it must lead to.
  struct Case {
    const char *what;
    std::function<void(XlwSheet *)> act;
    const char *reasonPart;
  };
  const QList<Case> cases = {
      {"column 256", [](XlwSheet *s) { s->setText(0, 256, QStringLiteral("x")); }, "256 列"},
      {"row 65536", [](XlwSheet *s) { s->setNumber(65536, 0, 1); }, "65536 行"},
      {"negative row", [](XlwSheet *s) { s->format(-1, 0, XlwFormat::boldOnly()); }, "65536 行"},
      {"merge past the last column",
       [](XlwSheet *s) {
         s->merge({0, 250, 1, 300});
       },
       "256 列"},
      {"not finite", [](XlwSheet *s) { s->setNumber(0, 0, std::nan("")); }, "数值无效"},
      {"long text", [](XlwSheet *s) { s->setText(0, 0, QString(32768, QLatin1Char('a'))); },
       "32767"},
      {"overlapping merges",
       [](XlwSheet *s) {
         s->merge({0, 0, 1, 1});
         s->merge({1, 1, 2, 2});
       },
       "重叠"},
      {"row too high", [](XlwSheet *s) { s->setRowHeightTwips(0, 9000); }, "行高"},
  };
  const QString target = path("keep.xls");
  for (const Case &c : cases) {
    {
      // The inner block closes the file, so the old content is on disk before save is given the
      // same path.
      QFile f(target);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write("old");
    }
    XlwBook book;
    XlwSheet *s = book.addSheet(QStringLiteral("表"));
    s->setText(0, 0, QStringLiteral("ok"));
    // The setters return nothing to the caller here; the mistake has to be remembered and come out
    // when the book is saved.
    c.act(s);
    QString error;
    EXPECT_FALSE(book.save(target, &error)) << c.what;
    EXPECT_TRUE(error.contains(QString::fromUtf8(c.reasonPart)))
        << c.what << ": " << error.toStdString();
    // The message must also name the sheet, so that the user can find the trouble in a book with
    // several.
    EXPECT_TRUE(error.contains(QStringLiteral("表"))) << c.what;
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("old")) << c.what;
  }

  // A book without any sheet cannot be saved either, and must say why.
  XlwBook empty;
  QString error;
  EXPECT_FALSE(empty.save(path("empty.xls"), &error));
  EXPECT_FALSE(error.isEmpty());
}

TEST_F(XlwBookTest, UnwritablePathGivesFalseWithTheReason) {
  XlwBook book;
  book.addSheet(QStringLiteral("A"))->setText(0, 0, QStringLiteral("x"));
  QString error;
  // Saving does not create missing folders.
  EXPECT_FALSE(book.save(path("no/such/folder/out.xls"), &error));
  EXPECT_TRUE(error.contains(QStringLiteral("out.xls"))) << error.toStdString();
}

TEST_F(XlwBookTest, SheetNamesAreMended) {
  const QString name31 = QString(31, QChar(0x73ED)); // 31 × 班
  const QString long40 = QStringLiteral("A") + QString(39, QLatin1Char('b'));
  struct Case {
    QString wanted;
    QStringList taken;
    QString expected;
  };
  // Names are held to 31 characters including the suffix, so a full-length name is cut to 28
  // before the three characters of (2) are added. The number goes up until the name is free.
  const QList<Case> cases = {
      {QStringLiteral("一班"), {}, QStringLiteral("一班")},
      {QStringLiteral("a:b\\c/d?e*f[g]h"), {}, QStringLiteral("a_b_c_d_e_f_g_h")},
      {QString(), {}, QStringLiteral("Sheet")},
      {long40, {}, long40.left(31)},
      {QStringLiteral("Class"), {QStringLiteral("CLASS")}, QStringLiteral("Class(2)")},
      {QStringLiteral("班级"),
       {QStringLiteral("班级"), QStringLiteral("班级(2)")},
       QStringLiteral("班级(3)")},
      {name31, {name31}, name31.left(28) + QStringLiteral("(2)")},
      {long40, {long40.left(31)}, long40.left(28) + QStringLiteral("(2)")},
      {QStringLiteral("全体名单"), {QStringLiteral("全体名单")}, QStringLiteral("全体名单(2)")},
      // Excel tells sheet names apart ignoring the case of every letter, not A-Z only.
      {QStringLiteral("Äb"), {QStringLiteral("äb")}, QStringLiteral("Äb(2)")},
      {QStringLiteral("Ａ班"), {QStringLiteral("ａ班")}, QStringLiteral("Ａ班(2)")},
      // A name may not begin or end with an apostrophe.
      {QStringLiteral("'一班'"), {}, QStringLiteral("_一班_")},
  };
  for (const Case &c : cases)
    EXPECT_EQ(XlwBook::sheetNameFor(c.wanted, c.taken).toStdString(), c.expected.toStdString());

  XlwBook book;
  book.addSheet(QStringLiteral("全体名单"));
  // The list names sheets to keep clear of even though this book has none of them. The next call
  // passes no list and still gets (2), because the book's own sheets count as taken.
  const XlwSheet *k = book.addSheet(QStringLiteral("汇总"), {QStringLiteral("汇总")});
  const XlwSheet *k2 = book.addSheet(QStringLiteral("全体名单"));
  EXPECT_EQ(k->name(), QStringLiteral("汇总(2)"));
  EXPECT_EQ(k2->name(), QStringLiteral("全体名单(2)"));
  const QStringList d = saveAndDump(book);
  EXPECT_EQ(
      linesStarting(d, QStringLiteral("sheet ")),
      (QStringList{QStringLiteral("sheet 0 \"全体名单\""), QStringLiteral("sheet 1 \"汇总(2)\""),
                   QStringLiteral("sheet 2 \"全体名单(2)\"")}));
}

} // namespace
