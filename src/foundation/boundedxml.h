#pragma once
// A pull reader of XML documents from outside (the parts of a workbook package), fed piece by
// piece, in bounded memory and time whatever the document's shape:
// - elements nested deeper than Limits::maxDepth are refused;
// - one token (a tag with its attributes, a text between two tags, a comment) longer than
//   Limits::maxTokenBytes is refused, so the reader never holds more than about that much;
// - a document type declaration is refused (no entities but the five predefined ones and
//   character references).
// It checks what a reader of such documents needs (tags closed in order, attributes quoted,
// references known) and no more; names are compared by their local part (after the prefix).
// UTF-8 is read as is; UTF-16 (by its byte-order mark or its first characters) and any other
// encoding its declaration names are converted to UTF-8 as they arrive.
//
// Every refusal goes through the fail function given to the constructor, with a detail text
// and the line; fail must raise (the reader never continues after it).

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringDecoder>
#include <QStringEncoder>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class BoundedXmlReader {
public:
  struct Limits {
    int maxDepth = 64;
    qsizetype maxTokenBytes = qsizetype(1) << 20;
  };
  // The next bytes of the document; empty at its end.
  using Source = std::function<QByteArray()>;
  // Raises a KwError (or any exception) for a refusal: detail and line number.
  using Fail = std::function<void(const QString &detail, qint64 line)>;

  BoundedXmlReader(Source source, Fail fail, Limits limits);
  BoundedXmlReader(Source source, Fail fail)
      : BoundedXmlReader(std::move(source), std::move(fail), Limits()) {}

  enum class Token { StartElement, EndElement, Text, EndDocument };

  // The next start element, end element (also after an empty element "<a/>") or text (with
  // CDATA sections; whitespace between elements included). EndDocument once the root element
  // is closed, or at the end of an empty document (startedRoot() false then).
  Token next();

  bool startedRoot() const { return m_rootSeen; }
  // Depth of the current element (1 for the root), the element counted from its start to its
  // end token.
  int depth() const { return m_depth; }
  // The local name of the current start or end element.
  QByteArrayView name() const { return m_name; }
  template <qsizetype N> bool nameIs(const char (&localName)[N]) const {
    return m_name.size() == N - 1 && std::memcmp(m_name.data(), localName, N - 1) == 0;
  }
  // The value of the attribute of the current start element whose local name is localName
  // (and, with prefixed, whose name carries a prefix other than xmlns), references replaced;
  // a null byte array when there is none. Valid until next().
  template <qsizetype N>
  QByteArray attribute(const char (&localName)[N], bool prefixed = false) const {
    return m_attributes.isEmpty() ? QByteArray()
                                  : attribute(QByteArrayView(localName, N - 1), prefixed);
  }
  // The text of the current Text token, references replaced. Valid until next().
  QByteArray text() const;

  // The texts inside the current start element (its children's included) up to its end,
  // where the reader is left; more than maxBytes of them is refused.
  QByteArray elementText(qsizetype maxBytes);
  // Skips the current start element with everything in it; the reader is left on its end.
  void skipElement();

  qint64 line() const;

private:
  struct Attribute {
    qsizetype nameAt, nameSize, valueAt, valueSize;
  };

  QByteArray attribute(QByteArrayView localName, bool prefixed) const;
  [[noreturn]] void fail(const QString &detail) const;
  bool fill();
  void compact();
  void transcodeFrom(qsizetype at);
  qsizetype findTokenEnd(qsizetype from, const char *terminator);
  qsizetype findTagEnd(qsizetype from);
  QByteArrayView openName() const;
  Token readMarkup();
  void readDeclaration(qsizetype end);
  void readStartTag(qsizetype end);
  void readEndTag(qsizetype end);
  QByteArray decoded(qsizetype at, qsizetype size) const;

  Source m_source;
  Fail m_fail;
  Limits m_limits;
  QByteArray m_buf;
  qsizetype m_pos = 0;
  qint64 m_linesBefore = 0; // newlines in the bytes already dropped from m_buf
  bool m_sourceDone = false;
  bool m_firstBytes = true;
  std::unique_ptr<QStringDecoder> m_decoder;
  QStringEncoder m_encoder{QStringConverter::Utf8};

  // Qualified names of the open elements, one after the other, and where each begins.
  std::string m_openNames;
  std::vector<qsizetype> m_openAt;
  int m_depth = 0;
  bool m_rootSeen = false;
  bool m_done = false;
  bool m_pendingEnd = false;
  QByteArrayView m_name;
  std::string m_endName;
  QList<Attribute> m_attributes;
  qsizetype m_textAt = 0, m_textSize = 0;
  bool m_textRaw = false; // CDATA: no references
};
