/*
 * Reads and changes an INI file while keeping comments, blank lines and order as they were.
 * fromBytes splits the text into sections of raw lines, which are parsed again at each lookup;
 * toBytes joins them back. Section 0 has no name and holds the lines before the first header, so
 * searches by name start at 1. Changes stay in memory until save.
 */
#include "app/inifile.h"

#include "foundation/kwerror.h"
#include "foundation/textrules.h"
#include "foundation/wholefile.h"

#include <QFile>

namespace {

QByteArray trimmedBytes(const QByteArray &b) {
  qsizetype from = 0;
  qsizetype to = b.size();
  // The cast matters where char is signed: bytes of UTF-8 text from 0x80 up would be negative and
  // be trimmed as blanks.
  while (from < to && quint8(b[from]) <= 0x20)
    ++from;
  while (to > from && quint8(b[to - 1]) <= 0x20)
    --to;
  return b.mid(from, to - from);
}

// The section name of a "[name]" line, or nothing.
bool sectionHeader(const QByteArray &line, QString &name) {
  const QByteArray t = trimmedBytes(line);
  if (t.size() < 2 || t.front() != '[')
    return false;
  // Text after the first closing bracket is ignored: "[Brand] x" names the section Brand.
  const qsizetype close = t.indexOf(']');
  if (close < 0)
    return false;
  name = trimBlanks(QString::fromUtf8(t.mid(1, close - 1)));
  return true;
}

// The key and value of a "key=value" line; false for comments and lines without "=".
bool keyLine(const QByteArray &line, QString &key, QString &value) {
  const QByteArray t = trimmedBytes(line);
  if (t.isEmpty() || t.front() == ';')
    return false;
  // The first "=" divides the line, so "a=b=c" gives the key a and the value "b=c". A line that
  // begins with "=" has no key.
  const qsizetype eq = t.indexOf('=');
  if (eq <= 0)
    return false;
  key = trimBlanks(QString::fromUtf8(t.left(eq)));
  value = trimBlanks(QString::fromUtf8(t.mid(eq + 1)));
  return !key.isEmpty();
}

} // namespace

IniFile IniFile::fromBytes(const QByteArray &bytes) {
  IniFile ini;
  QByteArray text = bytes;
  if (text.startsWith("\xEF\xBB\xBF")) {
    ini.m_bom = true;
    text.remove(0, 3);
  }
  // One CRLF anywhere makes the whole file be written with CRLF.
  if (text.contains("\r\n"))
    ini.m_newline = "\r\n";
  QList<QByteArray> lines = text.split('\n');
  // "a\nb\n" splits into a, b and an empty piece; keeping that piece would add a blank line at
  // each save.
  if (!lines.isEmpty() && lines.last().isEmpty())
    lines.removeLast(); // the end of the last line
  ini.m_sections.append(Section{});
  for (QByteArray &line : lines) {
    if (line.endsWith('\r'))
      line.chop(1);
    QString name;
    // The header line is kept as it was read, so saving does not change its blanks or any text
    // after the bracket.
    if (sectionHeader(line, name))
      ini.m_sections.append(Section{name, line, {}});
    else
      ini.m_sections.last().lines.append(line);
  }
  return ini;
}

QByteArray IniFile::toBytes() const {
  QByteArray out;
  if (m_bom)
    out += "\xEF\xBB\xBF";
  for (const Section &s : m_sections) {
    if (!s.header.isEmpty())
      out += s.header + m_newline;
    // Each line gets a line end, so a file whose last line had none gains one.
    for (const QByteArray &line : s.lines)
      out += line + m_newline;
  }
  return out;
}

bool IniFile::load(const QString &path, IniFile &ini, QString *error) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    if (error)
      *error = QStringLiteral("无法读取文件“%1”：%2").arg(path, f.errorString());
    return false;
  }
  // Reached only when the file opens; on failure ini keeps its content.
  ini = fromBytes(f.readAll());
  return true;
}

void IniFile::save(const QString &path) const {
  QString error;
  if (!WriteWholeFile(path, toBytes(), &error))
    kwRaise(error);
}

