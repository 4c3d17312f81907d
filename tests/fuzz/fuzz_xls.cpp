// Fuzzes the .xls reader. An input that starts with the compound-file signature is read
// as a whole file; any other input is taken as the BIFF8 Workbook stream itself, so that
// the fuzzer spends its time on the records rather than on the container.

#include "foundation/kwerror.h"
#include "foundation/ole2reader.h"
#include "model/xlsworkbook.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
  try {
    const XlsWorkbook book = Ole2Reader::hasSignature(input)
                                 ? XlsWorkbook(input)
                                 : XlsWorkbook(input, XlsWorkbook::FromStream);
    for (int i = 0; i < book.sheets().size(); ++i)
      book.readSheet(i);
  } catch (const KwError &) {
  }
  return 0;
}
