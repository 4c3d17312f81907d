// The student picker: the filter over sequence number, pinyin initials and name, the
// only-ticked view, bundle selection, the count bounds and the caller's veto and final check,
// the view-only variant and the modal routine.

#include "model/ban.h"
#include "model/inst.h"
#include "model/instmanager.h"
#include "model/kun.h"
#include "model/student.h"
#include "support/fixturetask.h"
#include "support/scriptedprompter.h"
#include "ui/dialogs/stuselects.h"
#include "ui/widgets/looks.h"
#include "ui/widgets/modal.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QtTest>

#include <memory>

namespace {

// With divide off the pickers below pass a null class and list the whole task, 120 students in the
// plain fixture.
FixtureTaskOptions undivided() {
  FixtureTaskOptions o;
  o.divide = false;
  return o;
}

// Goes through SN1Xingming, the same text rowOf looks for, so a comparison with ListedTexts checks
// the order of the rows as well as their content.
QStringList sn1Texts(const QList<TStudent *> &students) {
  QStringList texts;
  for (const TStudent *s : students)
    texts.append(s->SN1Xingming());
  return texts;
}

// Types text into the filter box as the operator does: the box has the focus first.
void typeFilter(TfmStuSelects *f, const QString &text) {
  // The focus event is sent straight to the box, so this works on a picker that was not shown.
  // Without it the box takes a set text as no filter, as filterBoxRestingTexts checks.
  QFocusEvent in(QEvent::FocusIn);
  QApplication::sendEvent(f->edFilter, &in);
  f->edFilter->setText(text);
}

// The row of a student in the list, -1 when it is not listed.
int rowOf(const TfmStuSelects *f, const TStudent *s) {
  // The index counts the rows listed at this moment. It shifts with the filter and the only-ticked
  // view, so callers look it up anew for each use.
  return int(f->ListedTexts().indexOf(s->SN1Xingming()));
}

using Picker = std::unique_ptr<TfmStuSelects>;

} // namespace

class TestDialogsPicker : public QObject {
  Q_OBJECT
private slots:
  // Runs after each test and each data row. The pickers are locals of the tests, so they are
  // destroyed before the model whose students they point to.
  void cleanup() { ModelShutdown(); }
  void filterTable_data();
  void filterTable();
  void filterBoxRestingTexts();
  void onlyTickedView();
  void bundleSelection();
  void countBoundsAndFinalCheck();
  void vetoKeepsRowAndCount();
  void classBookAndExclusions();
  void viewOnly();
  void modalRoutine();
  void rowsFitTheirCaptions();
};

void TestDialogsPicker::filterTable_data() {
  QTest::addColumn<QString>("typed");
  QTest::addColumn<QList<int>>("listed");
  // The number filter matches anywhere in the sequence number: of 1 to 121 these four contain
  // "12", at the start, in the middle or at the end.
  const QList<int> twelve{12, 112, 120, 121};
  QTest::newRow("number") << "12" << twelve;
  QTest::newRow("blanks are dropped") << "1 2" << twelve;
  QTest::newRow("initials") << "ZS" << QList<int>{121};
  QTest::newRow("initials typed in lower case") << "zs" << QList<int>{121};
  QTest::newRow("three initials") << "zzy" << QList<int>{29, 61, 63, 114};
  QTest::newRow("name") << "子涵" << QList<int>{1, 2, 22, 31, 34, 35, 110};
  // Both parts must match. 21 and 121 contain "21", and 121 passes the second part through its
  // initials ZS, so case does not matter here either.
  QTest::newRow("number then initials") << "21_z" << QList<int>{21, 121};
  QTest::newRow("nothing") << "xyz" << QList<int>{};
}

