/*
 * Turns a login reply into program-wide state in two passes: everything is first parsed into local
 * objects, and only then are the reading manager, the rule book, the profile and TCKBook changed.
 * SetLoggedInState takes the token and the contact from ClientUser(), so it has to run after
 * ApplyLoginReply has stored the new profile.
 */
#include "app/loginreply.h"

#include "app/programstate.h"
#include "engine/ziyinmanager.h"
#include "foundation/kwerror.h"
#include "model/ckbook.h"
#include "service/attachmentcodec.h"
#include "service/clientuser.h"
#include "service/currentaccount.h"
#include "service/fnmrulebook.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::Literals::StringLiterals;

void ApplyLoginReply(const QByteArray &attachment) {
  const QJsonDocument doc = AttachmentToJson(attachment);
  const QJsonValue user = doc.object().value(u"ClientUser"_s);
  if (!doc.isObject() || !user.isObject())
    kwRaise(u"ApplyLoginReply"_s);
  const QJsonObject reply = doc.object();

  // Read everything first.
  T字音Manager readings;
  readings.Load多音字常用音FromJoArray(reply.value(u"多音字常用音"_s).toArray());
  const QJsonArray rules = reply.value(u"FNMRuleBook202507"_s).toArray();
  {
    // The rules go into a throwaway book first, so that a bad rule raises here, while the live
    // rule book is still untouched.
    TFNMRuleBook check;
    check.LoadFromJosnArray(rules);
  }
  const TClientUser profile = TClientUser::CreateFromJosn(user.toObject());

  // Then change the program.
  字音Manager() = std::move(readings);
  FNMRuleBook().Clear();
  FNMRuleBook().LoadFromJosnArray(rules);
  SetClientUser(profile);
  if (TCKBook *book = CKBook())
    book->LoadFromCKInfo(profile.CKInfo);
}

QString AccountServiceContactFor(const TClientUser &profile) {
  return profile.均衡模式Active() ? QString() : ProgramState().ServiceContact2;
}

void SetLoggedInState(const QString &userCode, const QString &password) {
  SetCurrentLogin(userCode, ClientUser().PW, password);
  ProgramState().AccountServiceContact = AccountServiceContactFor(ClientUser());
}
