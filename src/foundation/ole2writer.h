#pragma once
// Writes an OLE2 compound file (the container of an Excel 97-2003 workbook) in memory,
// through libgsf's MS-OLE writer. Streams sit in the root storage in the order added.

#include <QByteArray>
#include <QList>
#include <QString>

class Ole2Writer {
public:
  // Adds a stream named `name` (at most 31 UTF-16 characters, no "/").
  void addStream(const QString &name, const QByteArray &data);

  // The compound file's bytes; false with the reason in *error when libgsf refuses.
  bool compose(QByteArray *out, QString *error) const;

private:
  struct Stream {
    QString name;
    QByteArray data;
  };
  QList<Stream> m_streams;
};
