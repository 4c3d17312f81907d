#pragma once
// The service side of the SOAP binding: reads an operation's parameters from a request,
// calls the ISr implementation and writes the "...Response" with the result ("return") and
// the in-out and out parameters. An unknown operation or a malformed parameter raises a
// SoapFaultError (Client).

#include "service/isr.h"
#include "service/soapmessage.h"

SoapMessage dispatchIsrRequest(ISr &isr, const SoapMessage &request);

// What a request of an operation may carry, known from its SOAPAction before its body is read.
enum class IsrRequestKind {
  Public,        // callable before login (or no operation at all): small texts only
  Authenticated, // user and password first, then texts
  TaskUpload,    // user and password first, then a task attachment: the one large body
};
IsrRequestKind isrRequestKind(const QString &operation);
