#pragma once
// Reads a written .xls file back through python3-xlrd (tests/tools/xlsdump.py) and gives
// its text lines: sheets, merged ranges, row heights, column widths and cells with their
// formats. Fails the current test (and gives no lines) when the reader refuses the file.

#include <QString>
#include <QStringList>

QStringList xlsDump(const QString &file);
// The lines of xlsDump that start with prefix (e.g. "cell 0 1 ").
QStringList linesStarting(const QStringList &lines, const QString &prefix);
