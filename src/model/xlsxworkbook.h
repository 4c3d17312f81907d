#pragma once
// Reader of Excel 2007 and later workbooks (.xlsx): a zip package of XML parts, read
// with libzip and QXmlStreamReader. The package relationships lead to the workbook
// part, whose relationships (relative or absolute targets) lead to the sheets, the
// shared strings and the styles. Each zip entry is inflated up to kMaxInflatedBytes; a
// part with a document type declaration is refused (no DTD processing).

#include "model/rawworkbook.h"

#include <QHash>

class XlsxWorkbook final : public RawWorkbook {
public:
  explicit XlsxWorkbook(const QByteArray &file);

  QList<RawSheetInfo> sheets() const override { return m_sheets; }
  RawSheet readSheet(int index) const override;

  bool date1904() const { return m_date1904; }

private:
  QByteArray m_file;
  QList<RawSheetInfo> m_sheets;
  QStringList m_sheetParts;
  QStringList m_sharedStrings;
  QList<bool> m_xfIsDate;
  bool m_date1904 = false;
};
