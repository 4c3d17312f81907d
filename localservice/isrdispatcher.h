#pragma once
// The service side of the SOAP binding: reads an operation's parameters from a request,
// calls the ISr implementation and writes the "...Response" with the result ("return") and
// the in-out and out parameters. An unknown operation or a malformed parameter raises a
// SoapFaultError (Client).

#include "service/isr.h"
#include "service/soapmessage.h"

SoapMessage dispatchIsrRequest(ISr &isr, const SoapMessage &request);