// Runs once for each row of the table, on a new task each time, so the added student has number
// 121 in every run.
void TestDialogsPicker::filterTable() {
  QFETCH(QString, typed);
  QFETCH(QList<int>, listed);
  TInst *inst = MakeFixtureTask(undivided());
  // A 121st student with the initials ZS.
  TStudent::TRow row;
  row.Xingming = QStringLiteral("张三");
  // The H is a capital too, yet the rows "ZS" and "zs" expect this student.
  row.XingmingYin = QStringLiteral("ZHang San");
  row.DMarks = {QStringLiteral("80"), QStringLiteral("90")};
  row.Divistrings = {QStringLiteral("男"), QStringLiteral("否")};
  row.Notes = {QString()};
  TStudent::CreateFromRow(row, false);
  // Built only after the new row is in the model, because the rows that expect 121 look that
  // student up by number.
  QStringList expected;
  for (int sn1 : listed)
    expected.append(inst->Students().GetBySN1(sn1)->SN1Xingming());
  // After the title come the class whose students are listed (null for the whole task), the least
  // and greatest count, the students left out, those ticked at the start, bundle selection, the
  // veto on a tick and the final check.
  Picker f(TfmStuSelects::CreateEdit(nullptr, QStringLiteral("选择"), nullptr, -1, -1, {}, {},
                                     false, nullptr, nullptr));
  QCOMPARE(f->ListedTexts().size(), 121);
  typeFilter(f.get(), typed);
  QCOMPARE(f->ListedTexts(), expected);
  // The stored filter loses its blanks but keeps its case: "1 2" becomes "12", while "ZS" stays
  // "ZS".
  QCOMPARE(f->FilterStr(), QString(typed).remove(QLatin1Char(' ')));
  // Ticks survive the filter; clearing it lists everyone again.
  if (!expected.isEmpty())
    QVERIFY(f->SetRowChecked(0, true));
  // The tick was set on row 0 of the filtered list, so the count after clearing shows that it
  // belongs to the student and not to the row. The row "nothing" lists nobody, so nothing could be
  // ticked and the count is 0.
  typeFilter(f.get(), QString());
  QCOMPARE(f->ListedTexts().size(), 121);
  QCOMPARE(f->Book().SelectedCount(), expected.isEmpty() ? 0 : 1);
}

void TestDialogsPicker::filterBoxRestingTexts() {
  MakeFixtureTask(undivided());
  Picker f(TfmStuSelects::CreateEdit(nullptr, QStringLiteral("选择"), nullptr, -1, -1, {}, {},
                                     false, nullptr, nullptr));
  // Without the focus: the hint, and typing does nothing.
  QCOMPARE(f->edFilter->text(), QStringLiteral("序号/拼音码/姓名"));
  // The box shows its hint at this point, so a text set without the focus must not be read as a
  // filter: all 120 stay listed.
  f->edFilter->setText(QStringLiteral("12"));
  QCOMPARE(f->ListedTexts().size(), 120);
  // With it: the filter text (nothing yet), then typing filters.
  typeFilter(f.get(), QStringLiteral("12"));
  // 12, 112 and 120. There is no student 121 in this test.
  QCOMPARE(f->ListedTexts().size(), 3);
  // A text that differs only in case is the same filter.
  f->edFilter->setText(QStringLiteral("12 "));
  // The trailing blank is dropped before the text is stored, which leaves the filter as it was.
  QCOMPARE(f->FilterStr(), QStringLiteral("12"));
  // Losing the focus shows the filter text; regaining it shows it again.
  QFocusEvent out(QEvent::FocusOut);
  QApplication::sendEvent(f->edFilter, &out);
  QCOMPARE(f->edFilter->text(), QStringLiteral("12"));
  typeFilter(f.get(), QString());
  // With an empty filter the box that loses the focus goes back to the hint instead of staying
  // empty.
  QApplication::sendEvent(f->edFilter, &out);
  QCOMPARE(f->edFilter->text(), QStringLiteral("序号/拼音码/姓名"));
}

