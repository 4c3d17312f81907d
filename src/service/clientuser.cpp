/*
 * Decodes the login reply's profile through small typed readers that fall back to a default when a
 * value is missing or of another type. Nested records decode their own sub-objects, and the
 * finished profile is then copied as a whole into the one shared instance. Decoding works on a
 * local record, so a conversion that raises leaves the shared profile as it was. The storage and
 * mode questions are answered from the stored fields at each call.
 */
#include "service/clientuser.h"

#include "foundation/kwcommon.h"
#include "foundation/textrules.h"

namespace {
// SetClientUser and ClearClientUser assign into this object and never replace it, so a reference
// from ClientUser() stays valid across logins while its contents change.
TClientUser g_clientUser;

// The keys may hold Chinese characters, so they are decoded as UTF-8; Latin-1 would garble them
// and no such key would be found. A value that is not a string, such as the number 5, reads as
// empty text.
QString text(const QJsonObject &jo, const char *key) {
  return jo.value(QString::fromUtf8(key)).toString();
}
bool flag(const QJsonObject &jo, const char *key) {
  return jo.value(QString::fromUtf8(key)).toBool(false);
}
double real(const QJsonObject &jo, const char *key) {
  return jo.value(QString::fromUtf8(key)).toDouble(0);
}
int integer(const QJsonObject &jo, const char *key, int absent = 0) {
  return jo.value(QString::fromUtf8(key)).toInt(absent);
}
// A missing key gives an empty object, so the nested decoders can run on it without a test and
// yield their defaults.
QJsonObject object(const QJsonObject &jo, const char *key) {
  return jo.value(QString::fromUtf8(key)).toObject();
}
} // namespace

TCKInfo TCKInfo::CreateFromJosn(const QJsonObject &jo) {
  TCKInfo r;
  r.Maverage_班均SD = real(jo, "Maverage_班均SD");
  r.HMexpara_班积SD增一基数 = real(jo, "HMexpara_班积SD增一基数");
  r.LMexpara_班积SD增一基数 = real(jo, "LMexpara_班积SD增一基数");
  r.Divisitem_班积SD增一基数 = real(jo, "DivisionItem_班积SD增一基数");
  r.San_班积SD增一基数 = real(jo, "San_班积SD增一基数");
  return r;
}

TXingmingMarkWarningSetting TXingmingMarkWarningSetting::CreateFromJosn(const QJsonObject &jo) {
  TXingmingMarkWarningSetting r;
  r.XingmingWarning = flag(jo, "XingmingWarning");
  r.LowMarkWarning = flag(jo, "LowMarkWarning");
  r.LowMarkCordon = real(jo, "LowMarkCordon");
  r.HighMarkWarning = flag(jo, "HighMarkWarning");
  r.HighMarkCordon = real(jo, "HighMarkCordon");
  return r;
}

TTipInfo TTipInfo::CreateFromJosn(const QJsonObject &jo) {
  TTipInfo r;
  r.LoginAfterMessage = text(jo, "LoginAfterMessage");
  r.LoginAfterPage = text(jo, "LoginAfterPage");
  r.ExecuteAfterMessage = text(jo, "ExecuteAfterMessage");
  r.ExecuteAfterPage = text(jo, "ExecuteAfterPage");
  r.ExportAfterMessage = text(jo, "ExportAfterMessage");
  r.ExportAfterPage = text(jo, "ExportAfterPage");
  r.LogoutBeforeMessage = text(jo, "LogoutBeforeMessage");
  r.LogoutBeforePage = text(jo, "LogoutBeforePage");
  return r;
}

TCUV TCUV::CreateFromJosn(const QJsonObject &jo) {
  TCUV r;
  r.TitleM = text(jo, "TitleM");
  r.TitleS1 = text(jo, "TitleS1");
  r.TitleS2 = text(jo, "TitleS2");
  r.TitleH = text(jo, "TitleH");
  const QString hv = text(jo, "BtnBarHV");
  // The empty test must come first, because at(0) needs at least one character.
  r.BtnBarHV = hv.isEmpty() ? THV::H : THVHelper::ChCharTo(hv.at(0));
  r.iv_MFM_Caption = flag(jo, "iv_MFM_Caption");
  r.iv_MFM_leftLower1 = flag(jo, "iv_MFM_leftLower1");
  r.iv_MFM_leftLower2 = flag(jo, "iv_MFM_leftLower2");
  r.iv_MFM_RightLower = flag(jo, "iv_MFM_RightLower");
  r.iv_About = flag(jo, "iv_About");
  r.iv_ServiceCall = flag(jo, "iv_ServiceCall");
  r.iv_ServiceQQ = flag(jo, "iv_ServiceQQ");
  r.iv_Open = flag(jo, "iv_Open");
  r.iv_Save = flag(jo, "iv_Save");
  r.iv_Paike = flag(jo, "iv_Paike");
  r.iv_LeaveWord = flag(jo, "iv_LeaveWord");
  r.iv_PageHome = flag(jo, "iv_PageHome");
  r.iv_PageHelp = flag(jo, "iv_PageHelp");
  r.iv_M = flag(jo, "iv_M");
  r.iv_RetAllert = flag(jo, "iv_RetAllert");
  return r;
}