// Of several sections with the same name the first is found. The pointer is valid only until
// m_sections changes.
IniFile::Section *IniFile::findSection(const QString &name) {
  for (qsizetype i = 1; i < m_sections.size(); ++i)
    if (sameText(m_sections[i].name, name))
      return &m_sections[i];
  return nullptr;
}

const IniFile::Section *IniFile::findSection(const QString &name) const {
  return const_cast<IniFile *>(this)->findSection(name);
}

// Gives the first matching line, or -1. With a duplicate key, value, setValue and removeKey
// therefore all work on the first one.
qsizetype IniFile::findKey(const Section &s, const QString &key) {
  for (qsizetype i = 0; i < s.lines.size(); ++i) {
    QString k, v;
    if (keyLine(s.lines[i], k, v) && sameText(k, key))
      return i;
  }
  return -1;
}

QStringList IniFile::sectionNames() const {
  QStringList names;
  for (qsizetype i = 1; i < m_sections.size(); ++i)
    names.append(m_sections[i].name);
  return names;
}

bool IniFile::hasSection(const QString &section) const {
  return findSection(section) != nullptr;
}

bool IniFile::hasKey(const QString &section, const QString &key) const {
  const Section *s = findSection(section);
  return s && findKey(*s, key) >= 0;
}

// def stands in only for a missing key; a key with nothing after "=" gives the empty text.
QString IniFile::value(const QString &section, const QString &key, const QString &def) const {
  const Section *s = findSection(section);
  const qsizetype i = s ? findKey(*s, key) : -1;
  if (i < 0)
    return def;
  QString k, v;
  keyLine(s->lines[i], k, v);
  return v;
}

void IniFile::setValue(const QString &section, const QString &key, const QString &value) {
  auto oneLine = [](const QString &t) {
    return !t.contains(QLatin1Char('\n')) && !t.contains(QLatin1Char('\r'));
  };
  // These characters would change how the line is read back: a line break would split it, "]"
  // would end the section name early and "=" would cut the key short. A value may hold "=".
  if (!oneLine(section) || !oneLine(key) || !oneLine(value) || section.contains(QLatin1Char(']')) ||
      key.contains(QLatin1Char('=')) || trimBlanks(key).isEmpty())
    kwRaise(QStringLiteral("IniFile.setValue"));
  Section *s = findSection(section);
  if (!s) {
    m_sections.append(Section{section, '[' + section.toUtf8() + ']', {}});
    // Taken after the append, which may move the sections in memory.
    s = &m_sections.last();
  }
  const qsizetype i = findKey(*s, key);
  if (i >= 0) {
    QString k, v;
    keyLine(s->lines[i], k, v);
    // Keeps the key's spelling from the file but drops the blanks around it: "Brand = x" set to y
    // becomes "Brand=y".
    s->lines[i] = k.toUtf8() + '=' + value.toUtf8();
    return;
  }
  // After the last line that is not blank, so that a blank line before the next section
  // stays where it was.
  qsizetype at = s->lines.size();
  // With the lines "a=1" and a blank one, at goes from 2 to 1 and the new key lands between them.
  while (at > 0 && trimmedBytes(s->lines[at - 1]).isEmpty())
    --at;
  s->lines.insert(at, key.toUtf8() + '=' + value.toUtf8());
}

bool IniFile::removeKey(const QString &section, const QString &key) {
  Section *s = findSection(section);
  const qsizetype i = s ? findKey(*s, key) : -1;
  if (i < 0)
    return false;
  s->lines.removeAt(i);
  return true;
}

bool IniFile::eraseSection(const QString &section) {
  const qsizetype before = m_sections.size();
  // Runs backwards so that a removal does not shift the sections still to be checked. Unlike the
  // lookups, it takes every section of that name.
  for (qsizetype i = m_sections.size() - 1; i >= 1; --i)
    if (sameText(m_sections[i].name, section))
      m_sections.removeAt(i);
  return m_sections.size() != before;
}