void TestDialogsPicker::onlyTickedView() {
  TInst *inst = MakeFixtureTask(undivided());
  auto s = [inst](int sn1) { return inst->Students().GetBySN1(sn1); };
  Picker f(TfmStuSelects::CreateEdit(nullptr, QStringLiteral("选择"), nullptr, -1, -1, {},
                                     {s(3), s(12), s(40)}, false, nullptr, nullptr));
  // Set before the view is switched, so that the next list proves the filter is ignored there: 3
  // and 40 do not contain "12" and are listed all the same.
  typeFilter(f.get(), QStringLiteral("12"));
  f->ckShowCheckedOnly->click();
  QVERIFY(f->ckShowCheckedOnly->isChecked());
  QCOMPARE(f->ListedTexts(), sn1Texts({s(3), s(12), s(40)}));
  QVERIFY(!f->edFilter->isEnabled());
  QCOMPARE(f->edFilter->text(), QStringLiteral("当前不可过滤"));
  // Unticking (the space key on the row, through the list's own delegate) takes the row out
  // at once.
  f->show();
  // The key acts on the current row, so the row has to be made current first. It is looked up
  // among the three ticked rows, not in the full list.
  f->lv->setCurrentIndex(f->Model()->index(rowOf(f.get(), s(12))));
  QTest::keyClick(f->lv, Qt::Key_Space);
  QCOMPARE(f->ListedTexts(), sn1Texts({s(3), s(40)}));
  QCOMPARE(f->box->title(), QStringLiteral("选择(已勾选2)"));
  // Off again: the text filter applies again.
  f->ckShowCheckedOnly->click();
  QVERIFY(!f->ckShowCheckedOnly->isChecked());
  QVERIFY(f->edFilter->isEnabled());
  // The filter "12" was kept while the box was disabled. Student 12 is listed again although it is
  // no longer ticked.
  QCOMPARE(f->ListedTexts(), sn1Texts({s(12), s(112), s(120)}));
  // Neither student passes the filter, so the selection is read from the book and not from the
  // listed rows.
  QCOMPARE(f->GetSelectedItems(), (QList<TStudent *>{s(3), s(40)}));
}

void TestDialogsPicker::bundleSelection() {
  TInst *inst = MakeFixtureTask(undivided());
  auto s = [inst](int sn1) { return inst->Students().GetBySN1(sn1); };
  // The bundle is added before the pickers are created. Its middle member is ticked below, so the
  // others have to follow in both directions of the list.
  inst->Kuns->Add(QStringLiteral("三胞胎"), QList<TStudent *>{s(30), s(31), s(32)});
  for (const bool together : {true, false}) {
    Picker f(TfmStuSelects::CreateEdit(nullptr, QStringLiteral("选择需要调出的学生"), nullptr, -1,
                                       -1, {}, {}, together, nullptr, nullptr));
    QCOMPARE(f->box->title(), QStringLiteral("选择需要调出的学生(已勾选0)"));
    QVERIFY(f->SetRowChecked(rowOf(f.get(), s(31)), true));
    // Ticking 31 takes 30 and 32 along when bundles are kept together, otherwise it counts alone.
    const int n = together ? 3 : 1;
    QCOMPARE(f->box->title(), QStringLiteral("选择需要调出的学生(已勾选%1)").arg(n));
    QCOMPARE(f->GetSelectedItems().size(), n);
    QCOMPARE(f->Model()->data(f->Model()->index(rowOf(f.get(), s(32))), Qt::CheckStateRole).toInt(),
             together ? Qt::Checked : Qt::Unchecked);
    // With bundle selection unticking one member unticks the others; without it ticking
    // another member ticks that one alone.
    QVERIFY(f->SetRowChecked(rowOf(f.get(), s(30)), !together));
    // Together, the untick of 30 takes the count from 3 to 0. Apart, the tick of 30 takes it from
    // 1 to 2.
    QCOMPARE(f->Book().SelectedCount(), together ? 0 : 2);
  }
  // A member the picker does not offer is skipped.
  Picker f(TfmStuSelects::CreateEdit(nullptr, QStringLiteral("选择"), nullptr, -1, -1, {s(32)}, {},
                                     true, nullptr, nullptr));
  QVERIFY(f->SetRowChecked(rowOf(f.get(), s(30)), true));
  // 32 was left out of this book, so ticking 30 brings along 31 only and raises no error for the
  // missing member.
  QCOMPARE(f->GetSelectedItems(), (QList<TStudent *>{s(30), s(31)}));
}

