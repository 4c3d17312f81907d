#pragma once
// The SOAP 1.1 dialect spoken with the class-division service (see docs/isr-wire.md):
// document style with xsi:type-encoded parameters, one body element per call named after
// the operation (requests) or the operation + "Response" (replies), in namespace
// "urn:srIntf-ISr". Attachments are referenced from a parameter by href="cid:..." and
// travel as parts of a multipart/related message (soapmime.h). Client and service share
// this unit, so both sides write and read exactly the same messages.

#include "service/instinfo.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

inline const QString kIsrNamespace = QStringLiteral("urn:srIntf-ISr");
inline const QString kIsrActionPrefix = QStringLiteral("urn:srIntf-ISr#");
inline const QString kIsrPath = QStringLiteral("/soap/ISr");

// The largest envelope either side reads: its texts, numbers and lists of tasks need far less.
constexpr qint64 kMaxSoapEnvelopeBytes = qint64(1) << 20;

// One element of a message body: a parameter, an array item or a record member.
struct SoapNode {
  QString name;
  QString xsiType; // as written, e.g. "xsd:string"; empty for none
  QString text;
  QString href; // attachment reference, "cid:..."
  bool nil = false;
  QString arrayType; // SOAP-ENC:arrayType of an array, e.g. "xsd:string[2]"
  QList<SoapNode> children;
  bool hasChildren = false;

  const SoapNode *child(const QString &childName) const;
};

class SoapMessage {
public:
  SoapMessage() = default;
  explicit SoapMessage(const QString &element) : m_element(element) {}

  static SoapMessage makeFault(const QString &code, const QString &text);

  // The body element's local name: the operation, or the operation + "Response".
  const QString &element() const { return m_element; }
  bool isFault() const { return m_fault; }
  const QString &faultCode() const { return m_faultCode; }
  const QString &faultString() const { return m_faultString; }
  const QList<SoapNode> &params() const { return m_params; }
  // Content-ID (without angle brackets) -> bytes of the attachments the message carries.
  const QMap<QString, QByteArray> &attachments() const { return m_attachments; }
  void setAttachments(const QMap<QString, QByteArray> &a) { m_attachments = a; }

  // Writing parameters, in order.
  void addText(const QString &name, const QString &value);
  void addChar(const QString &name, QChar value);
  void addInt(const QString &name, qint32 value);
  void addShort(const QString &name, qint16 value);
  void addDouble(const QString &name, double value);
  void addBool(const QString &name, bool value);
  // An empty byte array is written as "no attachment" (xsi:nil).
  void addAttachment(const QString &name, const QByteArray &bytes);
  void addTextArray(const QString &name, const QStringList &items);
  void addInstInfoArray(const QString &name, const QList<TInstInfo> &items);
  void addNode(const SoapNode &node) { m_params.append(node); }

  // Reading parameters by name. A missing or malformed parameter raises a SoapFaultError
  // with the code "SOAP-ENV:Client".
  bool has(const QString &name) const;
  const SoapNode &node(const QString &name) const;
  QString text(const QString &name) const;
  QChar character(const QString &name) const;
  qint32 int32(const QString &name) const;
  qint16 int16(const QString &name) const;
  double real(const QString &name) const;
  bool boolean(const QString &name) const;
  // The attachment's bytes; empty when the parameter is nil or absent-by-reference.
  QByteArray attachment(const QString &name) const;
  QStringList textArray(const QString &name) const;
  QList<TInstInfo> instInfoArray(const QString &name) const;

  // The whole envelope as UTF-8 XML. Raises a KwError for text that XML 1.0 cannot carry
  // (control characters other than tab, line feed and carriage return; lone surrogates).
  QByteArray toXml() const;
  // Reads an envelope. Raises a SoapFaultError ("SOAP-ENV:Client") when it is not a SOAP
  // 1.1 envelope of this dialect, is larger than kMaxSoapEnvelopeBytes or nests elements
  // deeper than the dialect does (a Header included). A Fault body gives a message with
  // isFault() set.
  static SoapMessage fromXml(const QByteArray &xml);

private:
  QString m_element;
  QList<SoapNode> m_params;
  QMap<QString, QByteArray> m_attachments;
  bool m_fault = false;
  QString m_faultCode;
  QString m_faultString;
};

// Writes and reads the xsd:dateTime form used on the wire ("2026-03-01T08:30:00.000+08:00").
QString soapDateTimeText(const QDateTime &t);
QDateTime soapDateTimeFromText(const QString &text); // invalid QDateTime when unreadable
