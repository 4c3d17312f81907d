#pragma once
// The byte form of every JSON document exchanged with the service and of the local task
// file (".jsz"): one zlib stream (RFC 1950, default level, header 78 9C) holding FF FE and
// the indented JSON text in UTF-16 little-endian. Inflation is capped so that a hostile
// stream cannot exhaust memory; a corrupt or truncated stream raises a KwError.

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

// The largest inflated size accepted from outside (task files, attachments).
constexpr qint64 kMaxInflatedBytes = qint64(256) * 1024 * 1024;
// The largest document accepted from outside, checked on its text before it is parsed: a
// task at the student limit with 64 values a student, and arrays and objects nested far
// deeper than any document of the service or any task.
constexpr qint64 kMaxJsonValues = qint64(32768) * 64;
constexpr int kMaxJsonDepth = 64;

// One zlib stream of the bytes at zlib's default level.
QByteArray zlibCompress(const QByteArray &bytes);
// Inflates one zlib stream. Raises a KwError when the data is not a complete zlib stream,
// has bytes after its end, or would inflate to more than maxBytes.
QByteArray zlibInflate(const QByteArray &stream, qint64 maxBytes = kMaxInflatedBytes);

// Parses a document's text: FF FE + UTF-16LE, otherwise one byte per character (Latin-1).
// Text that is not one strict JSON document gives a null document; a document beyond
// kMaxJsonValues or kMaxJsonDepth raises a KwError before anything is built.
QJsonDocument jsonFromText(const QByteArray &text);

// The byte form of a document (to send as an attachment or to write as a task file).
QByteArray JsonToAttachment(const QJsonDocument &doc);
inline QByteArray JsonToAttachment(const QJsonObject &obj) {
  return JsonToAttachment(QJsonDocument(obj));
}
// The document held in a received attachment; a null document when its text is not JSON.
// Raises a KwError when the bytes are not a complete zlib stream, inflate too far or hold a
// document beyond the bounds. The inflated text is checked as it arrives, never held whole.
QJsonDocument AttachmentToJson(const QByteArray &attachment);
// The document of a file in the byte form. Raises a KwError when the file cannot be read
// or its bytes are not a complete zlib stream.
QJsonDocument LoadCompressedJsonFile(const QString &path);
// Writes the document's byte form to path whole or not at all (WriteWholeFile), creating
// the folder when it is missing; the file is the owner's alone (0600, a new folder 0700). Raises a
// KwError naming the file and the system's reason when it cannot; the old file then stays as it
// was.
void SaveCompressedJsonFile(const QString &path, const QJsonDocument &doc);
