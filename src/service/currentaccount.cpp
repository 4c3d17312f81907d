#include "service/currentaccount.h"

namespace {
struct Account {
  QString userCode;
  QString password;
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
  account() = {userCode, password};
}

void ClearCurrentAccount() {
  account() = {};
}
