#pragma once
// Reader of Excel 97-2003 workbooks (.xls): the BIFF8 "Workbook" stream of an OLE2
// compound file. Reads the globals once (sheet list with visibility, date system, number
// formats and cell formats to know date cells, the shared strings) and a sheet's cells on
// request. Excel 95 (BIFF5) and older workbooks and password-protected ones are refused
// with the operator's message; a damaged one too.

#include "model/rawworkbook.h"

#include <QHash>

#include <memory>

class Biff8Source;
class Ole2Reader;

class XlsWorkbook final : public RawWorkbook {
public:
  explicit XlsWorkbook(const QByteArray &file);
  // Reads the Workbook stream of an opened compound file, kept open: a compound file read
  // from its file on disk is read piece by piece as the globals and sheets are read, never
  // held in memory whole.
  explicit XlsWorkbook(std::unique_ptr<Ole2Reader> ole);
  ~XlsWorkbook() override;
  // Reads a Workbook stream taken out of its container already (fuzzing, tools).
  enum StreamTag { FromStream };
  XlsWorkbook(const QByteArray &stream, StreamTag);

  QList<RawSheetInfo> sheets() const override { return m_sheets; }
  RawSheet readSheet(int index) const override;

  bool date1904() const { return m_date1904; }

private:
  void readGlobals();
  bool isDateXf(int xf) const;

  std::unique_ptr<Ole2Reader> m_ole; // before m_source, which reads from it
  std::unique_ptr<Biff8Source> m_source;
  QList<RawSheetInfo> m_sheets;
  QList<qint64> m_sheetOffsets;
  QStringList m_sst;
  QHash<int, QString> m_formats;
  QList<bool> m_xfIsDate;
  bool m_date1904 = false;
};
