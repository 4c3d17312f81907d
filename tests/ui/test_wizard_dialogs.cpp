// The wizard's small dialogs: the row-grid editor (column layout parser, OK validation,
// row buttons), the column-mapping dialog (the ordered checks, the edit rules of the kind
// and name cells) and the balance-mode warning.

#include "foundation/kwerror.h"
#include "support/scriptedprompter.h"
#include "ui/widgets/modal.h"
#include "ui/wizard/balancemodewarning.h"
#include "ui/wizard/cuimportfields.h"
#include "ui/wizard/fmaastrsinput.h"
#include "ui/wizardtestdata.h"

#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// Layouts list columns as title[flag,flag] joined by commas. The last two differ only in 隐藏, so
// the same kind of row text can be tried against a shown and a hidden second column.
const QString kBansSpec = u"名称[汉英阿,禁重,禁空],班额指定[1toN]"_s;
const QString kBzrsSpec = u"名称[汉英阿,禁重,禁空],预设班级[汉英阿,逗减]"_s;
const QString kBzrsHiddenSpec = u"名称[汉英阿,禁重,禁空],预设班级[汉英阿,隐藏,逗减]"_s;

// Flattens parsed columns into one string, so a table row can state a whole parse result. After
// the title come a slash, one mark for the rule (汉, N, or - for neither) and the flags in a fixed
// order, whatever their order in the spec: 名称[汉英阿,禁重,禁空] becomes 名称/汉重空.
QString describe(const QList<TFieldInfo> &infos) {
  QStringList parts;
  for (const TFieldInfo &f : infos) {
    QString s = f.Title + u'/';
    s += f.frt == TFieldRestrictedType::frt汉英阿 ? u"汉"_s
         : f.frt == TFieldRestrictedType::frt1ToN ? u"N"_s
                                                  : u"-"_s;
    if (f.隐藏)
      s += u"隐"_s;
    if (f.禁重)
      s += u"重"_s;
    if (f.禁空)
      s += u"空"_s;
    if (f.逗减)
      s += u"逗"_s;
    parts.append(s);
  }
  return parts.join(u',');
}

} // namespace

// QtTest finds the tests as private slots and runs X once for each row that X_data adds, so the
// two names must stay paired. The slots share no members; each builds its own data, prompter and
// hook.
class WizardDialogsTest : public QObject {
  Q_OBJECT
private slots:
  void specParser_data();
  void specParser();
  void rowValidation_data();
  void rowValidation();
  void editorNeedsAVisibleNotEmptyColumn();
  void editorButtons();
  void editorOkShowsMessageOrGivesRows();

  void mappingChecks_data();
  void mappingChecks();
  void mappingAutoScoreTotalRaises();
  void kindEditRules_data();
  void kindEditRules();
  void nameEditRules();
  void mappingDialogEditsInPlace();

  void warningAnswers();
};

void WizardDialogsTest::specParser_data() {
  QTest::addColumn<QString>("spec");
  QTest::addColumn<QString>("parsed"); // empty: raises
  QTest::addColumn<QString>("error");
  QTest::newRow("classes") << kBansSpec << u"名称/汉重空,班额指定/N"_s << QString();
  QTest::newRow("head teachers hidden")
      << kBzrsHiddenSpec << u"名称/汉重空,预设班级/汉隐逗"_s << QString();
  QTest::newRow("1ToN any case") << u"a[1TON],b[1ton]"_s << u"a/N,b/N"_s << QString();
  QTest::newRow("no flags") << u"名称,备注[]"_s << u"名称/-,备注/-"_s << QString();
  // Without a closing ] the bracket has no special meaning, and the whole text becomes the title
  // with no flags.
  QTest::newRow("unclosed bracket is a title") << u"名称[禁空"_s << u"名称[禁空/-"_s << QString();
  QTest::newRow("text after ]") << u"名称[禁空]x"_s << QString() << u"TFieldInfo.SSTo"_s;
  QTest::newRow("flag twice") << u"名称[禁空,禁空]"_s << QString() << u"Error Message"_s;
  // Flags are compared without regard to case, so 1ToN and 1tOn count as the same flag given
  // twice.
  QTest::newRow("1ToN twice by case") << u"n[1ToN,1tOn]"_s << QString() << u"Error Message"_s;
  // The comma leaves an empty flag behind it, which raises, while the wholly empty brackets of
  // 备注[] above are accepted.
  QTest::newRow("empty flag") << u"名称[禁空,]"_s << QString() << u"Error Message"_s;
  QTest::newRow("unknown flag") << u"名称[必填]"_s << QString() << u"Error Message"_s;
  QTest::newRow("both rules") << u"名称[汉英阿,1ToN]"_s << QString() << u"Error Message"_s;
}

