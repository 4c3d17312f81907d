/*
 * Opens a compound file from bytes or from a path and hands out its top-level streams for reading
 * in pieces. Both constructors end with m_root set or null, and that pointer is the one record of
 * success: the later calls test it first. openStream finds an entry by name, checks its size and
 * passes the libgsf input to an Ole2Stream, which then serves reads from a buffered window and
 * refills it when a request falls outside.
 */
#include "foundation/ole2reader.h"

#include "foundation/textrules.h"

#include <QFile>

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-utils.h>

#include <cstring>
#include <mutex>

namespace {
// Both constructors call this before any other libgsf function; call_once makes readers created on
// several threads at the same time wait for the one initialisation.
void ensureGsf() {
  static std::once_flag once;
  std::call_once(once, [] { gsf_init(); });
}
} // namespace

Ole2Reader::Ole2Reader(const QByteArray &data) : m_data(data) {
  ensureGsf();
  if (!hasSignature(m_data))
    return;
  // The memory input does not own the bytes; m_data lives as long as the reader.
  GsfInput *input = gsf_input_memory_new(reinterpret_cast<const guint8 *>(m_data.constData()),
                                         m_data.size(), FALSE);
  if (!input)
    return;
  GError *error = nullptr;
  m_root = gsf_infile_msole_new(input, &error);
  // The error's text is dropped; a failed open shows only as a null m_root.
  if (error)
    g_error_free(error);
  g_object_unref(input); // the infile holds its own reference
}

Ole2Reader::Ole2Reader(const QString &path, FileTag) {
  ensureGsf();
  GError *error = nullptr;
  GsfInput *input = gsf_input_stdio_new(QFile::encodeName(path).constData(), &error);
  if (error)
    g_error_free(error);
  if (!input)
    return;
  error = nullptr;
  m_root = gsf_infile_msole_new(input, &error);
  if (error)
    g_error_free(error);
  g_object_unref(input); // the infile holds its own reference
}

Ole2Reader::~Ole2Reader() {
  if (m_root)
    g_object_unref(m_root);
}

bool Ole2Reader::hasSignature(const QByteArray &data) {
  static const char signature[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
  // The length is given as 8 so that the array's closing zero byte is not compared.
  return data.startsWith(QByteArray::fromRawData(signature, 8));
}

QStringList Ole2Reader::streamNames() const {
  QStringList names;
  if (!m_root)
    return names;
  const int n = gsf_infile_num_children(m_root);
  for (int i = 0; i < n; ++i) {
    const char *name = gsf_infile_name_by_index(m_root, i);
    names << (name ? QString::fromUtf8(name) : QString());
  }
  return names;
}

Ole2Stream::Ole2Stream(GsfInput *input) : m_input(input), m_size(qint64(gsf_input_size(input))) {}

Ole2Stream::~Ole2Stream() {
  g_object_unref(m_input);
}

bool Ole2Stream::read(qint64 offset, qint64 length, char *out) const {
  if (offset < 0 || length < 0 || offset + length > m_size)
    return false;
  // A request must lie wholly inside the window to be served from it. After a read at 0 of a 3 MiB
  // stream the window ends at 1048576, so 10 bytes at 1048570 would end at 1048580 and the window
  // is refilled from 1048570.
  if (offset < m_windowStart || offset + length > m_windowStart + m_window.size()) {
    // Refill the window from offset: at least the bytes asked for, 1 MiB when there are.
    const qint64 want = std::min(std::max<qint64>(length, qint64(1) << 20), m_size - offset);
    if (m_window.capacity() < want)
      m_window = QByteArray(qsizetype(want), Qt::Uninitialized); // exactly, not grown
    else
      m_window.resize(qsizetype(want));
    m_windowStart = offset;
    if (gsf_input_seek(m_input, gsf_off_t(offset), G_SEEK_SET) ||
        !gsf_input_read(m_input, size_t(want), reinterpret_cast<guint8 *>(m_window.data()))) {
      // An empty window covers no byte, so the next read of any length above 0 goes back to the
      // input instead of copying what the failed one left.
      m_window.clear();
      return false;
    }
  }
  std::memcpy(out, m_window.constData() + (offset - m_windowStart), size_t(length));
  return true;
}

namespace {
// The position of the first of names among the top-level entries, or -1.
int streamIndex(const QStringList &present, const QStringList &names) {
  // The wanted names form the outer loop, so their order is the preference: wanted B, A among
  // present A, B gives 1.
  for (const QString &wanted : names)
    for (int i = 0; i < present.size(); ++i)
      if (sameText(present[i], wanted))
        return i;
  return -1;
}
} // namespace

Ole2Reader::Status Ole2Reader::openStream(const QStringList &names, qint64 maxBytes,
                                          std::unique_ptr<Ole2Stream> &stream) const {
  stream.reset();
  if (!m_root)
    return Status::Broken;
  const int index = streamIndex(streamNames(), names);
  if (index < 0)
    return Status::Missing;
  GsfInput *input = gsf_infile_child_by_index(m_root, index);
  if (!input)
    return Status::Broken;
  const gsf_off_t size = gsf_input_size(input);
  if (size < 0 || size > maxBytes) {
    // No Ole2Stream has taken the reference yet, so it is released here; after make_unique the
    // stream's destructor does it.
    g_object_unref(input);
    return size < 0 ? Status::Broken : Status::TooLarge;
  }
  stream = std::make_unique<Ole2Stream>(input);
  return Status::Ok;
}
