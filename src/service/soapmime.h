#pragma once
// The HTTP body of a SOAP message. Without attachments it is the envelope alone
// ("text/xml; charset=utf-8"); with attachments it is multipart/related (SOAP with
// attachments): the envelope as the root part, then one binary part per attachment,
// referenced from the envelope by its Content-ID.

#include "service/soapmessage.h"

#include <QByteArray>

#include <optional>

struct SoapHttpBody {
  QByteArray contentType;
  QByteArray body;
};

// What a message can need: an envelope (kMaxSoapEnvelopeBytes) and, the one large parameter,
// a task attachment (a task file's bytes).
constexpr qint64 kMaxTaskAttachmentBytes = qint64(64) << 20;
// The largest HTTP body either side accepts.
constexpr qint64 kMaxSoapBodyBytes = kMaxTaskAttachmentBytes + kMaxSoapEnvelopeBytes;

// Builds the body of a message. The boundary is drawn at random and checked against the
// bytes of every part, so no part can contain it.
SoapHttpBody encodeSoapBody(const SoapMessage &message);
// Reads a body by its Content-Type header. Raises a SoapFaultError ("SOAP-ENV:Client")
// when the body is not a well-formed message of this dialect.
SoapMessage decodeSoapBody(const QByteArray &contentType, const QByteArray &body);

// The root part (the envelope) of a multipart/related body of which prefix holds the first
// bytes, once prefix holds all of it; nothing before (and for a body that is the envelope
// alone). The root must be the first part, as encodeSoapBody writes it: the envelope can then
// be read (its user checked) before the attachments arrive. Raises a SoapFaultError when the
// prefix already shows a malformed body or a first part that is not the root.
std::optional<QByteArray> rootEnvelopeOfPrefix(const QByteArray &contentType,
                                               const QByteArray &prefix);

// A header parameter of a Content-Type value (quoted or not), e.g. "boundary"; empty when
// absent. The type itself (before the first ";") comes from mimeTypeOf.
QByteArray mimeParameter(const QByteArray &contentType, const QByteArray &name);
QByteArray mimeTypeOf(const QByteArray &contentType);