void WizardDialogsTest::specParser() {
  QFETCH(QString, spec);
  QFETCH(QString, parsed);
  QFETCH(QString, error);
  try {
    const QList<TFieldInfo> infos = TFieldInfo::SSTo(spec);
    // Catches a spec that parses although its row expects an error. The opposite mistake, an
    // unexpected raise, ends in the catch below, where the message is compared with an empty
    // string.
    QVERIFY2(error.isEmpty(), "no exception");
    QCOMPARE(describe(infos), parsed);
  } catch (const KwError &e) {
    QCOMPARE(e.message(), error);
  }
}

// In the row text ; separates rows and | separates cells. A max of -1 sets no upper limit, and
// result is compared only for rows expected to pass.
void WizardDialogsTest::rowValidation_data() {
  QTest::addColumn<QString>("spec");
  QTest::addColumn<QString>("rows");
  QTest::addColumn<int>("min");
  QTest::addColumn<int>("max");
  QTest::addColumn<bool>("ok");
  QTest::addColumn<QString>("result");
  QTest::newRow("classes") << kBansSpec << u"一班|40;二班|"_s << 0 << -1 << true
                           << u"一班|40;二班|"_s;
  QTest::newRow("size not a number")
      << kBansSpec << u"一班|40;二班|abc"_s << 0 << -1 << false << QString();
  QTest::newRow("size 0") << kBansSpec << u"一班|0;二班|"_s << 0 << -1 << false << QString();
  QTest::newRow("size with plus") << kBansSpec << u"一班|+4"_s << 0 << -1 << false << QString();
  QTest::newRow("size fraction") << kBansSpec << u"一班|4.0"_s << 0 << -1 << false << QString();
  // The middle row has two empty cells. Blank rows are dropped only at the end, so one with a
  // filled row after it fails the check.
  QTest::newRow("empty row inside")
      << kBansSpec << u"一班|;|;二班|"_s << 0 << -1 << false << QString();
  // Of the five rows the last three are blank once trimmed and are dropped; the other two remain,
  // with 一班 and 40 stripped of their space and tab.
  QTest::newRow("trailing rows dropped, cells trimmed")
      << kBansSpec << u" 一班 |\t40;二班|; | ;|;|"_s << 0 << -1 << true << u"一班|40;二班|"_s;
  QTest::newRow("name not word characters")
      << kBansSpec << u"一-班|"_s << 0 << -1 << false << QString();
  QTest::newRow("same head teacher")
      << kBzrsSpec << u"张三|;张三|"_s << 0 << -1 << false << QString();
  // 禁重 ignores the case of Latin letters, so Li and li are duplicates.
  QTest::newRow("same Latin names by case")
      << kBzrsSpec << u"Li|;li|"_s << 0 << -1 << false << QString();
  QTest::newRow("lone minus") << kBzrsSpec << u"张三|-"_s << 0 << -1 << false << QString();
  QTest::newRow("list ending in comma")
      << kBzrsSpec << u"张三|1班,"_s << 0 << -1 << false << QString();
  QTest::newRow("signed list") << kBzrsSpec << u"张三|-1班,-2班;李四|1班,2班"_s << 0 << -1 << true
                               << u"张三|-1班,-2班;李四|1班,2班"_s;
  // The second row has text only in the hidden column, where the user could not see it. It
  // therefore counts as blank and is dropped, taking 1班 with it.
  QTest::newRow("hidden text alone is no row")
      << kBzrsHiddenSpec << u"张三|;|1班"_s << 0 << -1 << true << u"张三|"_s;
  // Hiding a column does not exempt it from its rule: the minus inside 1-班 still fails the row.
  QTest::newRow("hidden column checked")
      << kBzrsHiddenSpec << u"张三|1-班"_s << 0 << -1 << false << QString();
  QTest::newRow("below minimum") << kBansSpec << u"一班|"_s << 2 << -1 << false << QString();
  QTest::newRow("above maximum") << kBansSpec << u"一班|;二班|"_s << 0 << 1 << false << QString();
  // A grid holding one blank row passes with a minimum of 0 and gives no rows.
  QTest::newRow("no rows") << kBansSpec << u"|"_s << 0 << -1 << true << QString();
}

