#pragma once
// A small INI file of our own: "[Section]" lines and "Key=Value" lines, read and written
// whole. Section and key names compare ignoring the case of A-Z only; blanks (<= U+0020)
// around names and values are dropped. Whatever the program does not use (other sections,
// other keys, comment lines starting with ";", blank lines, the line ends) is kept as it
// was. Names and values are UTF-8 text in the file.
//
// Lookups take the first matching section and, in it, the first matching key, as the
// system's own INI routines do.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class IniFile {
public:
  IniFile() = default;
  static IniFile fromBytes(const QByteArray &bytes);
  QByteArray toBytes() const;

  // Reads path into *ini. False with a text for the operator in *error when the file cannot
  // be read.
  static bool load(const QString &path, IniFile &ini, QString *error = nullptr);
  // Writes the whole file through WriteWholeFile (temporary file, then rename). Raises a
  // KwError naming the file when it cannot be written; the old file then stays as it was.
  void save(const QString &path) const;

  QStringList sectionNames() const;
  bool hasSection(const QString &section) const;
  bool hasKey(const QString &section, const QString &key) const;
  // The value of the key, or def when the section or the key is missing.
  QString value(const QString &section, const QString &key, const QString &def = {}) const;
  // Sets the key's value in place, or adds the key at the end of its section, or the
  // section at the end of the file. Raises "IniFile.setValue" for a name or value that would
  // not read back (a line end, "=" in the key, "]" in the section name, an empty key).
  void setValue(const QString &section, const QString &key, const QString &value);
  // Removes the key from the first matching section; false when it was not there.
  bool removeKey(const QString &section, const QString &key);
  // Removes every section of that name with its lines; false when there was none.
  bool eraseSection(const QString &section);

private:
  struct Section {
    QString name;            // empty for the lines before the first section
    QByteArray header;       // the "[name]" line as read (empty for the first block)
    QList<QByteArray> lines; // the lines of the section, without line ends
  };
  Section *findSection(const QString &name);
  const Section *findSection(const QString &name) const;
  static qsizetype findKey(const Section &s, const QString &key);

  QList<Section> m_sections;
  QByteArray m_newline = "\n";
  bool m_bom = false;
};