void TestDialogsPicker::countBoundsAndFinalCheck() {
  TInst *inst = MakeFixtureTask(undivided());
  auto s = [inst](int sn1) { return inst->Students().GetBySN1(sn1); };
  // Takes the prompts in place of message boxes, so a refusal does not block the test and its text
  // can be compared.
  ScriptedPrompter p;
  QList<QList<TStudent *>> checked;
  bool accept = false;
  // The bounds are 2 and 6, and student 9 is ticked from the start. The first OK therefore comes
  // with a count of 1, below the minimum.
  Picker f(TfmStuSelects::CreateEdit(nullptr, QStringLiteral("选择"), nullptr, 2, 6, {}, {s(9)},
                                     false, nullptr, [&](const QList<TStudent *> &students) {
                                       checked.append(students);
                                       return accept;
                                     }));
  f->show();
  f->btnOK->click();
  QCOMPARE(p.lastText(), QStringLiteral("选择项数不得少于2！"));
  QCOMPARE(p.shown().last().caption, QStringLiteral("提示"));
  QCOMPARE(p.shown().last().icon, PromptIcon::Information);
  // Six more ticks make 7 with student 9, one above the maximum.
  for (int sn1 : {1, 2, 3, 4, 5, 6})
    QVERIFY(f->SetRowChecked(rowOf(f.get(), s(sn1)), true));
  f->btnOK->click();
  QCOMPARE(p.lastText(), QStringLiteral("选择项数不得超过6！"));
  // The bounds are tested before the final check, which has not been called by either refused OK.
  QVERIFY(checked.isEmpty());
  QVERIFY(f->isVisible());
  // Within the bounds the final check decides; it gets the ticks in book order.
  QVERIFY(f->SetRowChecked(rowOf(f.get(), s(4)), false));
  p.clear();
  // Without 4 there are six ticks, exactly the maximum, which is still allowed.
  f->btnOK->click();
  QCOMPARE(checked.size(), 1);
  // Student 9 was ticked first but comes last, so the order is that of the book and not of the
  // ticking.
  QCOMPARE(checked[0], (QList<TStudent *>{s(1), s(2), s(3), s(5), s(6), s(9)}));
  // A false from the final check keeps the picker open, and the picker adds no prompt of its own.
  // Telling the operator why is left to the caller's check.
  QVERIFY(f->isVisible());
  QVERIFY(p.shown().isEmpty());
  // The check captured this variable by reference, so the next OK with the same ticks passes.
  accept = true;
  f->btnOK->click();
  QVERIFY(!f->isVisible());
  QCOMPARE(f->result(), int(QDialog::Accepted));
}

