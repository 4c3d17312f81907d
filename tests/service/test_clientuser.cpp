/*
 * Checks how a user's profile is read from JSON and how a new task takes its defaults from it. The
 * first tests look at the record alone: full, nearly empty, and with values that abort the read.
 * The last one installs a profile with SetClientUser, which NewTask then uses without being handed
 * it, so the profile must be set before the task is made and cleared afterwards.
 */
#include "service/clientuser.h"

#include "foundation/kwerror.h"
#include "model/instmanager.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

namespace {
// Broken JSON gives an empty object here, not an error, so a typing mistake in a test's text shows
// up as missing keys.
QJsonObject parse(const char *json) {
  return QJsonDocument::fromJson(QByteArray(json)).object();
}

const char *kProfile = R"({
  "UserCode": "u1", "PW": "tok", "Template": "Admin", "MenuedTracks": "4, 6,8",
  "PBStyle": "名次", "AutoGenHMexparas": true, "ZeroNeglect": true,
  "生llTimes": 3, "生试抽真假": -1, "师llTimes": 0, "师试抽真假": 0, "生师ExecTogether": true,
  "预设班级可见": true, "Mexpredinfos": "优秀,↑,90,计数;及格,↓,60,拟值",
  "CKInfo": {"Maverage_班均SD": 1.5, "DivisionItem_班积SD增一基数": 2.5},
  "TipInfo": {"ExecuteAfterMessage": "完成"},
  "cuv": {"TitleM": "分班", "BtnBarHV": "纵向", "iv_M": true},
  "存储位置": "■", "MaxTrackCount": 12
})";
} // namespace

TEST(ClientUser, ProfileKeys) {
  const TClientUser u = TClientUser::CreateFromJosn(parse(kProfile));
  EXPECT_EQ(u.MenuedTracks, (QList<int>{4, 6, 8}));
  EXPECT_EQ(u.PBStyle, TPBStyle::pbs名次);
  // Some keys are spelled differently from their members: 预设班级可见 fills 预涉可见, and
  // DivisionItem_班积SD增一基数 fills Divisitem_班积SD增一基数.
  EXPECT_TRUE(u.预涉可见);
  EXPECT_EQ(u.CKInfo.Divisitem_班积SD增一基数, 2.5);
  EXPECT_EQ(u.CKInfo.Maverage_班均SD, 1.5);
  EXPECT_EQ(u.TipInfo.ExecuteAfterMessage, QStringLiteral("完成"));
  EXPECT_EQ(u.cuv.BtnBarHV, THV::V);
  EXPECT_TRUE(u.cuv.iv_M);
  // Entries are separated by semicolons and the parts of an entry by commas.
  EXPECT_EQ(u.MexpPreDefinedInfos.size(), 2);
  EXPECT_EQ(u.MaxTrackCount, 12);
  EXPECT_TRUE(u.均衡模式Active());
  // The mark ■ stands for both places, so both questions are answered with yes.
  EXPECT_TRUE(u.网络存储Having());
  EXPECT_TRUE(u.本地存储Having());
}

TEST(ClientUser, MissingKeysAndStoragePlaces) {
  const TClientUser u =
      TClientUser::CreateFromJosn(parse(R"({"PBStyle": "分值", "存储位置": "地"})"));
  EXPECT_TRUE(u.MenuedTracks.isEmpty());
  // An absent count reads as -1, while the absent number below reads as 0.
  EXPECT_EQ(u.MaxTrackCount, -1);
  EXPECT_EQ(u.CKInfo.San_班积SD增一基数, 0);
  EXPECT_EQ(u.cuv.BtnBarHV, THV::H);
  EXPECT_TRUE(u.本地存储Having());
  EXPECT_FALSE(u.网络存储Having());
  EXPECT_FALSE(u.均衡模式Active());
  const TClientUser net =
      TClientUser::CreateFromJosn(parse(R"({"PBStyle": "分值", "存储位置": "网"})"));
  EXPECT_TRUE(net.网络存储Having());
  EXPECT_FALSE(net.本地存储Having());
}

TEST(ClientUser, BadValuesAbortTheRead) {
  EXPECT_THROW(TClientUser::CreateFromJosn(parse(R"({"PBStyle": "分"})")), KwError);
  // PBStyle is valid in this case and the next, so the exception can only come from the other
  // value. One bad item fails the whole list; it is not skipped.
  EXPECT_THROW(TClientUser::CreateFromJosn(parse(R"({"PBStyle": "分值", "MenuedTracks": "4,x"})")),
               KwError);
  EXPECT_THROW(
      TClientUser::CreateFromJosn(parse(R"({"PBStyle": "分值", "cuv": {"BtnBarHV": "斜"}})")),
      KwError);
}

TEST(ClientUser, NewTaskTakesItsDefaultsFromTheProfile) {
  SetClientUser(TClientUser::CreateFromJosn(parse(kProfile)));
  {
    // The inner block ends the manager before ClearClientUser takes the profile away.
    TInstManager manager;
    TInst *inst = manager.NewTask();
    EXPECT_TRUE(inst->ZeroNeglect);
    EXPECT_EQ(inst->PBStyle, TPBStyle::pbs名次);
    EXPECT_TRUE(inst->生师ExecTogether);
    EXPECT_EQ(inst->MexpPreDefinedInfos.size(), 2);
    // One factor of 1.0 for each of the two predefined entries.
    EXPECT_EQ(inst->PC0EBook.MexpPreDefined, (QList<double>{1.0, 1.0}));
    EXPECT_EQ(inst->生Execinfo.llTimes, 3);
    EXPECT_EQ(inst->生Execinfo.试抽真假, -1);
    // The profile's 师llTimes of 0 arrives as -1, while the 3 of 生llTimes is carried over as it is.
    EXPECT_EQ(inst->师Execinfo.llTimes, -1);
    EXPECT_EQ(inst->GetMexpPreDefinedInfo(QStringLiteral("及格"))->划界模式, QChar(u'↓'));
    EXPECT_EQ(inst->GetMexpPreDefinedInfo(QStringLiteral("良好")), nullptr);
  }
  // The profile is shared by the whole process and would otherwise reach later tests.
  ClearClientUser();
}
