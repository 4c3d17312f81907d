// The input tests of the login windows and the loading of a login reply.

#include "app/logininputs.h"
#include "app/loginreply.h"
#include "app/programstate.h"
#include "engine/ziyinmanager.h"
#include "foundation/kwerror.h"
#include "model/ckbook.h"
#include "model/instmanager.h"
#include "service/attachmentcodec.h"
#include "service/clientuser.h"
#include "service/currentaccount.h"
#include "service/fnmrulebook.h"

#include <QJsonArray>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

// The whole text must match, eleven characters long, with no blanks trimmed and full-width digits
// refused. In the comma case 1, 5, the comma and eight digits make up the eleven, so it passes.
TEST(LoginInputs, MobileNumbers) {
  const struct {
    QString text;
    bool passes;
  } cases[] = {
      {u"13800138000"_s, true},
      {u"19912345678"_s, true},
      {u"16512345678"_s, true},
      {u"15,12345678"_s, true}, // the class [0-4,5-9] holds a comma
      {u"138001380001"_s, false},
      {u"1380013800"_s, false},
      {u"12800138000"_s, false},
      {u"10012345678"_s, false},
      {u" 13800138000"_s, false},
      {u"1380013800a"_s, false},
      {u"１３８００１３８０００"_s, false},
      {QString(), false},
  };
  for (const auto &c : cases)
    EXPECT_EQ(IsMobileNumberText(c.text), c.passes) << c.text.toStdString();
}

// A run of six ASCII digits is enough wherever it stands: 1234567 passes because it contains
// 123456, while "123 456" has two runs of only three.
TEST(LoginInputs, SmsCodesAreSixDigitsAnywhere) {
  const struct {
    QString text;
    bool passes;
  } cases[] = {
      {u"123456"_s, true},        {u"ab123456cd"_s, true}, {u"1234567"_s, true},
      {u"码 000000 "_s, true},    {u"12345"_s, false},     {u"123 456"_s, false},
      {u"１２３４５６"_s, false}, {QString(), false},
  };
  for (const auto &c : cases)
    EXPECT_EQ(IsSmsCodeText(c.text), c.passes) << c.text.toStdString();
}

// Several conditions must hold together: at least four characters after trimming, and one of the
// listed area characters among them. "第一中学校" is long enough but has no such character, and "旗" has
// one but is too short.
TEST(LoginInputs, RegionAndSchool) {
  const struct {
    QString text;
    bool passes;
  } cases[] = {
      {u"南京区"_s, false},     // three characters
      {u"  南京区  "_s, false}, // three once the blanks at either end are gone
      {u"南京市中"_s, true},    // four, one of them 市
      {u"江苏省南京市第一中学"_s, true},
      {u"第一中学校"_s, false}, // none of the nine characters
      {u"ABC市"_s, true},       // a Chinese character and 市
      {u"abcd"_s, false},
      {u"兵团二师"_s, true},
      {u"旗"_s, false},
  };
  for (const auto &c : cases)
    EXPECT_EQ(IsSchoolNameText(c.text), c.passes) << c.text.toStdString();
}

// The running caption is a function of the seconds left, the done caption a fixed text. The
// recovery window's running caption breaks into two lines.
TEST(LoginInputs, CountdownCaptions) {
  EXPECT_EQ(LoginResendCaptions().running(59), u"再次发送(59秒)"_s);
  EXPECT_EQ(LoginResendCaptions().done, u"再次发送"_s);
  EXPECT_EQ(RecoveryResendCaptions().running(7), u"再次发送验证码\r\n(剩余时间7秒)"_s);
  EXPECT_EQ(RecoveryResendCaptions().done, u"再次发送验证码"_s);
}

namespace {

// Only the three texts differ between the rules of these tests; the two switches are the same for
// all.
QJsonObject rule(const QString &flag, const QString &pos, const QString &kind) {
  return {{u"Flag"_s, flag},
          {u"FlagPos"_s, pos},
          {u"DefaultFieldKind"_s, kind},
          {u"NoFlagWhenNotXBWB"_s, true},
          {u"Enabled"_s, true}};
}

// Builds a login reply as JSON before it is packed by JsonToAttachment. pbStyle has a valid
// default so that one test can pass a word the loader refuses.
QJsonObject reply(const QString &user, const QJsonArray &rules, const QJsonArray &readings,
                  const QString &pbStyle = u"分值"_s) {
  return {{u"多音字常用音"_s, readings},
          {u"FNMRuleBook202507"_s, rules},
          {u"ClientUser"_s, QJsonObject{{u"UserCode"_s, user},
                                        {u"PW"_s, u"token"_s},
                                        {u"PBStyle"_s, pbStyle},
                                        {u"CKInfo"_s, QJsonObject{{u"Maverage_班均SD"_s, 2.5}}}}}};
}

// A login reply fills objects that live as long as the process, so TearDown empties the rules, the
// readings and the user. Otherwise the tests would depend on the order they run in.
class LoginReplyTest : public ::testing::Test {
protected:
  void SetUp() override { ModelStartup(); }
  void TearDown() override {
    ModelShutdown();
    FNMRuleBook().Clear();
    // The accessor returns a reference, so assigning a fresh manager drops all loaded readings.
    字音Manager() = T字音Manager();
    ClearClientUser();
  }
};

} // namespace

