#include "model/xlsworkbook.h"

#include "foundation/biff8reader.h"
#include "foundation/kwerror.h"
#include "foundation/ole2reader.h"

#include <QtEndian>

#include <cstring>
#include <optional>

using namespace biff8;

namespace {

const QString &biff5Message() {
  static const QString text =
      QStringLiteral("该文件是 Excel 95 或更早版本的工作簿，无法读取。请在 Excel 中将它另存为"
                     "“Excel 97-2003 工作簿”或“Excel 工作簿”后再导入。");
  return text;
}

const QString &passwordMessage() {
  static const QString text =
      QStringLiteral("该工作簿设有密码保护（已加密），无法读取。请在 Excel 中取消密码后再导入。");
  return text;
}

[[noreturn]] void damaged(const QString &detail) {
  kwRaise(workbooktext::damagedMessage(detail));
}

double rkValue(quint32 rk) {
  double v;
  if (rk & 0x02) {
    v = double(qint32(rk) >> 2);
  } else {
    const quint64 bits = quint64(rk & 0xFFFFFFFCu) << 32;
    std::memcpy(&v, &bits, sizeof v);
  }
  if (rk & 0x01)
    v /= 100;
  return v;
}

QString errorText(quint8 code) {
  switch (code) {
  case 0x00:
    return QStringLiteral("#NULL!");
  case 0x07:
    return QStringLiteral("#DIV/0!");
  case 0x0F:
    return QStringLiteral("#VALUE!");
  case 0x17:
    return QStringLiteral("#REF!");
  case 0x1D:
    return QStringLiteral("#NAME?");
  case 0x24:
    return QStringLiteral("#NUM!");
  default:
    return QStringLiteral("#N/A");
  }
}

} // namespace

XlsWorkbook::XlsWorkbook(const QByteArray &file)
    : XlsWorkbook(std::make_unique<Ole2Reader>(file)) {}

XlsWorkbook::XlsWorkbook(std::unique_ptr<Ole2Reader> ole) : m_ole(std::move(ole)) {
  if (!m_ole->isOpen())
    damaged(QStringLiteral("不是有效的复合文档"));
  const QStringList names = m_ole->streamNames();
  auto has = [&names](const char *name) {
    return names.contains(QLatin1String(name), Qt::CaseInsensitive);
  };
  // An encrypted .xlsx is stored as a compound file holding the encrypted package.
  if (has("EncryptedPackage") || has("EncryptionInfo"))
    kwRaise(passwordMessage());
  std::unique_ptr<Ole2Stream> stream;
  switch (m_ole->openStream({QStringLiteral("Workbook")}, kMaxInflatedBytes, stream)) {
  case Ole2Reader::Status::Ok:
    break;
  case Ole2Reader::Status::Missing:
    if (has("Book"))
      kwRaise(biff5Message());
    damaged(QStringLiteral("缺少 Workbook 数据流"));
  case Ole2Reader::Status::TooLarge:
    kwRaise(QStringLiteral("文件太大（超过 256 MB），无法读取。"));
  case Ole2Reader::Status::Broken:
    damaged(QStringLiteral("Workbook 数据流读取失败"));
  }
  m_source = std::move(stream);
  readGlobals();
}

XlsWorkbook::XlsWorkbook(const QByteArray &stream, StreamTag)
    : m_source(std::make_unique<Biff8MemorySource>(stream)) {
  readGlobals();
}

XlsWorkbook::~XlsWorkbook() = default;