void WizardDialogsTest::rowValidation() {
  QFETCH(QString, spec);
  QFETCH(QString, rows);
  QFETCH(int, min);
  QFETCH(int, max);
  QFETCH(bool, ok);
  QFETCH(QString, result);
  // The check trims cells and drops rows in this list itself, so it needs a modifiable copy that
  // can be compared afterwards.
  QList<QStringList> data = rowsOf(rows);
  QCOMPARE(CheckAAStrsRows(TFieldInfo::SSTo(spec), data, min, max), ok);
  if (ok)
    QCOMPARE(data, rowsOf(result));
}

void WizardDialogsTest::editorNeedsAVisibleNotEmptyColumn() {
  TVarnData data;
  try {
    // 名称 must be filled but is hidden, and 备注 is visible but may stay empty, so neither column
    // meets both conditions. No modal hook is set, so the raise has to come before the dialog
    // runs.
    InputAAStrs(nullptr, u"x"_s, u"名称[汉英阿,隐藏,禁空],备注"_s, 0, -1, data);
    QFAIL("no exception");
  } catch (const KwError &e) {
    QCOMPARE(e.message(), u"TfmAAStrsInput.Create至少需要一个可见且禁空的列"_s);
  }
}

void WizardDialogsTest::editorButtons() {
  TVarnData data;
  data.aa = rowsOf(u"一班|40;二班|;三班|"_s);
  TfmAAStrsInput form(nullptr, u"目标班级"_s, TFieldInfo::SSTo(kBansSpec), 0, -1, data);
  form.show();
  QCOMPARE(form.windowTitle(), u"目标班级"_s);
  QCOMPARE(form.advsgd->horizontalHeaderItem(1)->text(), u"班额指定"_s);
  QCOMPARE(form.advsgd->currentRow(), 0);
  QCOMPARE(form.GridRows(), data.aa);

  form.btnDownClick(); // 一班 below 二班, the cursor follows
  QCOMPARE(form.advsgd->currentRow(), 1);
  QCOMPARE(form.GridRows(), rowsOf(u"二班|;一班|40;三班|"_s));
  // The first click undoes the move down, so the second one starts at row 0.
  form.btnUpClick();
  form.btnUpClick(); // at the top: nothing
  QCOMPARE(form.GridRows(), data.aa);
  QCOMPARE(form.advsgd->currentRow(), 0);

  form.advsgd->setCurrentCell(2, 0);
  form.btnDownClick(); // at the bottom: nothing
  QCOMPARE(form.advsgd->currentRow(), 2);
  // The new row takes index 2 and the cursor stays there, so the delete that follows removes
  // exactly this row and restores the start data.
  form.c1Click(); // an empty row before the current one
  QCOMPARE(form.GridRows(), rowsOf(u"一班|40;二班|;|;三班|"_s));
  QCOMPARE(form.advsgd->currentRow(), 2);
  form.btnDelClick();
  QCOMPARE(form.GridRows(), data.aa);
  form.btnAddClick();
  QCOMPARE(form.advsgd->rowCount(), 4);
  QCOMPARE(form.advsgd->currentRow(), 3);

  form.btnClearClick(); // one empty row remains
  QCOMPARE(form.GridRows(), rowsOf(u"|"_s));
  form.btnDelClick(); // the last row is replaced by an empty one
  QCOMPARE(form.GridRows(), rowsOf(u"|"_s));
}

