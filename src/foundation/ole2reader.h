#pragma once
// Reads the streams of an OLE2 compound file (the container of .xls workbooks) from
// memory or from a file, through libgsf. Only top-level streams are reached; names compare ignoring
// the case of A-Z, as Excel and other writers disagree on the spelling.

#include "foundation/biff8reader.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

struct _GsfInfile;
struct _GsfInput;

// One stream of an open compound file, read piece by piece (through a window of 1 MiB)
// rather than held whole. It must not outlive its Ole2Reader.
class Ole2Stream final : public Biff8Source {
public:
  explicit Ole2Stream(_GsfInput *input); // takes the reference
  ~Ole2Stream() override;
  Ole2Stream(const Ole2Stream &) = delete;
  Ole2Stream &operator=(const Ole2Stream &) = delete;

  qint64 size() const override { return m_size; }
  bool read(qint64 offset, qint64 length, char *out) const override;
  // The bytes of the stream held in memory now (the window).
  qsizetype heldBytes() const { return m_window.capacity(); }

private:
  _GsfInput *m_input;
  qint64 m_size;
  mutable QByteArray m_window;
  mutable qint64 m_windowStart = 0;
};

class Ole2Reader {
public:
  enum class Status { Ok, Missing, TooLarge, Broken };

  // Opens the compound file held in data (the bytes are shared). isOpen() tells whether
  // data is a readable compound file at all.
  explicit Ole2Reader(const QByteArray &data);
  // Opens the compound file stored at path, read from the file as streams are read: the
  // file is never held in memory whole.
  enum FileTag { FromFile };
  Ole2Reader(const QString &path, FileTag);
  ~Ole2Reader();
  Ole2Reader(const Ole2Reader &) = delete;
  Ole2Reader &operator=(const Ole2Reader &) = delete;

  bool isOpen() const { return m_root != nullptr; }
  // Names of the top-level entries, in directory order.
  QStringList streamNames() const;
  // Opens the first top-level stream whose name is one of names, to be read piece by piece
  // (stream set when Ok). A stream longer than maxBytes is not opened (TooLarge).
  Status openStream(const QStringList &names, qint64 maxBytes,
                    std::unique_ptr<Ole2Stream> &stream) const;

  // Whether data begins with the compound-file signature.
  static bool hasSignature(const QByteArray &data);

private:
  QByteArray m_data;
  _GsfInfile *m_root = nullptr;
};