void XlsWorkbook::readGlobals() {
  Biff8RecordReader reader(*m_source);
  Biff8Record rec;
  if (!reader.next(rec) || rec.id != kBof)
    damaged(QStringLiteral("缺少 BOF 记录"));
  {
    Biff8Cursor c(rec);
    const quint16 version = c.u16();
    const quint16 type = c.u16();
    if (version == kBiff5Version)
      kwRaise(biff5Message());
    if (!c.ok() || version != kBiff8Version || type != kGlobalsType)
      damaged(QStringLiteral("BOF 版本 %1").arg(version, 4, 16, QLatin1Char('0')));
  }

  QList<int> xfFormats;
  bool sawEof = false;
  while (!sawEof) {
    // The string table's declared size is checked before its records are joined.
    uchar head[12];
    if (m_source->read(reader.position(), 12, reinterpret_cast<char *>(head)) &&
        qFromLittleEndian<quint16>(head) == kSst)
      workbooktext::checkSharedStrings(qsizetype(qFromLittleEndian<quint32>(head + 8)), 0);
    if (!reader.next(rec))
      break;
    Biff8Cursor c(rec);
    switch (rec.id) {
    case kFilePass:
      kwRaise(passwordMessage());
    case kDateMode:
      m_date1904 = c.u16() == 1;
      break;
    case kFormat: {
      const int id = c.u16();
      const QString code = c.unicodeString(2);
      if (c.ok())
        m_formats.insert(id, code);
      break;
    }
    case kXf:
      c.u16(); // font
      xfFormats.append(c.u16());
      break;
    case kSst: {
      c.u32();                        // total references
      const quint32 unique = c.u32(); // within the bounds (checked above)
      qint64 chars = 0;
      for (quint32 i = 0; i < unique && c.ok(); ++i) {
        QString s = c.unicodeString(2);
        chars += s.size();
        workbooktext::checkSharedStrings(m_sst.size() + 1, chars);
        if (c.ok())
          m_sst.append(std::move(s));
      }
      if (!c.ok())
        damaged(QStringLiteral("共享字符串表"));
      break;
    }
    case kBoundSheet: {
      const quint32 offset = c.u32();
      const quint8 state = c.u8();
      c.u8(); // sheet type: a chart or macro sheet is listed and reads as empty
      const QString name = c.unicodeString(1);
      if (!c.ok())
        damaged(QStringLiteral("工作表目录"));
      RawSheetInfo info;
      info.name = name;
      switch (state & 0x03) {
      case 0:
        info.visibility = SheetVisibility::Visible;
        break;
      case 1:
        info.visibility = SheetVisibility::Hidden;
        break;
      default:
        info.visibility = SheetVisibility::VeryHidden;
        break;
      }
      m_sheets.append(info);
      m_sheetOffsets.append(offset);
      break;
    }
    case kEof:
      sawEof = true;
      break;
    default:
      break; // CODEPAGE and the rest: BIFF8 strings are Unicode, nothing else is needed
    }
  }
  if (!sawEof)
    damaged(QStringLiteral("工作簿记录不完整"));

  m_xfIsDate.reserve(xfFormats.size());
  for (int format : xfFormats)
    m_xfIsDate.append(workbooktext::isDateFormat(format, m_formats.value(format)));
}

bool XlsWorkbook::isDateXf(int xf) const {
  return xf >= 0 && xf < m_xfIsDate.size() && m_xfIsDate[xf];
}

