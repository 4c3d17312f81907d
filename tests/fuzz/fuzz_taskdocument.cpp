// Fuzzes the task document reader. An input that starts with a zlib header (0x78) goes
// through the attachment decoder first, as a ".jsz" file does; any other input is taken
// as the document's text (FF FE + UTF-16LE, or one character per byte), so that the fuzzer
// spends its time on the document rather than on the deflate layer. A document that reads
// must save and read back to the same document.

#include "foundation/kwerror.h"
#include "model/instdocument.h"
#include "model/instmanager.h"
#include "service/attachmentcodec.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
  static TInstManager manager;
  try {
    const QJsonDocument doc =
        input.startsWith('\x78') ? AttachmentToJson(input) : jsonFromText(input);
    if (!doc.isObject())
      return 0;
    TInst *inst = TInstDocument::LoadInstFromJosn(manager, doc.object(), QChar(u'地'),
                                                  QStringLiteral("t"), true);
    const QJsonObject saved = TInstDocument::SaveToJosn(*inst);
    TInst *again = nullptr;
    try {
      again =
          TInstDocument::LoadInstFromJosn(manager, saved, QChar(u'地'), QStringLiteral("t"), true);
    } catch (const KwError &) {
      std::abort(); // a saved document that does not read back
    }
    if (TInstDocument::SaveToJosn(*again) != saved)
      std::abort(); // a document that does not survive a round trip
    while (manager.Count() > 0) {
      SetCurrentInst(manager.Inst(manager.Count() - 1));
      manager.RemoveInst(CurrentInst());
    }
  } catch (const KwError &) {
  }
  if (manager.Count() != 0 || CurrentInst() != nullptr)
    std::abort(); // a failed reading left a task behind
  return 0;
}
