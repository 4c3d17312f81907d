/*
 * Builds a repeatable class-division task through the model API. MakeFixtureTask() checks its
 * options, starts the model if necessary, and then works in a fixed order: profile, task, classes
 * and head teachers, columns, students, groups, and at the end the optional division. Names, marks
 * and attributes come from one generator with a constant seed, drawn row by row, so adding or
 * removing a single draw changes the students that follow. The division is seeded separately, so
 * another seed gives another division of the same students.
 */
#include "support/fixturetask.h"

#include "engine/bzrdraw.h"
#include "engine/divisionops.h"
#include "engine/ziyinmanager.h"
#include "foundation/kwerror.h"
#include "foundation/randomsource.h"
#include "model/inst.h"
#include "model/instmanager.h"
#include "model/kun.h"
#include "model/mubject.h"
#include "model/mubjectmexpr.h"
#include "model/mubjects.h"
#include "model/retcolguide.h"
#include "model/san.h"
#include "support/modelglobals.h"

#include <random>

namespace {

const char16_t *const kSurnames[] = {u"王", u"李", u"张", u"刘", u"陈", u"杨", u"赵", u"黄",
                                     u"周", u"吴", u"徐", u"孙", u"胡", u"朱", u"高", u"林",
                                     u"何", u"郭", u"马", u"罗", u"梁", u"宋", u"郑", u"谢"};
const char16_t *const kGiven[] = {u"子涵", u"欣怡", u"浩然", u"梓轩", u"雨桐", u"宇航", u"思琪",
                                  u"俊杰", u"一诺", u"佳怡", u"子墨", u"晨曦", u"博文", u"诗涵",
                                  u"嘉懿", u"明轩", u"语嫣", u"天佑", u"若曦", u"志远", u"可馨",
                                  u"泽宇", u"心怡", u"文博", u"雅琪", u"家豪", u"梦瑶", u"睿",
                                  u"婷",   u"磊",   u"静",   u"超"};
const char16_t *const kCompoundSurnames[] = {u"欧阳", u"司马", u"诸葛", u"上官", u"慕容", u"东方"};
const char16_t *const kLongNames[] = {
    u"阿依古丽",     u"买买提江",   u"迪丽努尔",   u"古丽娜扎尔", u"艾克拜尔江", u"阿卜杜热合曼",
    u"努尔艾合麦提", u"热依拉木汗", u"帕尔哈提江", u"阿不都外力", u"布热比娅木", u"吐尔逊阿依"};
const char16_t *const kTalents[] = {u"", u"", u"", u"篮球", u"钢琴", u"书法", u"", u"舞蹈"};
const char16_t *const kTeachers[] = {u"王老师", u"李老师", u"张老师", u"刘老师"};

// The distribution includes both ends, hence count - 1; a count of 0 would wrap that around, so
// the list must have at least one entry.
QString pick(std::mt19937 &gen, const char16_t *const *list, size_t count) {
  return QString::fromUtf16(list[std::uniform_int_distribution<size_t>(0, count - 1)(gen)]);
}

// A mark between 35 and 100 around mean, sometimes with a half point.
QString mark(std::mt19937 &gen, double mean) {
  std::normal_distribution<double> d(mean, 12.0);
  // Doubling before rounding gives steps of 0.5: 77.3 becomes 154.6, then 155, then 77.5. The
  // limits applied next are whole numbers, so clamping keeps the step.
  double m = std::round(d(gen) * 2.0) / 2.0;
  m = std::clamp(m, 35.0, 100.0);
  return QString::number(m, 'g', 6);
}

} // namespace

TClientUser FixtureProfile() {
  TClientUser cu;
  cu.UserCode = QStringLiteral("demo");
  cu.存储位置 = QChar(u'地');
  cu.预涉可见 = true;
  cu.cuv.iv_M = true;
  cu.cuv.iv_RetAllert = true;
  cu.AutoGenHMexparas = true;
  cu.DivisionThreshold = 0.1;
  cu.PBStyle = TPBStyle::pbs分值;
  return cu;
}