void WizardDialogsTest::editorOkShowsMessageOrGivesRows() {
  ScriptedPrompter prompts;
  TVarnData data;
  data.aa = rowsOf(u"一班|40;二班|abc"_s);
  {
    // Answered by the hook: OK pressed on the rows as they are.
    ModalHookScope hook([](QDialog &d) {
      auto &form = static_cast<TfmAAStrsInput &>(d);
      form.btnOKClick();
      return form.result();
    });
    QVERIFY(!InputAAStrs(nullptr, u"目标班级"_s, kBansSpec, 0, -1, data));
  }
  QCOMPARE(prompts.lastText(), u"请正确填写!"_s);
  QCOMPARE(prompts.shown().last().caption, u"提示"_s);
  QCOMPARE(data.aa, rowsOf(u"一班|40;二班|abc"_s)); // unchanged

  // Forgets the first message, so that the empty check below speaks for the second run alone.
  prompts.clear();
  ModalHookScope hook([](QDialog &d) {
    auto &form = static_cast<TfmAAStrsInput &>(d);
    // Replaces the bad abc by a padded number and adds a blank row. The expected data shows that
    // OK hands back the cleaned rows: 45 without spaces and no third row.
    form.advsgd->item(1, 1)->setText(u" 45 "_s);
    form.btnAddClick();
    form.btnOKClick();
    return form.result();
  });
  QVERIFY(InputAAStrs(nullptr, u"目标班级"_s, kBansSpec, 0, -1, data));
  QVERIFY(prompts.shown().isEmpty());
  QCOMPARE(data.aa, rowsOf(u"一班|40;二班|45"_s));
}

void WizardDialogsTest::mappingChecks_data() {
  QTest::addColumn<QString>("rows");
  QTest::addColumn<QString>("message"); // empty: passes
  const QString ok = u"姓名:姓名:姓名;数学:分值:数学;性别:分类:性别"_s;
  QTest::newRow("valid") << ok << QString();
  // The third field also lacks a name, yet the message is about kinds: the check for kinds comes
  // before the one for names.
  QTest::newRow("a kind missing") << u"姓名:姓名:姓名;数学::数学;x:备注:"_s
                                  << u"请确定所有导入的字段类型！"_s;
  QTest::newRow("a blank name") << u"姓名:姓名:姓名;特长:备注:  "_s
                                << u"请确定所有导入字段正确命名！"_s;
  // Blanks inside a name are ignored when names are compared, so 特 长 repeats 特长.
  QTest::newRow("names equal without blanks")
      << u"姓名:姓名:姓名;a:备注:特 长;b:分类:特长"_s << u"请确定字段不重名！"_s;
  // Unlike the row grid's 禁重, this comparison respects case: ab and AB are two names.
  QTest::newRow("names differ in case") << u"姓名:姓名:姓名;a:备注:ab;b:备注:AB"_s << QString();
  // It is enough that the name contains 序号; it need not be equal to it.
  QTest::newRow("序号 in a name") << u"姓名:姓名:姓名;a:备注:学生序号"_s
                                  << u"序号由系统根据行号自动生成，导入列禁止命名为“序号”！"_s;
  // Both columns are also named 姓名, yet the expected message is the one about the name field, not
  // the one about repeated names.
  QTest::newRow("two name columns") << u"姓名:姓名:姓名;名字:姓名:姓名"_s << u"请确定姓名字段！"_s;
  QTest::newRow("no name column") << u"数学:分值:数学"_s << u"请确定姓名字段！"_s;
  // Two totals are two equal names: test 3 comes first.
  QTest::newRow("two totals") << u"姓名:姓名:姓名;a:分值:总分;b:分值:总分"_s
                              << u"请确定字段不重名！"_s;
  QTest::newRow("a category total")
      << u"姓名:姓名:姓名;a:分类:总分"_s << u"必须是分值字段才能指定为总分!\r\n"_s;
  QTest::newRow("one score total") << u"姓名:姓名:姓名;a:分值:总分"_s << QString();
}

