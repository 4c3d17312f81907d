#pragma once
// Reader of Excel 2007 and later workbooks (.xlsx): a zip package of XML parts, read
// with libzip and QXmlStreamReader. The package relationships lead to the workbook
// part, whose relationships (relative or absolute targets) lead to the sheets, the
// shared strings and the styles. Each part is inflated piece by piece as the XML reader
// needs it, up to kMaxInflatedBytes; a part with a document type declaration, elements
// nested too deep or an overlong text is refused (no DTD processing). The shared strings
// and the styles are read once, with the first sheet read.

#include "model/rawworkbook.h"

#include <QHash>

class XlsxWorkbook final : public RawWorkbook {
public:
  explicit XlsxWorkbook(const QByteArray &file);

  QList<RawSheetInfo> sheets() const override { return m_sheets; }
  RawSheet readSheet(int index) const override;

  bool date1904() const { return m_date1904; }

private:
  void readSharedParts() const;

  QByteArray m_file;
  QList<RawSheetInfo> m_sheets;
  QStringList m_sheetParts;
  QString m_stringsPart;
  QString m_stylesPart;
  mutable bool m_sharedPartsRead = false;
  mutable QStringList m_sharedStrings;
  mutable QList<bool> m_xfIsDate;
  bool m_date1904 = false;
};