RawSheet XlsWorkbook::readSheet(int index) const {
  if (index < 0 || index >= m_sheets.size())
    kwRaise(QStringLiteral("XlsWorkbook.readSheet %1").arg(index));
  const QString &name = m_sheets[index].name;
  RawSheet sheet(name);
  Biff8RecordReader reader(*m_source);
  reader.seek(m_sheetOffsets[index]);
  Biff8Record rec;
  if (!reader.next(rec) || rec.id != kBof)
    damaged(QStringLiteral("工作表“%1”的位置").arg(name));
  {
    Biff8Cursor c(rec);
    c.u16();
    if (c.u16() != kWorksheetType) {
      sheet.finish(); // chart and macro sheets hold no cells
      return sheet;
    }
  }

  workbooktext::NumberCells numbers(m_date1904);
  auto number = [&](quint16 row, quint16 col, quint16 xf, double v) {
    sheet.set(row, col, numbers.text(v, isDateXf(xf)));
  };
  auto sharedString = [&](quint32 i) -> const QString & {
    if (i >= quint32(m_sst.size()))
      damaged(QStringLiteral("工作表“%1”的共享字符串序号").arg(name));
    return m_sst[qsizetype(i)];
  };

  // A FORMULA whose text result follows in a STRING record. (Plain fields rather than an
  // optional pair: g++ -O2 warns falsely about the optional's payload.)
  bool hasPendingString = false;
  quint16 pendingRow = 0, pendingCol = 0;
  int depth = 0; // charts embedded in the sheet bring their own BOF ... EOF
  bool sawEof = false;
  while (!sawEof && reader.next(rec)) {
    if (rec.id == kBof) {
      ++depth;
      continue;
    }
    if (rec.id == kEof) {
      if (depth == 0)
        sawEof = true;
      else
        --depth;
      continue;
    }
    if (depth > 0)
      continue;
    Biff8Cursor c(rec);
    switch (rec.id) {
    case kLabelSst: {
      const quint16 row = c.u16(), col = c.u16();
      c.u16();
      const quint32 i = c.u32();
      if (c.ok())
        sheet.set(row, col, sharedString(i));
      break;
    }
    case kLabel:
    case kRString: {
      const quint16 row = c.u16(), col = c.u16();
      c.u16();
      const QString text = c.unicodeString(2);
      if (c.ok())
        sheet.set(row, col, text);
      break;
    }
    case kNumber: {
      const quint16 row = c.u16(), col = c.u16(), xf = c.u16();
      const double v = c.f64();
      if (c.ok())
        number(row, col, xf, v);
      break;
    }
    case kRk: {
      const quint16 row = c.u16(), col = c.u16(), xf = c.u16();
      const quint32 rk = c.u32();
      if (c.ok())
        number(row, col, xf, rkValue(rk));
      break;
    }
    case kMulRk: {
      const quint16 row = c.u16();
      quint16 col = c.u16();
      // Pairs of (xf, rk) follow, then the last column.
      while (c.ok() && c.remaining() >= 6 + 2) {
        const quint16 xf = c.u16();
        const quint32 rk = c.u32();
        number(row, col++, xf, rkValue(rk));
      }
      break;
    }
    case kBoolErr: {
      const quint16 row = c.u16(), col = c.u16();
      c.u16();
      const quint8 value = c.u8();
      const quint8 isError = c.u8();
      if (c.ok())
        sheet.set(row, col, isError ? errorText(value) : workbooktext::boolCell(value != 0));
      break;
    }
    case kFormula: {
      const quint16 row = c.u16(), col = c.u16(), xf = c.u16();
      if (rec.data.size() < 20)
        break;
      hasPendingString = false;
      const uchar *r = reinterpret_cast<const uchar *>(rec.data.constData()) + 6;
      if (r[6] == 0xFF && r[7] == 0xFF) {
        switch (r[0]) {
        case 0: // the text follows in a STRING record
          hasPendingString = true;
          pendingRow = row;
          pendingCol = col;
          break;
        case 1:
          sheet.set(row, col, workbooktext::boolCell(r[2] != 0));
          break;
        case 2:
          sheet.set(row, col, errorText(r[2]));
          break;
        default: // 3: an empty text
          break;
        }
      } else {
        number(row, col, xf, c.f64());
      }
      break;
    }
    case kString: {
      if (!hasPendingString)
        break;
      const QString text = c.unicodeString(2);
      if (c.ok())
        sheet.set(pendingRow, pendingCol, text);
      hasPendingString = false;
      break;
    }
    default:
      break; // BLANK, MULBLANK and formatting: no content
    }
  }
  if (!sawEof && reader.truncated())
    damaged(QStringLiteral("工作表“%1”的记录不完整").arg(name));
  sheet.finish();
  return sheet;
}
