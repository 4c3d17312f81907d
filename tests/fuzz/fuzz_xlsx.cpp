// Fuzzes the .xlsx reader. An input that starts with "PK" is read as a whole package;
// any other input is cut at its first two NUL bytes into the sheet part, the shared
// strings and the styles of a small package built around them, so that the fuzzer
// spends its time on the XML rather than on the zip container.

#include "foundation/kwerror.h"
#include "support/workbookbuilders.h"
#include "model/xlsxworkbook.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
  if (!input.startsWith("PK")) {
    const QList<QByteArray> pieces = input.split('\0');
    input = wbtest::xlsxFile({{QStringLiteral("S"), QString(), pieces.value(0)},
                              {QStringLiteral("T"), QStringLiteral("hidden"), pieces.value(0)}},
                             pieces.value(1), pieces.value(2));
  }
  try {
    const XlsxWorkbook book(input);
    for (int i = 0; i < book.sheets().size(); ++i)
      book.readSheet(i);
  } catch (const KwError &) {
  }
  return 0;
}
