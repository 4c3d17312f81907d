#pragma once
// The HTTP body of a SOAP message. Without attachments it is the envelope alone
// ("text/xml; charset=utf-8"); with attachments it is multipart/related (SOAP with
// attachments): the envelope as the root part, then one binary part per attachment,
// referenced from the envelope by its Content-ID.

#include "service/soapmessage.h"

#include <QByteArray>

struct SoapHttpBody {
  QByteArray contentType;
  QByteArray body;
};

// The largest HTTP body either side accepts.
constexpr qint64 kMaxSoapBodyBytes = qint64(300) * 1024 * 1024;

// Builds the body of a message. The boundary is drawn at random and checked against the
// bytes of every part, so no part can contain it.
SoapHttpBody encodeSoapBody(const SoapMessage &message);
// Reads a body by its Content-Type header. Raises a SoapFaultError ("SOAP-ENV:Client")
// when the body is not a well-formed message of this dialect.
SoapMessage decodeSoapBody(const QByteArray &contentType, const QByteArray &body);

// A header parameter of a Content-Type value (quoted or not), e.g. "boundary"; empty when
// absent. The type itself (before the first ";") comes from mimeTypeOf.
QByteArray mimeParameter(const QByteArray &contentType, const QByteArray &name);
QByteArray mimeTypeOf(const QByteArray &contentType);
