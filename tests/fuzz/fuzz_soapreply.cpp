// libFuzzer target: replies of the service (envelope alone or multipart/related) fed to the
// client binding's reader, then every parameter read in every type.

#include "service/soaperror.h"
#include "service/soapisr.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1)
    return 0;
  // First byte: the HTTP status and the Content-Type the reply comes with.
  const uint8_t mode = data[0];
  const QByteArray body(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
  const int status = (mode & 1) ? 500 : 200;
  const QByteArray type = (mode & 2) ? QByteArray("multipart/related; boundary=b; start=\"<r>\"")
                                     : QByteArray("text/xml; charset=utf-8");
  try {
    const SoapMessage m = readSoapReply(QStringLiteral("Op"), status, type, body);
    for (const SoapNode &n : m.params()) {
      auto attempt = [&](auto read) {
        try {
          read();
        } catch (const KwError &) {
        }
      };
      attempt([&] { m.text(n.name); });
      attempt([&] { m.character(n.name); });
      attempt([&] { m.int32(n.name); });
      attempt([&] { m.int16(n.name); });
      attempt([&] { m.real(n.name); });
      attempt([&] { m.boolean(n.name); });
      attempt([&] { m.attachment(n.name); });
      attempt([&] { m.textArray(n.name); });
      attempt([&] { m.instInfoArray(n.name); });
    }
  } catch (const KwError &) {
  }
  return 0;
}
