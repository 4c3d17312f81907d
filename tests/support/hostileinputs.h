#pragma once
// Inputs made the way an attacker makes them: small files and requests that, read naively,
// cost far more memory or time than anything they could legitimately hold. The tests read
// scaled-down ones in memory; tests/tools/hostile-inputs writes them at full size (the figures
// of docs/architecture.md) and as seeds for the fuzz targets.

#include <QByteArray>
#include <QString>

namespace hostile {

// .xlsx: one shared string of stringChars characters (with "，" and blanks, which the
// wizard cleans) used by every cell of a rows x columns sheet.
QByteArray xlsxSharedStringFlood(int rows, int columns, int stringChars);
// .xlsx: depth nested elements in one part: "sheet" (inside a cell), "strings", "styles",
// "workbook" or "rels" (the workbook's relationships).
QByteArray xlsxDeepNesting(const QString &part, qint64 depth);
// .xlsx: count empty shared strings, referenced by one cell; declared says how many the
// table declares (uniqueCount), -1 for no declaration.
QByteArray xlsxEmptySharedStrings(qint64 count, qint64 declared = -1);
// .xlsx: a string table of count strings of chars characters each.
QByteArray xlsxLongSharedStrings(qint64 count, qint64 chars);
// .xlsx: a sheet whose sheetData holds bytes of blanks.
QByteArray xlsxWhitespace(qint64 bytes);
// .xlsx: a sheet of count empty cells (<c/>) in one row.
QByteArray xlsxEmptyCells(qint64 count);
// .xlsx: a legitimate sheet of rows x columns numbers (cells without r, as some writers do).
QByteArray xlsxNumberSheet(int rows, int columns);

// .xls: one SST string of stringChars characters used by every cell of a rows x columns
// sheet (LABELSST).
QByteArray xlsSharedStringFlood(int rows, int columns, int stringChars);
// .xls: a rows x columns sheet of LABEL cells (text stored in the cell record, not in the
// SST), each of chars 8-bit characters (at most 8200), or UTF-16 ones when wide (at most
// 4100).
QByteArray xlsLongLabels(int rows, int columns, int chars, bool wide = false);
// .xls: an SST of count empty strings (CONTINUE records as needed) that declares declared
// strings (count when -1).
QByteArray xlsEmptySst(qint64 count, qint64 declared = -1);

// Task files (the attachment byte form): a document whose one member is an array of count
// zeros, or of count empty objects.
QByteArray taskArrayOfZeros(qint64 count);
QByteArray taskArrayOfEmptyObjects(qint64 count);
// A task document nested depth arrays deep.
QByteArray taskDeepArrays(qint64 depth);

// SOAP: a request envelope of about bytes whose Header holds nested elements.
QByteArray soapDeepHeader(qint64 bytes);
// SOAP: a Login request envelope padded with a comment to about bytes.
QByteArray soapPaddedLogin(qint64 bytes);

} // namespace hostile
