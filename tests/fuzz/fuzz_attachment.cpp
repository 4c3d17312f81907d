// Feeds arbitrary bytes to the attachment decoder.
#include "service/attachmentcodec.h"

#include <QByteArray>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
  try {
    (void)AttachmentToJson(bytes);
  } catch (...) {
  }
  return 0;
}
