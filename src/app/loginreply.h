#pragma once
// Loading a login reply (the attachment of ISr.Login and ISr.Login2023手机) into the
// program, and the logged-in state that a login sets (programstate.h).

#include <QByteArray>
#include <QString>

struct TClientUser;

// Loads the reply: the usual readings of polyphonic characters into the reading manager,
// the column-title mapping rules into the rule book, "ClientUser" as the program-wide
// profile and its normalising constants into TCKBook. The rule book is cleared and the
// readings start afresh, so nothing of an earlier login stays. Every part is read before
// anything changes: a reply that cannot be read (a corrupt stream, no "ClientUser" object, a
// bad rule, reading or profile value) raises a KwError and leaves the program as it was.
void ApplyLoginReply(const QByteArray &attachment);

// The account's customer-service contact: empty for the administrator account, else
// ServiceContact2.
QString AccountServiceContactFor(const TClientUser &profile);

// Sets CurrentUserCode, CurrentPassword and AccountServiceContact (from the profile). The
// session's token (the profile's "PW") stands in for the typed password: the calls of a
// session are then never held back for other callers' wrong passwords, and a session ended
// elsewhere is told as such. Without a token the typed password is used.
void SetLoggedInState(const QString &userCode, const QString &password);