TEST_F(LoginReplyTest, LoadsEverythingAndNothingOfAnEarlierLoginStays) {
  const QJsonArray readingsA{QJsonObject{{u"HC"_s, u"单"_s}, {u"作姓常用音"_s, u"SHan"_s}}};
  ApplyLoginReply(JsonToAttachment(
      reply(u"a"_s, {rule(u"(分)"_s, u"包含"_s, u"分值"_s), rule(u"姓名"_s, u"等于"_s, u"姓名"_s)},
            readingsA)));
  EXPECT_EQ(ClientUser().UserCode, u"a"_s);
  EXPECT_EQ(FNMRuleBook().FRules().size(), 2u);
  // The reading comes back with the letter case in which the reply gave it.
  EXPECT_EQ(字音Manager().Get姓名默认读音(u"单"_s), u"SHan"_s);
  // The CKInfo part of the user object ends up in CKBook(), not just in the user.
  EXPECT_EQ(CKBook()->Mubject.Maverage.班均SD, 2.5);

  // Another account: its rules alone, and no reading of the first.
  ApplyLoginReply(JsonToAttachment(reply(u"b"_s, {rule(u"sn"_s, u"等于"_s, u"序号"_s)}, {})));
  EXPECT_EQ(ClientUser().UserCode, u"b"_s);
  // One rule and not three: the second reply replaces the two earlier ones instead of adding to
  // them. ASSERT guards the index on the next line.
  ASSERT_EQ(FNMRuleBook().FRules().size(), 1u);
  EXPECT_EQ(FNMRuleBook().FRules()[0]->FFlag, u"sn"_s);
  // The second reply carries an empty list of readings, and even that must clear the first
  // account's.
  EXPECT_TRUE(字音Manager().Get姓名默认读音(u"单"_s).isEmpty());
}

TEST_F(LoginReplyTest, AReplyThatCannotBeReadChangesNothing) {
  // A good login first, so that each failure below has a state it could damage.
  ApplyLoginReply(JsonToAttachment(reply(u"a"_s, {rule(u"(分)"_s, u"包含"_s, u"分值"_s)}, {})));
  const QJsonArray good{rule(u"x"_s, u"等于"_s, u"姓名"_s)};
  // Each entry fails at a different place. The ones with good rules but a bad reading or PBStyle
  // matter most: the old rules survive only if nothing is stored before the whole reply has been
  // read.
  const QByteArray bad[] = {
      JsonToAttachment(reply(u"b"_s, {rule(u"x"_s, u"中间"_s, u"姓名"_s)}, {})),
      JsonToAttachment(reply(u"b"_s, good, {QJsonObject{{u"HC"_s, u"一"_s}}})),
      JsonToAttachment(reply(u"b"_s, good, {}, u"其他"_s)),
      JsonToAttachment(QJsonObject{{u"FNMRuleBook202507"_s, good}}), // no "ClientUser"
      QByteArray("not a stream"),
  };
  for (const QByteArray &b : bad) {
    EXPECT_THROW(ApplyLoginReply(b), KwError);
    // Checked after every bad reply, so a partial change is pinned to the reply that caused it.
    EXPECT_EQ(ClientUser().UserCode, u"a"_s);
    ASSERT_EQ(FNMRuleBook().FRules().size(), 1u);
    EXPECT_EQ(FNMRuleBook().FRules()[0]->FFlag, u"(分)"_s);
  }
}

TEST_F(LoginReplyTest, LoggedInStateAndTheAccountsContact) {
  ProgramState().ServiceContact2 = u"20001"_s;
  // The session's token stands in for the typed password; a reply without one leaves the
  // password.
  ApplyLoginReply(JsonToAttachment(reply(u"a"_s, {}, {})));
  // The reply has to be applied first, as the token is taken from the user it loaded.
  SetLoggedInState(u"a"_s, u"pw"_s);
  EXPECT_EQ(CurrentUserCode(), u"a"_s);
  EXPECT_EQ(CurrentPassword(), u"token"_s);
  EXPECT_TRUE(CurrentPasswordIsSessionToken());
  QJsonObject noToken = reply(u"a"_s, {}, {});
  // toObject() gives a copy, so the changed user must be inserted back into the reply.
  QJsonObject user = noToken.value(u"ClientUser"_s).toObject();
  user.remove(u"PW"_s);
  noToken.insert(u"ClientUser"_s, user);
  ApplyLoginReply(JsonToAttachment(noToken));
  SetLoggedInState(u"a"_s, u"pw"_s);
  EXPECT_EQ(CurrentPassword(), u"pw"_s);
  EXPECT_FALSE(CurrentPasswordIsSessionToken());
  // An ordinary account is given ServiceContact2; the Admin template below gets no contact.
  EXPECT_EQ(ProgramState().AccountServiceContact, u"20001"_s);
  TClientUser admin;
  admin.Template = u"Admin"_s;
  EXPECT_TRUE(AccountServiceContactFor(admin).isEmpty());
  // TearDown does not name the current account or the program state, so this test resets both
  // itself.
  ClearCurrentAccount();
  ProgramState() = TProgramState{};
}
