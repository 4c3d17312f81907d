/*
 * Holds the account in one static record whose flag tells a session token from a password. Each
 * setter replaces the whole record, so the flag stays in step with the secret beside it.
 */
#include "service/currentaccount.h"

namespace {
struct Account {
  QString userCode;
  QString password;
  bool token = false;
};
Account &account() {
  static Account a;
  return a;
}
} // namespace

QString CurrentUserCode() {
  return account().userCode;
}

QString CurrentPassword() {
  return account().password;
}

void SetCurrentAccount(const QString &userCode, const QString &password) {
  account() = {userCode, password, false};
}

void SetCurrentSession(const QString &userCode, const QString &token) {
  account() = {userCode, token, true};
}

void SetCurrentLogin(const QString &userCode, const QString &token, const QString &password) {
  if (token.isEmpty())
    SetCurrentAccount(userCode, password);
  else
    SetCurrentSession(userCode, token);
}

bool CurrentPasswordIsSessionToken() {
  return account().token;
}

void ClearCurrentAccount() {
  // Resets the flag as well, so no token state outlasts the logout.
  account() = {};
}