TClientUser TClientUser::CreateFromJosn(const QJsonObject &jo) {
  TClientUser r;
  r.UserCode = text(jo, "UserCode");
  r.PW = text(jo, "PW");
  r.Template = text(jo, "Template");
  // "2,3,4" becomes the list 2, 3, 4 in the order sent.
  r.MenuedTracks = StrArrayToIntArray(SplitDelimitedText(text(jo, "MenuedTracks"), u','));
  r.PBStyle = TPBStyleHelper::StrTo(text(jo, "PBStyle"));
  r.AutoGenHMexparas = flag(jo, "AutoGenHMexparas");
  r.AutoGenLMexparas = flag(jo, "AutoGenLMexparas");
  r.AutoZK = flag(jo, "AutoZK");
  r.DivisionThreshold = real(jo, "DivisionThreshold");
  r.ZeroNeglect = flag(jo, "ZeroNeglect");
  r.ExecuteBest = flag(jo, "ExecuteBest");
  r.生llTimes = integer(jo, "生llTimes");
  r.生试抽真假 = integer(jo, "生试抽真假");
  r.生VFX = flag(jo, "生VFX");
  r.师llTimes = integer(jo, "师llTimes");
  r.师试抽真假 = integer(jo, "师试抽真假");
  r.师VFX = flag(jo, "师VFX");
  r.生师ExecTogether = flag(jo, "生师ExecTogether");
  r.自动分班时机 = integer(jo, "自动分班时机");
  r.预涉可见 = flag(jo, "预设班级可见");
  r.ForceSubmitMP = flag(jo, "ForceSubmitMP");
  r.SubmitMPTicket = text(jo, "SubmitMPTicket");
  r.MustChangePassword = flag(jo, "MustChangePassword");
  r.EmbedWeb = flag(jo, "EmbedWeb");
  r.MexpPreDefinedInfos = TMexpPreDefinedInfo::CreateArrayFromFNS(text(jo, "Mexpredinfos"));
  r.CKInfo = TCKInfo::CreateFromJosn(object(jo, "CKInfo"));
  r.XingmingMarkWarningSetting =
      TXingmingMarkWarningSetting::CreateFromJosn(object(jo, "XingmingMarkWarningSetting"));
  r.TipInfo = TTipInfo::CreateFromJosn(object(jo, "TipInfo"));
  r.cuv = TCUV::CreateFromJosn(object(jo, "cuv"));
  const QString storage = text(jo, "存储位置");
  // Only the first character counts. An empty text gives a null QChar, which equals none of the
  // place marks, so both storage questions answer false.
  r.存储位置 = storage.isEmpty() ? QChar() : storage.at(0);
  r.新建任务存储模式 = integer(jo, "新建任务存储模式");
  // The fallback is -1 here, since 0 would read as a maximum of no classes and not as "no
  // maximum".
  r.MaxTrackCount = integer(jo, "MaxTrackCount", -1);
  return r;
}

// '■' satisfies this test and the local one, so the two are not exclusive: a caller must not take
// true here to mean that local storage is off.
bool TClientUser::网络存储Having() const {
  return 存储位置 == u'网' || 存储位置 == u'■';
}

bool TClientUser::本地存储Having() const {
  return 存储位置 == u'地' || 存储位置 == u'■';
}

// Looks at Template and not at UserCode, so the account's own name has no influence.
bool TClientUser::均衡模式Active() const {
  return sameText(Template, QStringLiteral("admin"));
}

TClientUser &ClientUser() {
  return g_clientUser;
}

// Assigns every field, so nothing of an earlier account's profile survives a new login.
void SetClientUser(const TClientUser &profile) {
  g_clientUser = profile;
}

void ClearClientUser() {
  // A fresh record restores the declared defaults, which are not all zero: MaxTrackCount returns
  // to -1 and BtnBarHV to H.
  g_clientUser = TClientUser();
}
