#include "localservice/seeddata.h"

#include "engine/hanyin.h"

using namespace Qt::Literals::StringLiterals;

namespace SeedData {

QJsonObject startupConfig() {
  const QJsonObject brand{
      {u"NameCH"_s, kBrand},
      {u"PageHome"_s, u"{base}/"_s},
      {u"PageWelcome"_s, u"{base}/welcome.mht"_s},
      {u"PageHelp"_s, u"{base}/help"_s},
      {u"PagePaike"_s, u"{base}/paike"_s},
      {u"Producer"_s, u"Pelsa 分班开发组"_s},
      {u"ServiceCall"_s, u"400-000-0000"_s},
      {u"ServiceQQ1"_s, u"10001,10002,10003"_s},
      {u"ServiceQQ2"_s, u"20001,20002"_s},
      {u"YunpianEnabled"_s, true},
      {u"MFM_Caption"_s, u"Pelsa 均衡分班"_s},
      {u"MFM_leftLower1"_s, u"本地开发服务"_s},
      {u"MFM_leftLower2"_s, u"仅供开发与测试"_s},
      {u"MFM_RightLower"_s, u"Pelsa"_s},
  };
  return {
      {u"ClientExeLegalVersion"_s, QStringLiteral(KW_VERSION_TEXT)},
      {u"ClientExeDownloadURL"_s, u"{base}/download/PelsaClient"_s},
      {u"BrandInfo"_s, brand},
  };
}

QJsonObject demoProfile() {
  const QJsonObject ck{
      // Spread of class averages (marks) at which the average measure scores 0: a division
      // whose class averages differ by a few tenths of a mark scores close to 1.
      {u"Maverage_班均SD"_s, 2.0},
      // Base constants of the count-based measures. A measure scores 0 when the per-class
      // counts spread by (a class's share / base + 1) / 8 students, so the base sets the
      // tolerance. Attribute values (a share of tens of students): 1, an eighth of the
      // share; a balanced division scores close to 1, a random one far below 0. Automatic
      // segment parameters are narrowed further by their distance from the average and hold
      // only a few students of each class: 0.25, so that the rounding of whole students in a
      // balanced division still scores above 0. Larger bases (15) score a well-balanced
      // synthetic school at -5 to -70 per measure.
      {u"HMexpara_班积SD增一基数"_s, 0.25},
      {u"LMexpara_班积SD增一基数"_s, 0.25},
      {u"DivisionItem_班积SD增一基数"_s, 1.0},
      {u"San_班积SD增一基数"_s, 1.0},
  };
  const QJsonObject warning{
      {u"XingmingWarning"_s, true}, {u"LowMarkWarning"_s, true}, {u"LowMarkCordon"_s, 0.3},
      {u"HighMarkWarning"_s, true}, {u"HighMarkCordon"_s, 1.8},
  };
  const QJsonObject tips{
      {u"LoginAfterMessage"_s, QString()},   {u"LoginAfterPage"_s, QString()},
      {u"ExecuteAfterMessage"_s, QString()}, {u"ExecuteAfterPage"_s, QString()},
      {u"ExportAfterMessage"_s, QString()},  {u"ExportAfterPage"_s, QString()},
      {u"LogoutBeforeMessage"_s, QString()}, {u"LogoutBeforePage"_s, QString()},
  };
  QJsonObject cuv{
      {u"TitleM"_s, u"均衡分班"_s}, {u"TitleS1"_s, u"本地开发服务"_s}, {u"TitleS2"_s, QString()},
      {u"TitleH"_s, u"Pelsa"_s},    {u"BtnBarHV"_s, u"横"_s},
  };
  for (const char *sw :
       {"iv_MFM_Caption", "iv_MFM_leftLower1", "iv_MFM_leftLower2", "iv_MFM_RightLower", "iv_About",
        "iv_ServiceCall", "iv_ServiceQQ", "iv_Open", "iv_Save", "iv_Paike", "iv_LeaveWord",
        "iv_PageHome", "iv_PageHelp", "iv_M", "iv_RetAllert"})
    cuv.insert(QLatin1String(sw), true);
  return {
      {u"Template"_s, u"admin"_s},
      {u"MenuedTracks"_s, u"4,6,8,10,12,16,20"_s},
      {u"MaxTrackCount"_s, -1},
      {u"PBStyle"_s, u"分值"_s},
      {u"AutoGenHMexparas"_s, true},
      {u"AutoGenLMexparas"_s, true},
      {u"AutoZK"_s, true},
      {u"DivisionThreshold"_s, 0.5},
      {u"ZeroNeglect"_s, false},
      {u"ExecuteBest"_s, false},
      {u"生llTimes"_s, -1},
      {u"生试抽真假"_s, 0},
      {u"生VFX"_s, false},
      {u"师llTimes"_s, -1},
      {u"师试抽真假"_s, 0},
      {u"师VFX"_s, false},
      {u"生师ExecTogether"_s, false},
      {u"自动分班时机"_s, 1},
      {u"预设班级可见"_s, true},
      {u"ForceSubmitMP"_s, false},
      {u"EmbedWeb"_s, true},
      {u"Mexpredinfos"_s, QString()},
      {u"CKInfo"_s, ck},
      {u"XingmingMarkWarningSetting"_s, warning},
      {u"TipInfo"_s, tips},
      {u"cuv"_s, cuv},
      {u"存储位置"_s, u"■"_s},
      {u"新建任务存储模式"_s, 0},
  };
}

namespace {

struct Rule {
  const char16_t *flag;
  const char16_t *pos;
  const char16_t *kind;
  bool noFlag;
  bool enabled;
  // The rule-book version that brought the rule in.
  int since = 1;
  // A fixed field name ("FieldName"), or none.
  const char16_t *fieldName = nullptr;
};

// The rule book, every version in one list: the book of version v holds the rules with
// since <= v, in list order (the order is their priority, first match wins). A later version
// only adds rules, so every earlier book can be told from it.
const Rule kRules[] = {
    {u"姓名", u"等于", u"姓名", false, true},
    {u"名字", u"等于", u"姓名", false, true},
    {u"读音", u"包含", u"读音", false, true},
    {u"拼音", u"包含", u"读音", false, true},
    {u"序号", u"等于", u"序号", false, true},
    {u"学号", u"等于", u"序号", false, true},
    {u"SN", u"等于", u"序号", false, true},
    {u"录取班级", u"等于", u"录取班级", false, true},
    {u"预设班级", u"包含", u"预设班级", false, true},
    {u"捆绑", u"包含", u"同班捆绑", false, true},
    {u"分散", u"包含", u"互斥分散", false, true},
    // Totals under their usual titles become the score named 总分 (no automatic total is
    // then added); a column titled 成绩 or 分数 alone keeps its title. Before the endings
    // below, which would cut these titles down to 总 or to nothing.
    {u"总成绩", u"等于", u"分值", false, true, 2, u"总分"},
    {u"总分数", u"等于", u"分值", false, true, 2, u"总分"},
    {u"成绩", u"等于", u"分值", false, true, 2},
    {u"分数", u"等于", u"分值", false, true, 2},
    // Any title ending in (分) is a score named without the ending: the operator's way to
    // make any column a score.
    {u"(分)", u"结尾为", u"分值", true, true},
    {u"（分）", u"结尾为", u"分值", true, true},
    {u"成绩", u"结尾为", u"分值", true, true},
    {u"分数", u"结尾为", u"分值", true, true, 2},
    {u"总分", u"等于", u"分值", false, true},
    {u"语文", u"等于", u"分值", false, true},
    {u"数学", u"等于", u"分值", false, true},
    {u"英语", u"等于", u"分值", false, true},
    {u"物理", u"等于", u"分值", false, true},
    {u"化学", u"等于", u"分值", false, true},
    // The other subjects of primary and secondary schools.
    {u"生物", u"等于", u"分值", false, true, 2},
    {u"历史", u"等于", u"分值", false, true, 2},
    {u"地理", u"等于", u"分值", false, true, 2},
    {u"政治", u"等于", u"分值", false, true, 2},
    {u"思想政治", u"等于", u"分值", false, true, 2},
    {u"道德与法治", u"等于", u"分值", false, true, 2},
    {u"思想品德", u"等于", u"分值", false, true, 2},
    {u"科学", u"等于", u"分值", false, true, 2},
    {u"信息技术", u"等于", u"分值", false, true, 2},
    {u"通用技术", u"等于", u"分值", false, true, 2},
    {u"体育", u"等于", u"分值", false, true, 2},
    {u"体育与健康", u"等于", u"分值", false, true, 2},
    {u"音乐", u"等于", u"分值", false, true, 2},
    {u"美术", u"等于", u"分值", false, true, 2},
    {u"艺术", u"等于", u"分值", false, true, 2},
    {u"综合", u"等于", u"分值", false, true, 2},
    {u"理综", u"等于", u"分值", false, true, 2},
    {u"文综", u"等于", u"分值", false, true, 2},
    {u"外语", u"等于", u"分值", false, true, 2},
    {u"日语", u"等于", u"分值", false, true, 2},
    {u"俄语", u"等于", u"分值", false, true, 2},
    {u"性别", u"等于", u"分类", false, true},
    {u"民族", u"等于", u"分类", false, true},
    {u"毕业学校", u"等于", u"分类", false, true},
    {u"备注", u"开头为", u"备注", false, true},
    {u"电话", u"包含", u"备注", false, false},
};

} // namespace

QJsonArray mappingRules(int version) {
  QJsonArray out;
  for (const Rule &r : kRules) {
    if (r.since > version)
      continue;
    QJsonObject rule{{u"Flag"_s, QString::fromUtf16(r.flag)},
                     {u"FlagPos"_s, QString::fromUtf16(r.pos)},
                     {u"DefaultFieldKind"_s, QString::fromUtf16(r.kind)},
                     {u"NoFlagWhenNotXBWB"_s, r.noFlag},
                     {u"Enabled"_s, r.enabled}};
    if (r.fieldName)
      rule.insert(u"FieldName"_s, QString::fromUtf16(r.fieldName));
    out.append(rule);
  }
  return out;
}

std::optional<QJsonArray> upgradedRules(const QJsonArray &stored, int storedVersion) {
  if (storedVersion >= kRuleBookVersion || stored != mappingRules(storedVersion))
    return std::nullopt;
  return mappingRules(kRuleBookVersion);
}

QJsonArray polyphonicReadings() {
  // Generated from the same pinyin table the client reads names with.
  return HanYin::usualReadingsJson();
}

QByteArray welcomePage() {
  const QByteArray html =
      u"<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>欢迎</title></head>"
      "<body style=\"font-family:sans-serif\"><h1>欢迎使用均衡分班</h1>"
      "<p>这是本地开发服务提供的欢迎页。</p>"
      "<p><a href=\"http://NewTask/\">新建分班任务</a></p></body></html>"_s.toUtf8();
  QByteArray page = "MIME-Version: 1.0\r\n"
                    "Content-Type: multipart/related; boundary=\"=_kw_welcome\"; "
                    "type=\"text/html\"\r\n\r\n"
                    "--=_kw_welcome\r\n"
                    "Content-Type: text/html; charset=\"utf-8\"\r\n"
                    "Content-Transfer-Encoding: base64\r\n"
                    "Content-Location: welcome.html\r\n\r\n";
  // Base64 in lines of 76: Chromium's archive reader dropped the link of the page when it
  // was stored as 8-bit text.
  const QByteArray encoded = html.toBase64();
  for (qsizetype at = 0; at < encoded.size(); at += 76)
    page += encoded.mid(at, 76) + "\r\n";
  page += "--=_kw_welcome--\r\n";
  return page;
}

} // namespace SeedData