void WizardDialogsTest::mappingChecks() {
  QFETCH(QString, rows);
  QFETCH(QString, message);
  ScriptedPrompter prompts;
  QCOMPARE(CheckImportFieldsMapping(mapping(rows), true), message.isEmpty());
  if (message.isEmpty()) {
    QVERIFY(prompts.shown().isEmpty());
  } else {
    // Exactly one prompt, because checking stops at the first test that fails.
    QCOMPARE(prompts.shown().size(), 1);
    QCOMPARE(prompts.lastText(), message);
    QCOMPARE(prompts.shown().last().caption, u"提示"_s);
    QCOMPARE(prompts.shown().last().icon, PromptIcon::Information);
  }
  prompts.clear();
  // With false as the second argument the same checks run silently, even for rows that fail.
  CheckImportFieldsMapping(mapping(rows), false);
  QVERIFY(prompts.shown().isEmpty());
}

void WizardDialogsTest::mappingAutoScoreTotalRaises() {
  ScriptedPrompter prompts;
  try {
    // A total of kind 自动分值 raises an exception, where a total of kind 分类 only brings a message.
    CheckImportFieldsMapping(mapping(u"姓名:姓名:姓名;a:自动分值:总分"_s), true);
    QFAIL("no exception");
  } catch (const KwError &e) {
    QCOMPARE(e.message(), u"CheckStimbMap_总分字段命名"_s);
  }
}

// The kinds 姓名 and 预设班级 fix the field's name to their own title. Entering one sets that title, and
// leaving one puts the header back, unless the header is itself a kind title.
void WizardDialogsTest::kindEditRules_data() {
  QTest::addColumn<QString>("row"); // header:kind:name
  QTest::addColumn<QString>("newKind");
  QTest::addColumn<QString>("name");
  QTest::newRow("single to score: the header") << u"语文:姓名:姓名"_s << u"分值"_s << u"语文"_s;
  // The header 姓名 is a kind title and cannot serve as a free name, so the name is left empty.
  QTest::newRow("single to note, header a title") << u"姓名:姓名:姓名"_s << u"备注"_s << QString();
  QTest::newRow("single to none") << u"班:预设班级:预设班级"_s << QString() << u"班"_s;
  QTest::newRow("note to single") << u"名字:备注:名字"_s << u"姓名"_s << u"姓名"_s;
  QTest::newRow("single to single") << u"x:姓名:姓名"_s << u"预设班级"_s << u"预设班级"_s;
  // Neither kind fixes the name, so the edited 语文2 survives instead of falling back to the header
  // 语文.
  QTest::newRow("score to category keeps") << u"语文:分值:语文2"_s << u"分类"_s << u"语文2"_s;
  QTest::newRow("unchanged") << u"语文:分值:x"_s << u"分值"_s << u"x"_s;
}

void WizardDialogsTest::kindEditRules() {
  QFETCH(QString, row);
  QFETCH(QString, newKind);
  QFETCH(QString, name);
  TMColumnsRow r = mapping(row).first();
  ApplyKindEdit(r, newKind);
  QCOMPARE(r.StvieldKindAsString, newKind);
  QCOMPARE(r.StvieldName, name);
}

