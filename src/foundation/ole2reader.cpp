#include "foundation/ole2reader.h"

#include "foundation/textrules.h"

#include <QFile>

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-utils.h>

#include <mutex>

namespace {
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

Ole2Reader::Status Ole2Reader::readStream(const QStringList &names, qint64 maxBytes,
                                          QByteArray &out) const {
  out.clear();
  if (!m_root)
    return Status::Broken;
  const QStringList present = streamNames();
  int index = -1;
  for (const QString &wanted : names) {
    for (int i = 0; i < present.size() && index < 0; ++i) {
      if (sameText(present[i], wanted))
        index = i;
    }
    if (index >= 0)
      break;
  }
  if (index < 0)
    return Status::Missing;
  GsfInput *stream = gsf_infile_child_by_index(m_root, index);
  if (!stream)
    return Status::Broken;
  Status status = Status::Ok;
  const gsf_off_t size = gsf_input_size(stream);
  if (size < 0) {
    status = Status::Broken;
  } else if (size > maxBytes) {
    status = Status::TooLarge;
  } else {
    out.resize(static_cast<qsizetype>(size));
    gsf_off_t done = 0;
    while (done < size) {
      const gsf_off_t chunk = std::min<gsf_off_t>(size - done, 1 << 20);
      if (!gsf_input_read(stream, static_cast<size_t>(chunk),
                          reinterpret_cast<guint8 *>(out.data()) + done)) {
        status = Status::Broken;
        out.clear();
        break;
      }
      done += chunk;
    }
  }
  g_object_unref(stream);
  return status;
}
