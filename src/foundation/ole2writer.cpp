/*
 * Collects named byte blocks and, in compose, writes them through libgsf into a memory sink whose
 * bytes are then copied out. Each stream is created, written and closed as a child of the
 * container; then the container and the sink are closed, in that order, before the bytes are
 * taken. A failure leaves *out untouched, and GRef releases the libgsf objects on every way out.
 */
#include "foundation/ole2writer.h"

#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-memory.h>
#include <gsf/gsf-output.h>
#include <gsf/gsf-utils.h>

#include <mutex>

namespace {

void ensureGsf() {
  static std::once_flag once;
  std::call_once(once, [] { gsf_init(); });
}

// Releases a GObject reference at the end of a scope.
template <typename T> struct GRef {
  T *p = nullptr;
  explicit GRef(T *ptr) : p(ptr) {}
  ~GRef() {
    if (p)
      g_object_unref(p);
  }
  GRef(const GRef &) = delete;
  GRef &operator=(const GRef &) = delete;
};

QString gsfErrorText(GsfOutput *out) {
  const GError *err = out ? gsf_output_error(out) : nullptr;
  return err && err->message ? QString::fromUtf8(err->message) : QString();
}

} // namespace

void Ole2Writer::addStream(const QString &name, const QByteArray &data) {
  m_streams.append({name, data});
}

bool Ole2Writer::compose(QByteArray *out, QString *error) const {
  ensureGsf();
  auto fail = [error](const QString &why) {
    if (error)
      *error = QStringLiteral("无法生成复合文档：") + why;
    return false;
  };

  GRef<GsfOutput> sink(gsf_output_memory_new());
  if (!sink.p)
    return fail(QStringLiteral("内存不足"));
  GRef<GsfOutfile> ole(gsf_outfile_msole_new(sink.p));
  if (!ole.p)
    return fail(QStringLiteral("内存不足"));

  for (const Stream &s : m_streams) {
    // A directory entry has room for 32 UTF-16 units including the closing zero, hence 31 here;
    // size() counts the same units.
    if (s.name.isEmpty() || s.name.size() > 31 || s.name.contains(QLatin1Char('/')))
      return fail(QStringLiteral("流名称无效：") + s.name);
    const QByteArray name = s.name.toUtf8();
    GRef<GsfOutput> child(gsf_outfile_new_child(ole.p, name.constData(), FALSE));
    if (!child.p)
      return fail(QStringLiteral("无法创建流 ") + s.name);
    // An empty stream skips the write but is still created and closed, so it appears in the file
    // with length 0.
    const bool written =
        s.data.isEmpty() || gsf_output_write(child.p, size_t(s.data.size()),
                                             reinterpret_cast<const guint8 *>(s.data.constData()));
    const QString why = gsfErrorText(child.p);
    // Closed even after a failed write, so the child is not released while still open.
    const bool closed = gsf_output_close(child.p);
    if (!written || !closed)
      return fail(QStringLiteral("写入流 ") + s.name + QStringLiteral(" 失败 ") + why);
  }
  // Closing the container writes its directory and allocation tables; before this the sink holds
  // no complete file.
  if (!gsf_output_close(GSF_OUTPUT(ole.p)))
    return fail(gsfErrorText(GSF_OUTPUT(ole.p)));
  // The sink may already be closed by now, and it must not be closed twice.
  if (!gsf_output_is_closed(sink.p) && !gsf_output_close(sink.p))
    return fail(gsfErrorText(sink.p));

  const gsf_off_t size = gsf_output_size(sink.p);
  const guint8 *bytes = gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(sink.p));
  if (size < 0 || (size > 0 && !bytes))
    return fail(QStringLiteral("内存不足"));
  *out = QByteArray(reinterpret_cast<const char *>(bytes), qsizetype(size));
  return true;
}