void WizardDialogsTest::nameEditRules() {
  ScriptedPrompter prompts;
  const TMColumnsRow note = mapping(u"特长:备注:特长"_s).first();
  // Entering the name already there is refused without a message; the prompter must still be empty
  // at this point, before the next call fills it.
  QVERIFY(!AcceptNameEdit(note, u"特长"_s));
  QVERIFY(prompts.shown().isEmpty());
  QVERIFY(!AcceptNameEdit(note, u"分值"_s));
  QCOMPARE(prompts.lastText(), u"字段名称非法！"_s);
  QVERIFY(!AcceptNameEdit(note, u"姓名"_s));
  QVERIFY(AcceptNameEdit(note, u"爱好"_s));
  // A field of kind 姓名 refuses any new name, here even its own header, which is no kind title.
  const TMColumnsRow name = mapping(u"名字:姓名:姓名"_s).first();
  QVERIFY(!AcceptNameEdit(name, u"名字"_s));
  QCOMPARE(prompts.lastText(), u"当前字段名禁止编辑！"_s);
}

void WizardDialogsTest::mappingDialogEditsInPlace() {
  ScriptedPrompter prompts;
  TMColumns cols = mapping(u"姓名:姓名:姓名;名字:姓名:姓名;语文:备注:语文"_s);
  // The form edits cols directly and keeps no copy, so cols must outlive it, and each edit can be
  // read back from cols at once.
  TCuFormImportFields form(nullptr, nullptr, cols);
  form.show();
  QCOMPARE(form.windowTitle(), u"确定导入字段类型及命名"_s);
  form.BtnOkClick(); // two name columns: stays open
  QCOMPARE(prompts.lastText(), u"请确定姓名字段！"_s);
  QVERIFY(form.isVisible());

  form.setKind(1, u"备注"_s); // header 名字 is no kind title: the name becomes the header
  QCOMPARE(cols.at(1).StvieldName, u"名字"_s);
  form.setName(0, u"学生"_s); // refused
  QCOMPARE(prompts.lastText(), u"当前字段名禁止编辑！"_s);
  QCOMPARE(cols.at(0).StvieldName, u"姓名"_s);
  form.setKind(2, u"分值"_s);
  form.setName(2, u"语文成绩"_s);
  QCOMPARE(cols.at(2).StvieldName, u"语文成绩"_s);
  form.reject(); // the changes stay in the wizard's table
  QCOMPARE(cols.at(2).StvieldKindAsString, u"分值"_s);

  ModalHookScope hook([](QDialog &d) {
    auto &f = static_cast<TCuFormImportFields &>(d);
    f.BtnOkClick();
    return f.result();
  });
  // The edits above left one name column and three different names, so the same table that was
  // refused at first now passes OK.
  QVERIFY(EditImportFieldsMapping(nullptr, nullptr, cols));
}

void WizardDialogsTest::warningAnswers() {
  {
    TFM超强逐点均衡启用警示 form(nullptr);
    form.show();
    QCOMPARE(form.MessageResult, 7);
    QCOMPARE(form.BtnCancel->text(), u"放弃"_s);
    QVERIFY(form.BtnCancel->isDefault());
    // 放弃 is the default button, so Return presses it. The result moves from the initial 7 to 2,
    // which tells this answer apart from the close box below, where 7 remains.
    QTest::keyClick(&form, Qt::Key_Return);
    QCOMPARE(form.MessageResult, 2);
    QVERIFY(!form.isVisible());
  }
  {
    TFM超强逐点均衡启用警示 form(nullptr);
    form.show();
    form.BtnOK->click();
    QCOMPARE(form.MessageResult, 6);
  }
  {
    TFM超强逐点均衡启用警示 form(nullptr);
    form.show();
    form.close(); // the close box
    QCOMPARE(form.MessageResult, 7);
  }
  // The hook returns 0, yet 6 is expected: the answer comes from the form's MessageResult, not
  // from the modal result.
  ModalHookScope hook([](QDialog &d) {
    static_cast<TFM超强逐点均衡启用警示 &>(d).BtnOKClick();
    return 0;
  });
  QCOMPARE(Confirm超强逐点均衡(nullptr), 6);
}

// Generates the main function that runs the class. The moc output has to be included after it
// because the Q_OBJECT class is declared in this source file, not in a header.
QTEST_MAIN(WizardDialogsTest)
#include "test_wizard_dialogs.moc"
