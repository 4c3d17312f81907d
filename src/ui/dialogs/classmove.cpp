/*
 * Lets the operator pick two classes and the students to exchange, then carries out the exchange.
 * The choice lives in FBan1, FBan2, FStuArray1 and FStuArray2; the boxes only show it, so a slot
 * changes a field and then calls the matching Show method. The suggestions in FRoxList are
 * computed for one source, target and set of moved students, so a change to one of these drops
 * them through ResetRoxList first. Choosing a suggestion or picking by hand fills FStuArray2, and
 * BtnDoClick checks the whole choice again before it swaps.
 */
#include "ui/dialogs/classmove.h"

#include "engine/taskplacement.h"
#include "engine/tiaobanroxlist.h"
#include "foundation/kwcommon.h"
#include "foundation/prompter.h"
#include "model/ban.h"
#include "model/inst.h"
#include "model/kun.h"
#include "model/student.h"
#include "ui/dialogs/stuselects.h"
#include "ui/widgets/looks.h"
#include "ui/widgets/modal.h"
#include "ui/widgets/progressline.h"
#include "ui/widgets/slotguard.h"
#include "ui/workspace/instudioform.h"
#include "ui/workspace/instudiotab.h"
#include "ui/workspace/movechecks.h"

#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Shown both in the swap-back box and as the caption of a suggestion with no students.
const QString kNoSwapBack = QStringLiteral("===不作回调===");

// Every student may go to ban (its candidate classes hold it).
bool AllMayGoTo(const QList<TStudent *> &students, const TBan *ban) {
  // An empty list passes, so a move without swap-back students fits every source class. The
  // const_cast only matches the pointer type of the candidate list; ban isn't changed.
  for (const TStudent *s : students)
    if (!CandidateBansOf(s).contains(const_cast<TBan *>(ban)))
      return false;
  return true;
}

// The picker's OK check: a bundle is picked whole or not at all.
bool BundleCheck(const QList<TStudent *> &picked) {
  // Handed to PickStudents by both pickers.
  if (TKun::CheckStuArray_若有捆绑则是否完整包含(picked))
    return true;
  prompter().inform(QStringLiteral("捆绑组成员选择不完整！要么都选，要么都不选！"));
  return false;
}

// The workspace of the main window's active page: the page of the current task.
TInstudioForm *ActiveInstudioForm() {
  // Gives null without a current task or without a tab for it; the caller must test before use.
  TInst *inst = CurrentInst();
  TInstudioTab *tab = inst ? InstudioTabs().Value(inst) : nullptr;
  return tab ? tab->TheInstudioForm() : nullptr;
}

} // namespace

// --- TStuArrayEdit ---

TStuArrayEdit::TStuArrayEdit(QWidget *parent, const QString &hint, const QString &buttonHint,
                             const QString &clearHint)
    : QWidget(parent), FEdit(new QLineEdit(this)), FButton(new QToolButton(this)),
      FClear(new QToolButton(this)) {
  FEdit->setReadOnly(true);
  FEdit->setToolTip(hint);
  // A double-click lands on the inner line edit and not on this widget, so it has to be caught by
  // a filter.
  FEdit->installEventFilter(this);
  FButton->setText(QStringLiteral("…"));
  FButton->setToolTip(buttonHint);
  FClear->setText(QStringLiteral("×"));
  FClear->setToolTip(clearHint);
  // Signal to signal: the button and the double-click in eventFilter reach the owner as the same
  // dblClicked.
  connect(FButton, &QToolButton::clicked, this, &TStuArrayEdit::dblClicked);
  connect(FClear, &QToolButton::clicked, this, &TStuArrayEdit::clearClicked);
  auto *row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(designPx(2));
  row->addWidget(FEdit, 1);
  row->addWidget(FButton);
  row->addWidget(FClear);
}

void TStuArrayEdit::setText(const QString &text) {
  FEdit->setText(text);
  // Shows a long list of students from its beginning; setText alone leaves the cursor, and so the
  // visible part, at the end.
  FEdit->setCursorPosition(0);
}

