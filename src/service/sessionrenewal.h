#pragma once
// A login token lives a working day; an operator who keeps the program open longer must not
// lose the save or export at hand to it. When the service answers a call with the fault
// kSessionExpiredFaultCode or kSessionEndedFaultCode (soaperror.h), the proxies of GetISr() ask the
// session renewer the program installed to log in again (with the remembered credentials, or by
// asking the operator), which sets the new CurrentPassword; the call is then made once more with
// it. Nothing of the command's work is dropped on the way: the call simply waits for the login.
//
// Calls made before the login (start-up configuration, login, SMS codes, recovery) and the
// logout are passed through unchanged.

#include <QString>

#include <functional>
#include <memory>

class ISr;

// Logs in again for the logged-in account; true when CurrentPassword now holds a valid
// password or token. False leaves the expired call to fail as it did.
using SessionRenewer = std::function<bool()>;
// Installs the renewer (the desktop program's); an empty function removes it.
void setSessionRenewer(SessionRenewer renewer);

// Why the session being renewed is over: kSessionExpiredText or kSessionEndedText (what the
// re-login dialog says at its top).
QString SessionRenewalReason();

// inner, behind a proxy that renews an expired session as above (GetISr() hands out these).
std::unique_ptr<ISr> WithSessionRenewal(std::unique_ptr<ISr> inner);