void TestDialogsPicker::vetoKeepsRowAndCount() {
  TInst *inst = MakeFixtureTask(undivided());
  auto s = [inst](int sn1) { return inst->Students().GetBySN1(sn1); };
  QList<std::pair<TStudent *, bool>> asked;
  Picker f(TfmStuSelects::CreateEdit(
      nullptr, QStringLiteral("选择"), nullptr, -1, -1, {}, {s(8)}, false,
      [&](QObject *sender, PBookItem item, bool toBeChecked, bool &allow) {
        // A failing QVERIFY returns from this lambda only, which is possible because the lambda
        // returns nothing.
        QVERIFY(sender != nullptr);
        asked.append({item->Stu, toBeChecked});
        // Refuses 7 and 8 whatever the direction, so the tick of one and the untick of the other
        // are both covered.
        allow = item->Stu->SN1() != 7 && item->Stu->SN1() != 8;
      },
      nullptr));
  QVERIFY(!f->SetRowChecked(rowOf(f.get(), s(7)), true));
  QVERIFY(!f->SetRowChecked(rowOf(f.get(), s(8)), false));
  QVERIFY(f->SetRowChecked(rowOf(f.get(), s(9)), true));
  // One question for each change, with the state that is wanted and not the present one. The
  // initial tick of 8 raised no question.
  QCOMPARE(asked, (QList<std::pair<TStudent *, bool>>{{s(7), true}, {s(8), false}, {s(9), true}}));
  QCOMPARE(f->GetSelectedItems(), (QList<TStudent *>{s(8), s(9)}));
  QCOMPARE(f->box->title(), QStringLiteral("选择(已勾选2)"));
  QCOMPARE(f->Model()->data(f->Model()->index(rowOf(f.get(), s(7))), Qt::CheckStateRole).toInt(),
           int(Qt::Unchecked));
}

void TestDialogsPicker::classBookAndExclusions() {
  // Divided, unlike most tests here, because the class needs settled students to list.
  TInst *inst = MakeFixtureTask();
  TBan *ban = inst->Bans()->Item(1);
  const QList<TStudent *> settled = ban->SettledStudents;
  QVERIFY(settled.size() > 3);
  Picker f(TfmStuSelects::CreateEdit(nullptr, QStringLiteral("选择"), ban, -1, -1, {settled[1]},
                                     {settled[2]}, false, nullptr, nullptr));
  QList<TStudent *> expected = settled;
  // The student at index 1 is left out, so the one at index 2 moves up a row and must still be the
  // ticked one.
  expected.removeAt(1);
  QCOMPARE(f->ListedTexts(), sn1Texts(expected));
  QCOMPARE(f->GetSelectedItems(), QList<TStudent *>{settled[2]});
  // An initial student the book does not hold is a caller's fault.
  bool raised = false;
  try {
    // The student is both left out and ticked at the start, so the lookup in the book fails and
    // the constructor routine throws. The delete only matters if it does not throw: then the
    // picker is freed and the test fails on raised.
    delete TfmStuSelects::CreateEdit(nullptr, QStringLiteral("选择"), ban, -1, -1, {settled[1]},
                                     {settled[1]}, false, nullptr, nullptr);
  } catch (const std::exception &e) {
    raised = QString::fromUtf8(e.what()).contains(QStringLiteral("TBook.IndexOf"));
  }
  QVERIFY(raised);
}

void TestDialogsPicker::viewOnly() {
  TInst *inst = MakeFixtureTask();
  TBan *ban = inst->Bans()->Item(0);
  // Two students that are not neighbours. The whole class is listed all the same, and these two
  // are merely ticked.
  const QList<TStudent *> shown{ban->SettledStudents[0], ban->SettledStudents[3]};
  Picker f(TfmStuSelects::CreateViewOnly(nullptr, QStringLiteral("本班学生"), ban, shown));
  QCOMPARE(f->ListedTexts().size(), ban->SettledStudents.size());
  QCOMPARE(f->GetSelectedItems(), shown);
  QCOMPARE(f->box->title(), QStringLiteral("本班学生(已勾选2)"));
  QVERIFY(!f->lv->isEnabled());
  QVERIFY(!f->btnOK->isEnabled());
  QVERIFY(!f->btnCancel->isEnabled());
}