TInst *MakeFixtureTask(const FixtureTaskOptions &o) {
  // The groups made further down use student indexes up to 21, which the minimum of 30 covers.
  if (o.students < 30 || o.classes < 2 || o.classes > 127)
    kwRaise(QStringLiteral("MakeFixtureTask: 30+ students, 2..127 classes"));
  if (!InstManager())
    StartModelWithUsableNormalisers();
  // Must precede the lines that read ClientUser(), such as the copy of PBStyle into the task.
  SetClientUser(FixtureProfile());
  TInst *inst = InstManager()->NewTask();
  inst->Set存储位置(QChar(u'地'));
  inst->SetName(QStringLiteral("示例任务"));
  inst->PBStyle = ClientUser().PBStyle;
  inst->MexpPreDefinedInfos = {{QStringLiteral("优秀"), QChar(0x2191), {}, {}}};

  QStringList bans;
  for (int i = 1; i <= o.classes; ++i)
    bans.append(QString::number(i) + QStringLiteral("班"));
  inst->SetBans(bans);
  if (o.headTeachers) {
    QList<std::pair<QString, QString>> bzrs;
    for (int i = 0; i < o.classes; ++i) {
      QString name = i < 4 ? QString::fromUtf16(kTeachers[i]) : QStringLiteral("老师%1").arg(i + 1);
      // Only the third and fourth teachers carry a class preset, so with 2 classes there is none,
      // and with 3 only "2班".
      QString preset = i == 2 ? QStringLiteral("2班") : i == 3 ? QStringLiteral("-1班") : QString();
      bzrs.append({name, preset});
    }
    inst->SetBzrs_When新建任务(bzrs);
  }
  inst->doStvieldsAndMKNObjs(
      {QStringLiteral("序号"), QStringLiteral("姓名"), QStringLiteral("预设班级"),
       QStringLiteral("录取班级"), QStringLiteral("分值:语文"), QStringLiteral("分值:数学"),
       QStringLiteral("自动分值:总分=1*语文+1*数学"), QStringLiteral("分类:性别"),
       QStringLiteral("分类:住校"), QStringLiteral("备注:特长"), QStringLiteral("同班捆绑"),
       QStringLiteral("互斥分散")});
  inst->TryDecideOMubject();

  std::mt19937 gen(20240916u);
  const QStringList presets{QStringLiteral("1班"), QStringLiteral("-2班"),
                            QStringLiteral("2班,3班"), QStringLiteral("4班"),
                            o.headTeachers ? QStringLiteral("李老师") : QString()};
  for (int i = 0; i < o.students; ++i) {
    TStudent::TRow row;
    // Of ten equally likely values, 8 and 9 give a long name, 6 and 7 a compound surname. With
    // longNames off nothing is drawn here, so the two settings also differ in marks and
    // attributes.
    const int kind = o.longNames ? std::uniform_int_distribution<int>(0, 9)(gen) : 0;
    if (kind >= 8)
      row.Xingming = pick(gen, kLongNames, std::size(kLongNames));
    else if (kind >= 6)
      row.Xingming = pick(gen, kCompoundSurnames, std::size(kCompoundSurnames)) +
                     pick(gen, kGiven, std::size(kGiven));
    else
      row.Xingming =
          pick(gen, kSurnames, std::size(kSurnames)) + pick(gen, kGiven, std::size(kGiven));
    // The reading the wizard proposes; none when a character has no usual reading (the
    // usual readings of polyphonic characters come with a login).
    row.XingmingYin = 字音Manager().Get姓名默认读音(row.Xingming);
    // A reading is kept only if it has one syllable for each UTF-16 unit of the name: 王子涵 needs
    // three parts. Any other number clears it.
    if (row.XingmingYin.split(QLatin1Char(' '), Qt::SkipEmptyParts).size() != row.Xingming.size())
      row.XingmingYin.clear();
    // Values follow the order of the columns declared above: 语文, then 数学. The total has no entry,
    // being a calculated column.
    row.DMarks = {mark(gen, 78.0), mark(gen, 72.0)};
    row.Divistrings = {
        std::bernoulli_distribution(0.5)(gen) ? QStringLiteral("男") : QStringLiteral("女"),
        std::bernoulli_distribution(0.3)(gen) ? QStringLiteral("是") : QStringLiteral("否")};
    row.Notes = {pick(gen, kTalents, std::size(kTalents))};
    // The presets name classes up to 4班, so they are left out when fewer classes exist.
    if (i < presets.size() && o.classes >= 4)
      row.预涉Text = presets[i];
    TStudent::CreateFromRow(row, false);
  }
  inst->DoAfterStudentsLoaded();
  for (TMubject *m : TMubjects::Of(inst).ToList())
    m->Mexpr->InitFacadeList_NewTask();
  inst->Kuns->Add(QStringLiteral("双胞胎"), QList<int>{9, 10});
  inst->Sans->Add(QStringLiteral("同名"), QList<int>{19, 20, 21});
  CreateObjRetColGuide(inst);

  if (o.divide) {
    // Seeded directly before the division, so numbers drawn from RandomSource earlier do not
    // influence it.
    RandomSource::setSeed(o.seed);
    ExecuteStudentDivision(false);
    if (o.headTeachers && o.drawHeadTeachers)
      ExecuteTeacherDraw();
  }
  return inst;
}
