// Fuzzes the task document reader. An input that starts with a zlib header (0x78) goes
// through the attachment decoder first, as a ".jsz" file does; any other input is taken
// as the document's text (FF FE + UTF-16LE, or one character per byte), so that the fuzzer
// spends its time on the document rather than on the deflate layer. A document that reads
// must save and read back to the same document, and a failed reading must leave no task.

#include "foundation/kwerror.h"
#include "model/instdocument.h"
#include "model/instmanager.h"
#include "service/attachmentcodec.h"
#include "support/modelglobals.h"

#include <QJsonArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// The document without the students' values of the older preset marker: that note keeps its
// values on the first reading but has no column, so the next document no longer holds it.
QJsonObject withoutPresetMarker(QJsonObject doc) {
  QJsonArray students = doc.value(QStringLiteral("Students")).toArray();
  for (qsizetype i = 0; i < students.size(); ++i) {
    QJsonObject so = students.at(i).toObject();
    so.remove(QStringLiteral("预设标识"));
    students[i] = so;
  }
  doc.insert(QStringLiteral("Students"), students);
  return doc;
}

TInst *load(TInstManager &manager, const QJsonObject &doc) {
  return TInstDocument::LoadInstFromJosn(manager, doc, QChar(u'地'), QStringLiteral("t"), true);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  static const bool started = [] {
    StartModelWithUsableNormalisers();
    return true;
  }();
  (void)started;
  static TInstManager manager;
  const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
  try {
    const QJsonDocument doc =
        input.startsWith('\x78') ? AttachmentToJson(input) : jsonFromText(input);
    if (!doc.isObject())
      return 0;
    const QJsonObject saved = TInstDocument::SaveToJosn(*load(manager, doc.object()));
    TInst *again = nullptr;
    try {
      again = load(manager, saved);
    } catch (const KwError &) {
      std::abort(); // a saved document that does not read back
    }
    if (withoutPresetMarker(TInstDocument::SaveToJosn(*again)) != withoutPresetMarker(saved))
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
