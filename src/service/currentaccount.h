#pragma once
// The logged-in account: CurrentUserCode and CurrentPassword, the first two arguments of
// every service call made after the login. The login sets them (the profile's user code
// and the typed password, or the profile's "PW" after a mobile login); the logout and the
// end of the program clear them.

#include <QString>

QString CurrentUserCode();
QString CurrentPassword();
void SetCurrentAccount(const QString &userCode, const QString &password);
void ClearCurrentAccount();