void TestDialogsPicker::modalRoutine() {
  TInst *inst = MakeFixtureTask(undivided());
  auto s = [inst](int sn1) { return inst->Students().GetBySN1(sn1); };
  QList<TStudent *> selected{s(5)};
  // Cancel: the selection stays.
  {
    // The hook gets the dialog in place of a modal loop, so the test can act on it and then
    // return.
    ModalHookScope hook([&](QDialog &d) {
      auto &f = dynamic_cast<TfmStuSelects &>(d);
      f.SetRowChecked(rowOf(&f, s(6)), true);
      return int(QDialog::Rejected);
    });
    // The list passed in gives the ticks at the start and takes the result. Here 6 was ticked in
    // the dialog, but after the cancel the list still holds only 5.
    QVERIFY(!PickStudents(nullptr, QStringLiteral("选择"), nullptr, -1, -1, {}, selected, false,
                          nullptr, nullptr));
    QCOMPARE(selected, QList<TStudent *>{s(5)});
  }
  // OK through the button: the ticks in book order.
  ModalHookScope hook([&](QDialog &d) {
    auto &f = dynamic_cast<TfmStuSelects &>(d);
    f.SetRowChecked(rowOf(&f, s(2)), true);
    f.btnOK->click();
    // Rejected is returned although the click has accepted the dialog. PickStudents still returns
    // true below, so the button decides and not this value.
    return int(QDialog::Rejected);
  });
  QVERIFY(PickStudents(nullptr, QStringLiteral("选择"), nullptr, -1, -1, {}, selected, false,
                       nullptr, nullptr));
  QCOMPARE(selected, (QList<TStudent *>{s(2), s(5)}));
}

void TestDialogsPicker::rowsFitTheirCaptions() {
  // Numbers to four digits, names to six characters, in the program's fonts and looks.
  FixtureTaskOptions o = undivided();
  // Enough students for sequence numbers of four digits, the widest case together with the long
  // names.
  o.students = 1200;
  o.longNames = true;
  MakeFixtureTask(o);
  applyInterfaceFonts();
  for (BrandStyle style : {BrandStyle::Luna, BrandStyle::SapphireKamri}) {
    QVERIFY(applyBrandStyle(style));
    Picker f(TfmStuSelects::CreateEdit(nullptr, QStringLiteral("选择"), nullptr, -1, -1, {}, {},
                                       false, nullptr, nullptr));
    f->show();
    // The rectangles below are measured on the laid-out list, so the window has to be on the
    // screen first.
    QVERIFY(QTest::qWaitForWindowExposed(f.get()));
    QListView *lv = f->lv;
    QStyle *st = lv->style();
    const QFontMetrics fm(lv->font());
    // Qt's common style keeps this margin free on both sides of an item's text, inside the text
    // rectangle.
    const int margin = st->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, lv) + 1;
    bool longest = false;
    for (int row = 0; row < lv->model()->rowCount(); ++row) {
      const QModelIndex i = lv->model()->index(row, 0);
      const QString caption = i.data().toString();
      // Describes the row to the style much as a delegate would. The check indicator must be among
      // the features, since it takes its width away from the text.
      QStyleOptionViewItem opt;
      opt.initFrom(lv);
      opt.widget = lv;
      opt.rect = lv->visualRect(i);
      opt.features = QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::HasCheckIndicator;
      opt.text = caption;
      opt.font = lv->font();
      opt.fontMetrics = fm;
      const QRect text = st->subElementRect(QStyle::SE_ItemViewItemText, &opt, lv);
      // With a text rectangle of 100 px and a margin of 3, for example, the caption may be at most
      // 94 px wide before it would be cut short.
      QVERIFY2(fm.horizontalAdvance(caption) <= text.width() - 2 * margin,
               qPrintable(QStringLiteral("%1 in %2 px").arg(caption).arg(text.width())));
      // Four digits and six characters make ten, and the fourth character being a digit proves the
      // long number. Without such a row the width check would not have met its hardest case.
      longest = longest || (caption.size() >= 10 && caption.at(3).isDigit());
    }
    QVERIFY(longest);
  }
  // Puts the first style of the loop back, since the loop ends with the other one.
  QVERIFY(applyBrandStyle(BrandStyle::Luna));
}

QTEST_MAIN(TestDialogsPicker)
#include "test_dialogs_picker.moc"