QString TStuArrayEdit::text() const {
  return FEdit->text();
}

bool TStuArrayEdit::eventFilter(QObject *watched, QEvent *event) {
  if (watched == FEdit && event->type() == QEvent::MouseButtonDblClick && isEnabled()) {
    emit dblClicked();
    // Consumed, so the line edit doesn't also select the word under the mouse.
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

// --- ClassMoveDialog ---

ClassMoveDialog::ClassMoveDialog(QWidget *Owner, TBan *Ban1, TBan *Ban2,
                                 const QList<TStudent *> &stuArray1)
    : QDialog(Owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint),
      FDoOnce(!stuArray1.isEmpty()), FBan1(Ban1), FBan2(Ban2), FStuArray1(stuArray1) {
  setObjectName(QStringLiteral("fm调班"));
  setWindowTitle(QStringLiteral("调班"));

  edBan1 = new QComboBox(this);
  edBan1->setObjectName(QStringLiteral("edBan1"));
  edStuArray1 =
      new TStuArrayEdit(this, QStringLiteral("双击设置需要调出的学生"),
                        QStringLiteral("设置需要调出的学生"), QStringLiteral("清除调出学生"));
  edStuArray1->setObjectName(QStringLiteral("edStuArray1"));
  edBan2 = new QComboBox(this);
  edBan2->setObjectName(QStringLiteral("edBan2"));

  gbRox = new QGroupBox(QStringLiteral("建议回调学生"), this);
  btnRoxList = new QPushButton(QStringLiteral("自动生成回调建议名单"), gbRox);
  btnRoxList->setObjectName(QStringLiteral("btnRoxList"));
  lv = new QListWidget(gbRox);
  lv->setObjectName(QStringLiteral("lv"));
  lv->setSelectionMode(QAbstractItemView::SingleSelection);
  pnlNav = new QWidget(gbRox);
  btnFirst = new QPushButton(QStringLiteral("首页"), pnlNav);
  btnPrior = new QPushButton(QStringLiteral("前一页"), pnlNav);
  btnNext = new QPushButton(QStringLiteral("后一页"), pnlNav);
  btnLast = new QPushButton(QStringLiteral("末页"), pnlNav);
  auto *nav = new QHBoxLayout(pnlNav);
  nav->setContentsMargins(0, 0, 0, 0);
  for (QPushButton *b : {btnFirst, btnPrior, btnNext, btnLast})
    nav->addWidget(b);
  auto *inGroup = new QVBoxLayout(gbRox);
  inGroup->addWidget(btnRoxList);
  inGroup->addWidget(lv, 1);
  inGroup->addWidget(pnlNav);

  edStuArray2 = new TStuArrayEdit(this, QStringLiteral("双击设置拟作回调的学生"),
                                  QStringLiteral("设置拟作回调的学生"),
                                  QStringLiteral("清除回调学生(不作回调)"));
  edStuArray2->setObjectName(QStringLiteral("edStuArray2"));
  BtnDo = new QPushButton(QStringLiteral("执行"), this);
  BtnDo->setObjectName(QStringLiteral("BtnDo"));
  // A non-empty list of students at construction fixes one-move mode for the dialog's life; here
  // it decides the caption, later whether BtnDoClick closes the dialog.
  btnClose = new QPushButton(FDoOnce ? QStringLiteral("取消") : QStringLiteral("关闭"), this);
  btnClose->setObjectName(QStringLiteral("btnClose"));

  auto *form = new QFormLayout;
  form->addRow(QStringLiteral("调出班级"), edBan1);
  form->addRow(QStringLiteral("调出学生"), edStuArray1);
  form->addRow(QStringLiteral("目标班级"), edBan2);
  auto *form2 = new QFormLayout;
  form2->addRow(QStringLiteral("回调学生"), edStuArray2);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(BtnDo);
  buttons->addWidget(btnClose);
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(designPx(10), designPx(10), designPx(10), designPx(10));
  layout->addLayout(form);
  layout->addWidget(gbRox, 1);
  layout->addLayout(form2);
  layout->addLayout(buttons);
  resize(designPx(430), designPx(540));

  // activated fires for a user's choice only, not for setCurrentIndex, so ShowBan can put a box
  // back without running these slots again.
  connect(edBan1, &QComboBox::activated, this, &ClassMoveDialog::edBan1Select);
  connect(edBan2, &QComboBox::activated, this, &ClassMoveDialog::edBan2Select);
  connect(edStuArray1, &TStuArrayEdit::dblClicked, this, &ClassMoveDialog::edStuArray1DblClick);
  connect(edStuArray1, &TStuArrayEdit::clearClicked, this,
          &ClassMoveDialog::edStuArray1ButtonClick);
  connect(edStuArray2, &TStuArrayEdit::dblClicked, this, &ClassMoveDialog::edStuArray2DblClick);
  connect(edStuArray2, &TStuArrayEdit::clearClicked, this,
          &ClassMoveDialog::edStuArray2ButtonClick);
  connect(btnRoxList, &QPushButton::clicked, this, &ClassMoveDialog::btnRoxListClick);
  connect(lv, &QListWidget::itemClicked, this, &ClassMoveDialog::lvClick);
  connect(btnFirst, &QPushButton::clicked, this, &ClassMoveDialog::btnFirstClick);
  connect(btnPrior, &QPushButton::clicked, this, &ClassMoveDialog::btnPriorClick);
  connect(btnNext, &QPushButton::clicked, this, &ClassMoveDialog::btnNextClick);
  connect(btnLast, &QPushButton::clicked, this, &ClassMoveDialog::btnlastClick);
  connect(BtnDo, &QPushButton::clicked, this, &ClassMoveDialog::BtnDoClick);
  connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
  edBan1->installEventFilter(this);
  edBan2->installEventFilter(this);
  // No button answers Enter: the dialog would otherwise pick the first one as its default
  // (the suggestions, a long computation), and show it as the dialog's main action.
  for (QPushButton *b : findChildren<QPushButton *>())
    b->setAutoDefault(false);

  ShowStuArray1();
  // Students given by the caller are fixed; only in free mode can they be picked or cleared.
  edStuArray1->setEnabled(FStuArray1.isEmpty());
  if (const TInst *inst = CurrentInst(); inst && inst->Bans())
    for (const TBan *b : inst->Bans()->Items()) {
      // Both boxes are filled in the order of Bans(), because SelectedBan and ShowBan use the box
      // index as the class index.
      edBan1->addItem(b->Name());
      edBan2->addItem(b->Name());
    }
  // Needed even for a null class: a combo box selects its first entry when filled, and ShowBan
  // sets it back to -1.
  ShowBan(edBan1, FBan1);
  ShowBan(edBan2, FBan2);
  // A disabled box marks a preset class. BtnDoClick reads this state later to decide which classes
  // to clear.
  edBan1->setEnabled(!FBan1);
  edBan2->setEnabled(!FBan2);
  ShowStuArray2();
  // Puts the suggestion area in its starting state: no pages, navigation hidden, button shown.
  ResetRoxList();

  // A preselected target that a student to move may not go to is refused; the operator
  // chooses another.
  if (FBan2 && !AllMayGoTo(FStuArray1, FBan2)) {
    prompter().inform(QStringLiteral("目标班级与调出学生不匹配！"));
    // The box is unlocked as well, or the operator would have no way to choose another target.
    FBan2 = nullptr;
    ShowBan(edBan2, nullptr);
    edBan2->setEnabled(true);
  }
  // FBan2 may just have been refused above, so it is tested again here. Over the limit nothing is
  // computed and no question is asked; the operator can still start it with btnRoxList, which asks
  // first.
  if (FBan1 && !FStuArray1.isEmpty() && FBan2 && FBan2 != FBan1 &&
      ExchangeSetsWithinLimit(FBan1, FBan2, int(FStuArray1.size())))
    ComputeRoxList();
}

ClassMoveDialog::~ClassMoveDialog() = default;

TBan *ClassMoveDialog::SelectedBan(const QComboBox *box) const {
  const TInst *inst = CurrentInst();
  // The index is -1 when nothing is selected, and it is checked against the current class list
  // before use.
  const int i = box->currentIndex();
  if (!inst || !inst->Bans() || i < 0 || i >= inst->Bans()->Count())
    return nullptr;
  return inst->Bans()->Item(i);
}

void ClassMoveDialog::ShowBan(QComboBox *box, TBan *ban) {
  // Relies on Index() being the class's position in Bans(), the order in which the constructor
  // filled the boxes.
  box->setCurrentIndex(ban ? ban->Index() : -1);
}

void ClassMoveDialog::ShowStuArray1() {
  edStuArray1->setText(StudentsToSN1XingmingText(FStuArray1));
}

void ClassMoveDialog::ShowStuArray2() {
  edStuArray2->setText(FStuArray2.isEmpty() ? kNoSwapBack : StudentsToSN1XingmingText(FStuArray2));
}

TBan *ClassMoveDialog::ChosenBan(QComboBox *box, TBan *current, TBan *other,
                                 const QList<TStudent *> &mustFit, const QString &misfit) {
  TBan *ban = SelectedBan(box);
  // A null result means "change nothing" to the callers, whether the choice was empty, unchanged
  // or refused. Choosing the current class again therefore keeps the suggestions and students.
  if (!ban || ban == current)
    return nullptr;
  QString refusal;
  if (ban == other)
    refusal = QStringLiteral("调出班级不能与目标班级相同！");
  else if (!AllMayGoTo(mustFit, ban))
    refusal = misfit;
  if (refusal.isEmpty())
    return ban;
  prompter().inform(refusal);
  // The box already shows the refused class, while the field still holds the old one; this brings
  // them back together.
  ShowBan(box, current);
  return nullptr;
}

void ClassMoveDialog::edBan1Select() {
  guardSlot(this, [this] {
    // The swap-back students would go to the new source, so they are the ones that must fit it.
    TBan *ban =
        ChosenBan(edBan1, FBan1, FBan2, FStuArray2, QStringLiteral("调出班级与回调学生不匹配！"));
    if (!ban)
      return;
    ResetRoxList();
    // The students to move sit in the old source class and mean nothing for the new one. The
    // swap-back students come from the target, so they stay.
    FStuArray1.clear();
    ShowStuArray1();
    FBan1 = ban;
  });
}

void ClassMoveDialog::edBan2Select() {
  guardSlot(this, [this] {
    // Mirror of edBan1Select: the students to move must fit the new target and are kept, while the
    // swap-back students belonged to the old target and are cleared.
    TBan *ban =
        ChosenBan(edBan2, FBan2, FBan1, FStuArray1, QStringLiteral("目标班级与调出学生不匹配！"));
    if (!ban)
      return;
    ResetRoxList();
    FStuArray2.clear();
    ShowStuArray2();
    FBan2 = ban;
  });
}

void ClassMoveDialog::edStuArray1DblClick() {
  guardSlot(this, [this] {
    if (!FBan1) {
      prompter().inform(QStringLiteral("请先确定当前调出班级！"));
      return;
    }
    QList<TStudent *> excluded;
    // With a target, students who may not go there are excluded. Without one, those with at most
    // one candidate class are: a student with the single candidate A has nowhere else to go, one
    // with A and B is offered.
    for (TStudent *s : FBan1->SettledStudents)
      if (FBan2 ? !CandidateBansOf(s).contains(FBan2) : CandidateBansOf(s).size() <= 1)
        excluded.append(s);
    // The picker works on a copy, so cancelling leaves the current choice and its suggestions
    // alone.
    QList<TStudent *> picked = FStuArray1;
    if (!PickStudents(this, QStringLiteral("选择需要调出的学生"), FBan1, 1, -1, excluded, picked,
                      true, nullptr, BundleCheck))
      return;
    // The same students again would give the same suggestions, so the computed list is kept.
    if (SameObjectSet(picked, FStuArray1))
      return;
    // The swap-back students are not touched here; BtnDoClick checks their number against the new
    // choice.
    ResetRoxList();
    FStuArray1 = picked;
    ShowStuArray1();
  });
}

void ClassMoveDialog::edStuArray1ButtonClick() {
  guardSlot(this, [this] {
    // Clearing an empty box must not throw away the suggestions.
    if (FStuArray1.isEmpty())
      return;
    ResetRoxList();
    FStuArray1.clear();
    ShowStuArray1();
  });
}

void ClassMoveDialog::edStuArray2DblClick() {
  guardSlot(this, [this] {
    if (!FBan1) {
      prompter().inform(QStringLiteral("请确定调出班级！"));
      return;
    }
    if (!FBan2) {
      prompter().inform(QStringLiteral("请确定目标班级！"));
      return;
    }
    // Only students of the target who may enter the source can be sent back, which is why both
    // classes must be known first.
    QList<TStudent *> excluded;
    for (TStudent *s : FBan2->SettledStudents)
      if (!CandidateBansOf(s).contains(FBan1))
        excluded.append(s);
    QList<TStudent *> picked = FStuArray2;
    if (!PickStudents(this, QStringLiteral("选择从目标班级回调的学生"), FBan2, -1, -1, excluded,
                      picked, true, nullptr, BundleCheck))
      return;
    if (SameObjectSet(picked, FStuArray2))
      return;
    // No ResetRoxList: the suggestions depend on the classes and the students to move, not on the
    // swap-back set chosen.
    FStuArray2 = picked;
    ShowStuArray2();
  });
}

void ClassMoveDialog::edStuArray2ButtonClick() {
  guardSlot(this, [this] {
    // An empty list is a valid choice, a move with nobody sent back; ShowStuArray2 then shows the
    // fixed text.
    FStuArray2.clear();
    ShowStuArray2();
  });
}

void ClassMoveDialog::btnRoxListClick() {
  guardSlot(this, [this] {
    Prompter &p = prompter();
    if (!FBan1) {
      p.inform(QStringLiteral("请确定调出班级"));
      return;
    }
    if (FStuArray1.isEmpty()) {
      p.inform(QStringLiteral("请确定需要调整的学生"));
      return;
    }
    if (!FBan2) {
      p.inform(QStringLiteral("请确定目标班级"));
      return;
    }
    // ChosenBan refuses equal classes, but the constructor takes presets as given, so equality is
    // tested here too.
    if (FBan1 == FBan2) {
      p.inform(QStringLiteral("调出班级和目标班级不能相同！"), QStringLiteral("提示"),
               PromptIcon::Error);
      return;
    }
    // The question appears only when the number of exchanges is over the limit; within it the
    // computation starts straight away.
    if (!ExchangeSetsWithinLimit(FBan1, FBan2, int(FStuArray1.size())) &&
        !p.confirmYesNo(QStringLiteral("系统分析时间可能较长，是否继续？")))
      return;
    ComputeRoxList();
  });
}

void ClassMoveDialog::ComputeRoxList() {
  // The button stays hidden after a successful run too, since the list matches the choice; it
  // returns through ResetRoxList when the choice changes.
  btnRoxList->setEnabled(false);
  btnRoxList->hide();
  try {
    FRoxList = std::make_unique<T调班RoxList>(FStuArray1, FBan1, FBan2);
    TProgressLineSink strip(this, 500);
    ProgressScope progress(strip, QString(), FRoxList->ProgressParts());
    // The scope objects end with the try block, so the dialog is enabled again before the list is
    // shown or an error is handled.
    DisabledScope busy(this);
    FRoxList->TestItemsAndSort(&strip);
  } catch (...) {
    // A partly tested list must not remain, because lvClick and the page buttons take a non-null
    // FRoxList as ready to use.
    ResetRoxList();
    throw;
  }
  // Without suggestions there is no page 0 to show and no first item to read; the reset also
  // brings the button back.
  if (FRoxList->Count() == 0) {
    ResetRoxList();
    return;
  }
  // Rounds up: 250 suggestions give (250 + 99) / 100 = 3 pages, exactly 100 give 1.
  FPageCount = (FRoxList->Count() + kPageSize - 1) / kPageSize;
  pnlNav->setVisible(FPageCount > 1);
  ShowPage(0);
  lv->setCurrentRow(0);
  // Setting the row from code doesn't emit itemClicked, so the first suggestion is taken over here
  // and not by lvClick. It replaces a swap-back set picked earlier.
  FStuArray2 = FRoxList->Item(0)->Side1;
  ShowStuArray2();
}

// Can be called at any time, also when there are no suggestions. It leaves FStuArray2 alone;
// callers that need it empty clear it themselves.
void ClassMoveDialog::ResetRoxList() {
  lv->clear();
  FRoxList.reset();
  pnlNav->hide();
  btnRoxList->show();
  btnRoxList->setEnabled(true);
  FPageCurrent = -1;
  FPageCount = 0;
}

QString RoxCaption(const QList<TStudent *> &Side1) {
  if (Side1.isEmpty())
    return kNoSwapBack;
  if (Side1.size() == 1)
    return Side1.first()->SN1Xingming();
  return QStringLiteral("【") + StudentsToSN1XingmingText(Side1) + QStringLiteral("】");
}

void ClassMoveDialog::ShowPage(int p) {
  // Hidden while it is refilled, so that up to a hundred insertions don't each repaint it.
  lv->hide();
  lv->clear();
  FPageCurrent = p;
  // The last page may be short: with 250 suggestions and p = 2, min(250, 300) ends the loop after
  // item 249. The refilled list has no current row, and the swap-back students stay as they were
  // until a row is clicked.
  const int last = std::min(FRoxList->Count(), (p + 1) * kPageSize);
  for (int i = p * kPageSize; i < last; ++i)
    lv->addItem(RoxCaption(FRoxList->Item(i)->Side1));
  lv->show();
}

void ClassMoveDialog::lvClick() {
  guardSlot(this, [this] {
    const int row = lv->currentRow();
    if (!FRoxList || row < 0)
      return;
    // The list holds one page only, so the row is offset by the pages before it: row 5 of page 2
    // is suggestion 205.
    const int i = FPageCurrent * kPageSize + row;
    if (i >= FRoxList->Count())
      return;
    FStuArray2 = FRoxList->Item(i)->Side1;
    ShowStuArray2();
  });
}

void ClassMoveDialog::btnFirstClick() {
  guardSlot(this, [this] {
    // Already being on the page means no refill, which would lose the selected row. The other page
    // buttons keep the same rule.
    if (FRoxList && FPageCurrent != 0)
      ShowPage(0);
  });
}

void ClassMoveDialog::btnPriorClick() {
  guardSlot(this, [this] {
    if (FRoxList && FPageCurrent > 0)
      ShowPage(FPageCurrent - 1);
  });
}

void ClassMoveDialog::btnNextClick() {
  guardSlot(this, [this] {
    // With no suggestions FPageCount is 0, but FRoxList is null then and stops the step.
    if (FRoxList && FPageCurrent < FPageCount - 1)
      ShowPage(FPageCurrent + 1);
  });
}

void ClassMoveDialog::btnlastClick() {
  guardSlot(this, [this] {
    if (FRoxList && FPageCurrent != FPageCount - 1)
      ShowPage(FPageCount - 1);
  });
}

void ClassMoveDialog::BtnDoClick() {
  guardSlot(this, [this] {
    Prompter &p = prompter();
    // Returns nothing, so "return refuse(...)" can report and leave the slot in one statement.
    const auto refuse = [&p](const char16_t *text) {
      p.inform(QString::fromUtf16(text), QStringLiteral("提示"), PromptIcon::Error);
    };
    if (!FBan1) {
      p.inform(QStringLiteral("请确定调出班级"));
      return;
    }
    if (FStuArray1.isEmpty()) {
      p.inform(QStringLiteral("请确定需要调整的学生"));
      return;
    }
    if (!FBan2) {
      p.inform(QStringLiteral("请确定目标班级"));
      return;
    }
    if (FBan1 == FBan2)
      return refuse(u"调出班级和目标班级不能相同！");
    // Checked only now, because both student lists can change independently of each other up to
    // this point.
    if (!IsExchangeSizeAllowed(FBan1, FBan2, int(FStuArray1.size()), int(FStuArray2.size())))
      return refuse(u"回调人数不合要求！");
    // The presets hold whatever was chosen.
    if (!AllMayGoTo(FStuArray1, FBan2))
      return refuse(u"目标班级与调出学生不匹配！");
    // Passes when nobody is sent back.
    if (!AllMayGoTo(FStuArray2, FBan1))
      return refuse(u"调出班级与回调学生不匹配！");

    // From here the exchange is made. The workspace is told afterwards and needs the same classes
    // and lists, so the fields are cleared only after that call.
    SwapStudentsBetweenClasses(FBan1, FBan2, FStuArray1, FStuArray2, true);
    if (TInstudioForm *ws = ActiveInstudioForm())
      ws->DoAfter已决学生调班(FBan1, FBan2, FStuArray1, FStuArray2);
    p.inform(QStringLiteral("执行调班成功！"));
    if (FDoOnce) {
      // FStuArray2 is left filled on purpose: Exec调班DialogFor reads it after the dialog closes.
      accept();
      return;
    }
    if (FRoxList)
      ResetRoxList();
    // Only a class the operator could choose is cleared; a preset one, whose box is disabled,
    // stays for the next move.
    if (edBan1->isEnabled()) {
      FBan1 = nullptr;
      ShowBan(edBan1, nullptr);
    }
    FStuArray1.clear();
    ShowStuArray1();
    if (edBan2->isEnabled()) {
      FBan2 = nullptr;
      ShowBan(edBan2, nullptr);
    }
    FStuArray2.clear();
    ShowStuArray2();
  });
}

bool ClassMoveDialog::eventFilter(QObject *watched, QEvent *event) {
  // A combo box steps to the next entry on a wheel turn and emits activated, which would run
  // edBan1Select or edBan2Select and clear chosen students. Accepting the event also keeps it from
  // going on to the parent.
  if ((watched == edBan1 || watched == edBan2) && event->type() == QEvent::Wheel) {
    event->accept();
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

void Open调班Dialog(QWidget *Owner) {
  if (!CurrentInst())
    return;
  // The owner may destroy the dialog while it runs modally. The QPointer is then null, and
  // deleting null does nothing.
  QPointer<ClassMoveDialog> f = new ClassMoveDialog(Owner, nullptr, nullptr, {});
  execModal(*f);
  delete f.data();
}

bool Exec调班DialogFor(QWidget *Owner, TBan *SourceBan, TBan *TargetBan,
                       QList<TStudent *> &SwapBackStudents, const QList<TStudent *> &Students) {
  QPointer<ClassMoveDialog> f = new ClassMoveDialog(Owner, SourceBan, TargetBan, Students);
  // The test of f comes last and guards the read of StuArray2 below, in case the dialog was
  // destroyed during execModal.
  const bool ok = execModal(*f) == QDialog::Accepted && f;
  // After a cancel the caller's SwapBackStudents keeps its former contents.
  if (ok)
    SwapBackStudents = f->StuArray2();
  delete f.data();
  return ok;
}
