#pragma once
// The logged-in account: CurrentUserCode and CurrentPassword, the first two arguments of
// every service call made after the login. The login sets them (the profile's user code
// and the session's token, the profile's "PW"; the typed password when a reply has none);
// the logout and the end of the program clear them.

#include <QString>

QString CurrentUserCode();
QString CurrentPassword();
void SetCurrentAccount(const QString &userCode, const QString &password);
// The account with its session's token in place of the password.
void SetCurrentSession(const QString &userCode, const QString &token);
// The account of a login reply: its session's token, else (a reply without one) the typed
// password.
void SetCurrentLogin(const QString &userCode, const QString &token, const QString &password);
// Whether CurrentPassword is a session token (a password change keeps its session going).
bool CurrentPasswordIsSessionToken();
void ClearCurrentAccount();
