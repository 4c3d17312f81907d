// The new-task wizard: empty, with an imported sheet, the column-mapping dialog, the
// row-grid editor of the classes and the balance-mode warning.

#include "shotwindows.h"
#include "uishot.h"

#include "model/instmanager.h"
#include "service/clientuser.h"
#include "service/fnmrulebook.h"
#include "support/fixturetask.h"
#include "support/modelglobals.h"
#include "support/workbookbuilders.h"
#include "ui/wizard/balancemodewarning.h"
#include "ui/wizard/cuimportfields.h"
#include "ui/wizard/fmaastrsinput.h"
#include "ui/wizard/fmnewtask.h"

#include <QDir>
#include <QTemporaryDir>

using namespace Qt::Literals::StringLiterals;

namespace {

// The model, a profile with both storage places and the mark warnings on, and the
// mapping rules of a login.
void prepare() {
  if (!InstManager())
    StartModelWithUsableNormalisers();
  TClientUser profile = FixtureProfile();
  profile.存储位置 = u'■';
  profile.新建任务存储模式 = 0;
  profile.AutoZK = true;
  profile.XingmingMarkWarningSetting.XingmingWarning = true;
  profile.XingmingMarkWarningSetting.LowMarkWarning = true;
  profile.XingmingMarkWarningSetting.LowMarkCordon = 0.7;
  profile.XingmingMarkWarningSetting.HighMarkWarning = true;
  profile.XingmingMarkWarningSetting.HighMarkCordon = 1.3;
  SetClientUser(profile);
  TFNMRuleBook &book = FNMRuleBook();
  if (book.FRules().empty()) {
    auto rule = [&book](TStvieldKind kind, const char16_t *flag) {
      TFNMRule::Create(&book, true, false, kind, TFNMRuleFlagPos::fpSameToFlag,
                       QString::fromUtf16(flag));
    };
    rule(TStvieldKind::skXingming, u"姓名");
    rule(TStvieldKind::sk预涉, u"预设班级");
    for (const char16_t *s : {u"语文", u"数学", u"英语"})
      rule(TStvieldKind::skDMubject, s);
    for (const char16_t *s : {u"性别", u"住校", u"毕业学校"})
      rule(TStvieldKind::skKubject, s);
  }
}

// A student list of 60 with a few marks the checks flag, as long as the program lives.
QString schoolWorkbook() {
  static QTemporaryDir dir;
  const QString path = dir.filePath(u"2025级新生名单.xlsx"_s);
  if (!QFile::exists(path)) {
    QList<QList<QString>> rows = wbtest::sampleStudentRows(60);
    rows[3][3] = u"缺考"_s;   // not a number: red
    rows[5][2] = u"31"_s;     // far below the average: yellow
    rows[8][0] = u"欧阳𪚥"_s; // a character without a reading: yellow name
    wbtest::writeFile(
        path,
        wbtest::listXlsx(
            {{u"新生名单"_s, 0, rows},
             {u"目标班级"_s,
              0,
              {{u"名称"_s, u"班额指定"_s}, {u"1班"_s}, {u"2班"_s}, {u"3班"_s}, {u"4班"_s}}}}));
  }
  return path;
}

} // namespace

NewTaskWizard *newTaskWizardShot(const QString &workbook) {
  prepare();
  TInst *inst = InstManager()->NewTask();
  auto *w = new NewTaskWizard(nullptr, inst, 4);
  QObject::connect(w, &QObject::destroyed, [inst] {
    SetCurrentInst(inst);
    InstManager()->RemoveInst(inst);
  });
  if (!workbook.isEmpty()) {
    w->chooseXLSFile(workbook);
    w->BtnImportClick();
  }
  return w;
}

namespace {

UiShot emptyShot("newtask-empty", [] { return newTaskWizardShot(); });
UiShot importedShot("newtask-imported", [] { return newTaskWizardShot(schoolWorkbook()); });

UiShot mappingShot("newtask-mapping", []() -> QWidget * {
  prepare();
  auto *columns = new TMColumns(FillMColumns(
      {u"姓名"_s, u"性别"_s, u"语文"_s, u"数学"_s, u"英语"_s, u"毕业学校"_s, u"特长"_s, u"学号"_s},
      FNMRuleBook()));
  (*columns)[7].StvieldKindAsString.clear();
  auto *form = new TCuFormImportFields(nullptr, nullptr, *columns);
  QObject::connect(form, &QObject::destroyed, [columns] { delete columns; });
  return form;
});

UiShot bansEditorShot("row-grid-editor", [] {
  TVarnData data;
  data.aa = {
      {u"1班"_s, u"45"_s}, {u"2班"_s, QString()}, {u"3班"_s, QString()}, {u"实验班"_s, u"40"_s}};
  return new TfmAAStrsInput(nullptr, u"目标班级"_s,
                            TFieldInfo::SSTo(u"名称[汉英阿,禁重,禁空],班额指定[1toN]"_s), 0, -1,
                            data);
});

UiShot warningShot("balance-mode-warning", [] { return new TFM超强逐点均衡启用警示(nullptr); });

} // namespace
