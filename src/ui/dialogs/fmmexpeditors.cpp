/*
 * Edits or shows one balance range of a subject, either a predefined item with a single limit or a
 * user-defined interval with two sides. Both dialogs work on their own copy of the item: number
 * boxes read and write it through callbacks as focus comes and goes, and buttons and menus change
 * it and then redraw what depends on it. OK first commits what is still being typed, then checks
 * the copy and accepts. The open routines at the end write the copy to the subject's list only
 * after acceptance.
 */
#include "ui/dialogs/fmmexpeditors.h"

#include "foundation/kwerror.h"
#include "foundation/prompter.h"
#include "foundation/textrules.h"
#include "model/mubject.h"
#include "model/mubjectmexpr.h"
#include "service/clientuser.h"
#include "ui/dialogs/dialogparts.h"
#include "ui/dialogs/fmmexps.h"
#include "ui/widgets/looks.h"
#include "ui/widgets/modal.h"
#include "ui/widgets/slotguard.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kCaption = u"提示"_s;

// -1 stands for "no value" throughout these editors and shows as an empty box.
QString numberText(double v) {
  return v == -1 ? QString() : formatNumber15(v);
}

QToolButton *menuButton(QWidget *parent, const QString &name) {
  auto *b = new QToolButton(parent);
  b->setObjectName(name);
  b->setPopupMode(QToolButton::InstantPopup);
  b->setToolButtonStyle(Qt::ToolButtonTextOnly);
  // The menu is a child of the button and goes with it. Picking an entry does not change the
  // button's text; the show... methods do that.
  b->setMenu(new QMenu(b));
  b->setMinimumWidth(designPx(64));
  return b;
}

QLabel *redNote(QWidget *parent, const QString &text) {
  auto *l = new QLabel(text, parent);
  l->setObjectName(u"lbNote"_s);
  QPalette p = l->palette();
  p.setColor(QPalette::WindowText, QColor(0xc0, 0, 0));
  l->setPalette(p);
  l->setWordWrap(true);
  return l;
}

} // namespace

// --- number box ---

SegmentNumberBox::SegmentNumberBox(QLineEdit *edit, Binding binding)
    : QObject(edit), m_edit(edit), m_b(std::move(binding)) {
  // The box is a child of its line edit and is destroyed with it, so the dialogs never delete it.
  // The filter lets it follow the focus without a subclass of QLineEdit.
  edit->installEventFilter(this);
}

// Redraws from the stored value and ends typing, so any text not yet stored is lost. Call leave()
// first where that text matters.
void SegmentNumberBox::showValue() {
  m_typing = false;
  m_edit->setText(m_b.rankStyle() ? m_b.rankText() : numberText(m_b.get()));
}

// In rank style the box rests on a rank text and turns into the bare number for typing. In mark
// style it shows the number already, so there is nothing to switch. A second enter without a leave
// between them keeps what was typed.
void SegmentNumberBox::enter() {
  guardSlot(this, [&] {
    if (!m_b.rankStyle() || m_typing)
      return;
    m_typing = true;
    m_edit->setText(numberText(m_b.get()));
    // With all of it selected, the first key replaces the old number.
    m_edit->selectAll();
  });
}

// Stores what the box holds, then redraws it. Text that is no valid number becomes -1 and so
// empties the box, with no message here; the OK handlers report a missing value.
void SegmentNumberBox::leave() {
  guardSlot(this, [&] {
    const QString text = trimBlanks(m_edit->text());
    if (m_b.rankStyle()) {
      // A rank box that still shows its rank text holds nothing typed. (Typed over without
      // being entered anew, e.g. after a menu choice left it focused, it counts as typed.)
      if (!m_typing && m_edit->text() == m_b.rankText())
        return;
      bool ok = false;
      const int n = text.toInt(&ok);
      // Ranks are whole numbers from 1, so "0" and "12.5" both end as -1.
      m_b.set(ok && n > 0 ? n : -1);
    } else {
      double v = 0;
      // Marks may be 0, so "0" is kept here while a negative number becomes -1.
      m_b.set(tryParseNumber(text, v) && v >= 0 ? v : -1);
    }
    // The box is redrawn from the stored value before changed runs, so the callback sees the new
    // value. The callback may be empty, as it is for the predefined editor.
    showValue();
    if (m_b.changed)
      m_b.changed();
  });
}

bool SegmentNumberBox::eventFilter(QObject *watched, QEvent *event) {
  if (watched == m_edit) {
    if (event->type() == QEvent::FocusIn)
      enter();
    else if (event->type() == QEvent::FocusOut)
      leave();
  }
  // The focus events are only watched, not consumed; the line edit still has to handle them
  // itself.
  return QObject::eventFilter(watched, event);
}

// --- shared part ---

SegmentEditorBase::SegmentEditorBase(QWidget *owner, TFormState fs, const TMexpInfo &info,
                                     int itemIndex)
    : QDialog(owner), FFormState(fs), FMexpInfo(info), FItemIndex(itemIndex) {
  setWindowFlags((windowFlags() | Qt::MSWindowsFixedSizeDialogHint) &
                 ~Qt::WindowContextHelpButtonHint);

  lb界定依据 = new QLabel(u"界定依据"_s, this);
  btn界定依据 = menuButton(this, u"btn界定依据"_s);
  // The basis entries are connected by the derived editors, since a new basis clears different
  // limits in each of them.
  mi分值 = btn界定依据->menu()->addAction(TPBStyleHelper::ToStr(TPBStyle::pbs分值));
  mi名次 = btn界定依据->menu()->addAction(TPBStyleHelper::ToStr(TPBStyle::pbs名次));
  // A tool button like the menu buttons beside it, so that the row is of one height.
  btn顺倒 = new QToolButton(this);
  btn顺倒->setObjectName(u"btn顺倒"_s);
  btn顺倒->setToolButtonStyle(Qt::ToolButtonTextOnly);
  btn顺倒->setMinimumWidth(designPx(60));
  btn顺倒->setFocusPolicy(Qt::StrongFocus); // a click takes what the number box holds

  lb均衡模式 = new QLabel(u"均衡模式"_s, this);
  btn均衡模式 = menuButton(this, u"btn均衡模式"_s);
  mi常规 = btn均衡模式->menu()->addAction(u"常规"_s);
  mi精细 = btn均衡模式->menu()->addAction(u"精细"_s);
  connect(mi常规, &QAction::triggered, this, &SegmentEditorBase::miPVStyleCountClick);
  connect(mi精细, &QAction::triggered, this, &SegmentEditorBase::miPVStyleValueClick);
  // Only the administrator chooses the balance mode; anyone else leaves the item's mode.
  const bool admin = ClientUser().均衡模式Active();
  lb均衡模式->setVisible(admin);
  btn均衡模式->setVisible(admin);

  BtnOk = new QPushButton(u"确定"_s, this);
  BtnOk->setObjectName(u"BtnOk"_s);
  BtnOk->setDefault(true);
  BtnCancel = new QPushButton(u"取消"_s, this);
  BtnCancel->setObjectName(u"BtnCancel"_s);
  // Cancel never takes over as the default button, so Enter in a text box means OK.
  BtnCancel->setAutoDefault(false);
  connect(BtnOk, &QPushButton::clicked, this, &SegmentEditorBase::BtnOkClick);
  connect(BtnCancel, &QPushButton::clicked, this, &SegmentEditorBase::BtnCancelClick);
}

void SegmentEditorBase::showBasis() {
  btn界定依据->setText(TPBStyleHelper::ToStr(FMexpInfo.PBStyle));
}

void SegmentEditorBase::showDirection() {
  btn顺倒->setText(FMexpInfo.顺倒DR == -1 ? u"倒数"_s : u"顺数"_s);
  // A direction has a meaning only for ranks, so the button is hidden for marks.
  btn顺倒->setVisible(FMexpInfo.PBStyle == TPBStyle::pbs名次);
}

void SegmentEditorBase::showPVStyle() {
  btn均衡模式->setText(FMexpInfo.PVStyle == TPVStyle::pvs计数 ? u"常规"_s : u"精细"_s);
}

// While browsing, OK is disabled and the dialog can only be closed. The other controls still work,
// but they change only the dialog's own copy, which browseItem throws away.
void SegmentEditorBase::showBrowseNote(const QString &note) {
  lbNote->setText(note);
  const bool browsing = FFormState == TFormState::fsBrowsing;
  lbNote->setVisible(browsing);
  BtnOk->setEnabled(!browsing);
}

void SegmentEditorBase::miPVStyleCountClick() {
  FMexpInfo.PVStyle = TPVStyle::pvs计数;
  showPVStyle();
}

void SegmentEditorBase::miPVStyleValueClick() {
  FMexpInfo.PVStyle = TPVStyle::pvs拟值;
  showPVStyle();
}

void SegmentEditorBase::BtnCancelClick() {
  // Calls the base class directly and so skips the commit in the reject() below, which Esc and the
  // window's close button go through.
  QDialog::reject();
}

void SegmentEditorBase::reject() {
  // Closing takes what was typed, as leaving the box would (the copy is dropped anyway).
  commitEdits();
  QDialog::reject();
}

// --- predefined item ---

PreDefinedSegmentEditor::PreDefinedSegmentEditor(QWidget *owner, TFormState fs,
                                                 const TMexpInfo &info, int itemIndex)
    : SegmentEditorBase(owner, fs, info, itemIndex) {
  setObjectName(u"fmMexpPreDefined"_s);
  setWindowTitle(FMexpInfo.SpecifiedTitle);

  edLimit = new QLineEdit(this);
  edLimit->setObjectName(u"edLimit"_s);
  // The callbacks are, in order: read the value, store it, tell whether the box is in rank style,
  // give the rank text, and report a change. The style is asked anew each time, so a change of
  // basis needs no new wiring.
  LimitBox = new SegmentNumberBox(
      edLimit, {[this] { return FMexpInfo.LimitGet_WhenPreDefinedUpDown(); },
                [this](double v) { FMexpInfo.LimitSet_WhenPreDefinedUpDown(v); },
                [this] { return FMexpInfo.PBStyle == TPBStyle::pbs名次; },
                [this] { return FMexpInfo.LimitGetTo第名_WhenPreDefinedUpDown(); },
                {}});
  lbNote = redNote(this, QString());

  connect(mi分值, &QAction::triggered, this, &PreDefinedSegmentEditor::miMarksClick);
  connect(mi名次, &QAction::triggered, this, &PreDefinedSegmentEditor::miRanksClick);
  connect(btn顺倒, &QToolButton::clicked, this, &PreDefinedSegmentEditor::btnDirectionClick);

  // The box follows the basis button, or the direction button in rank style; it is
  // narrower when the balance mode is shown.
  auto *row = new QHBoxLayout;
  row->addWidget(lb界定依据);
  row->addWidget(btn界定依据);
  row->addWidget(btn顺倒);
  row->addWidget(edLimit, 1);
  row->addSpacing(designPx(12));
  row->addWidget(lb均衡模式);
  row->addWidget(btn均衡模式);
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(designPx(16), designPx(16), designPx(16), designPx(12));
  layout->addLayout(row);
  layout->addSpacing(designPx(8));
  layout->addWidget(lbNote);
  layout->addStretch(1);
  layout->addLayout(buttonRow({BtnOk, BtnCancel}, false));
  // The dialog is not shown yet, so isVisible() would be false for every child. isVisibleTo tells
  // whether the button will appear with the dialog.
  setFixedSize(designPx(btn均衡模式->isVisibleTo(this) ? 400 : 330), designPx(140));

  // Comes last because it fills the number box and the note created above.
  LoadView();
}

void PreDefinedSegmentEditor::LoadView() {
  showBasis();
  showDirection();
  showPVStyle();
  LimitBox->showValue();
  showBrowseNote(u"特别提示:如需修改本项，请先取消“启用”。"_s);
}

void PreDefinedSegmentEditor::switchBasis(TPBStyle basis) {
  guardSlot(this, [&] {
    // Only a change of basis clears the limit.
    if (FMexpInfo.PBStyle == basis)
      return;
    FMexpInfo.PBStyle = basis;
    // A number on one basis means nothing on the other, so -1 drops it. This comes after the new
    // basis is set, and showValue then replaces the old text in the box.
    FMexpInfo.IntervalReset_WhenPreDefinedUpDown(-1);
    showBasis();
    showDirection();
    LimitBox->showValue();
  });
}

void PreDefinedSegmentEditor::btnDirectionClick() {
  guardSlot(this, [&] {
    // Stores a number still being typed, so that the limit read next is the current one.
    LimitBox->leave();
    // The limit moves to the side the new direction asks for.
    const double limit = FMexpInfo.LimitGet_WhenPreDefinedUpDown();
    // Swaps -1 and 1; a value other than -1 counts as forward and becomes -1.
    FMexpInfo.顺倒DR = FMexpInfo.顺倒DR == -1 ? 1 : -1;
    FMexpInfo.IntervalReset_WhenPreDefinedUpDown(limit);
    showDirection();
    LimitBox->showValue();
  });
}

void PreDefinedSegmentEditor::commitEdits() {
  LimitBox->leave();
}

void PreDefinedSegmentEditor::BtnOkClick() {
  guardSlot(this, [&] {
    // Enter can press OK while the box still has the focus, so the typed text is stored before the
    // check.
    commitEdits();
    // -1 means that the box was empty or held no valid number. The dialog then stays open.
    if (FMexpInfo.LimitGet_WhenPreDefinedUpDown() == -1) {
      prompter().inform(u"请确定界定依据值的填写！"_s, kCaption, PromptIcon::Error);
      return;
    }
    accept();
  });
}

// --- user-defined range ---

UserDefinedSegmentEditor::UserDefinedSegmentEditor(QWidget *owner, TFormState fs,
                                                   const TMexpInfo &info, int itemIndex)
    : SegmentEditorBase(owner, fs, info, itemIndex) {
  setObjectName(u"fmMexpUserDefined"_s);
  setWindowTitle(u"高低优差均衡范围---自定义"_s);

  // Builds one side and hands its widgets back through the reference parameters. The right side
  // mirrors the left, so that the bracket buttons sit at the outer ends as in a written interval.
  auto side = [this](bool left, QGroupBox *&gb, QToolButton *&btn, QLineEdit *&ed) {
    gb = new QGroupBox(this);
    gb->setObjectName(left ? u"gbL"_s : u"gbR"_s);
    gb->setCheckable(true);
    btn = menuButton(gb, left ? u"btnLIncluded"_s : u"btnRIncluded"_s);
    btn->setMinimumWidth(designPx(86));
    ed = new QLineEdit(gb);
    ed->setObjectName(left ? u"edL"_s : u"edR"_s);
    ed->setMinimumWidth(designPx(96));
    auto *row = new QHBoxLayout(gb);
    row->setContentsMargins(designPx(8), designPx(4), designPx(8), designPx(6));
    if (left) {
      row->addWidget(btn);
      row->addWidget(ed, 1);
    } else {
      row->addWidget(ed, 1);
      row->addWidget(btn);
    }
  };
  side(true, gbL, btnLIncluded, edL);
  side(false, gbR, btnRIncluded, edR);
  connect(btnLIncluded->menu()->addAction(u"包含边界【"_s), &QAction::triggered, this,
          &UserDefinedSegmentEditor::miLIncludedClick);
  connect(btnLIncluded->menu()->addAction(u"不含边界（"_s), &QAction::triggered, this,
          &UserDefinedSegmentEditor::miLExcludedClick);
  connect(btnRIncluded->menu()->addAction(u"】包含边界"_s), &QAction::triggered, this,
          &UserDefinedSegmentEditor::miRIncludedClick);
  connect(btnRIncluded->menu()->addAction(u"）不含边界"_s), &QAction::triggered, this,
          &UserDefinedSegmentEditor::miRExcludedClick);
  // clicked comes only from the user, not from setChecked. LoadView can therefore set the check
  // marks without running the handlers, which would clear the limits just loaded.
  connect(gbL, &QGroupBox::clicked, this, &UserDefinedSegmentEditor::gbLCheckBoxChanged);
  connect(gbR, &QGroupBox::clicked, this, &UserDefinedSegmentEditor::gbRCheckBoxChanged);

  // Both boxes report a stored limit here, since an automatic title is made from the interval.
  auto refresh = [this] { refreshNativeTitle(); };
  LBox = new SegmentNumberBox(edL, {[this] { return FMexpInfo.Interval.lLimit; },
                                    [this](double v) { FMexpInfo.Interval.lLimit = v; },
                                    [this] { return FMexpInfo.PBStyle == TPBStyle::pbs名次; },
                                    [this] { return FMexpInfo.lLimitTo顺倒第名(); }, refresh});
  RBox = new SegmentNumberBox(edR, {[this] { return FMexpInfo.Interval.rLimit; },
                                    [this](double v) { FMexpInfo.Interval.rLimit = v; },
                                    [this] { return FMexpInfo.PBStyle == TPBStyle::pbs名次; },
                                    [this] { return FMexpInfo.rLimitTo顺倒第名(); }, refresh});

  connect(mi分值, &QAction::triggered, this, &UserDefinedSegmentEditor::miMarksClick);
  connect(mi名次, &QAction::triggered, this, &UserDefinedSegmentEditor::miRanksClick);
  connect(btn顺倒, &QToolButton::clicked, this, &UserDefinedSegmentEditor::btnDirectionClick);

  edTitle = new QLineEdit(this);
  edTitle->setObjectName(u"edTitle"_s);
  ckTitleNative = new QCheckBox(u"自动命名"_s, this);
  ckTitleNative->setObjectName(u"ckTitleNative"_s);
  connect(ckTitleNative, &QCheckBox::clicked, this, &UserDefinedSegmentEditor::ckTitleNativeClick);
  // editingFinished comes on Enter and when the box loses the focus.
  connect(edTitle, &QLineEdit::editingFinished, this, &UserDefinedSegmentEditor::edTitleExit);
  lbNote = redNote(this, QString());

  auto *grid = new QGridLayout;
  grid->setHorizontalSpacing(designPx(8));
  grid->setVerticalSpacing(designPx(10));
  grid->addWidget(new QLabel(u"范围"_s, this), 0, 0);
  auto *bounds = new QHBoxLayout;
  bounds->setSpacing(designPx(8));
  bounds->addWidget(gbL, 1);
  bounds->addWidget(gbR, 1);
  grid->addLayout(bounds, 0, 1);
  grid->addWidget(lb界定依据, 1, 0);
  auto *basis = new QHBoxLayout;
  basis->setSpacing(designPx(8));
  basis->addWidget(btn界定依据);
  basis->addWidget(btn顺倒);
  basis->addStretch(1);
  basis->addWidget(lb均衡模式);
  basis->addWidget(btn均衡模式);
  grid->addLayout(basis, 1, 1);
  grid->addWidget(new QLabel(u"命名"_s, this), 2, 0);
  auto *title = new QHBoxLayout;
  title->setSpacing(designPx(8));
  title->addWidget(edTitle, 1);
  title->addWidget(ckTitleNative);
  grid->addLayout(title, 2, 1);
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(designPx(16), designPx(14), designPx(16), designPx(12));
  layout->addLayout(grid);
  layout->addWidget(lbNote);
  layout->addStretch(1);
  layout->addLayout(buttonRow({BtnOk, BtnCancel}, false));
  setFixedSize(designPx(540), designPx(230));

  LoadView();
}

void UserDefinedSegmentEditor::LoadView() {
  gbL->setChecked(FMexpInfo.Interval.lLimited);
  gbR->setChecked(FMexpInfo.Interval.rLimited);
  showSide(true);
  showSide(false);
  showBasis();
  showDirection();
  showPVStyle();
  // An empty SpecifiedTitle is the mark for automatic naming; there is no separate flag in the
  // item. The check box must be set before refreshNativeTitle, which looks at it.
  const bool native = FMexpInfo.SpecifiedTitle.isEmpty();
  ckTitleNative->setChecked(native);
  edTitle->setReadOnly(native);
  edTitle->setText(FMexpInfo.CalcTitle());
  refreshNativeTitle();
  showBrowseNote(u"特别提示:如需修改本均衡项，请先取消“启用”。"_s);
}

// Redraws one side from the interval. An unlimited side keeps only its check box and title, with
// the bracket button and number box hidden.
void UserDefinedSegmentEditor::showSide(bool left) {
  const TInterval &iv = FMexpInfo.Interval;
  const bool limited = left ? iv.lLimited : iv.rLimited;
  const bool included = left ? iv.lIncluded : iv.rIncluded;
  QGroupBox *gb = left ? gbL : gbR;
  QToolButton *btn = left ? btnLIncluded : btnRIncluded;
  if (left) {
    gb->setTitle(limited ? u"左边界限定"_s : u"左边界不限"_s);
    btn->setText(included ? u"包含边界【"_s : u"不含边界（"_s);
  } else {
    gb->setTitle(limited ? u"右边界限定"_s : u"右边界不限"_s);
    btn->setText(included ? u"】包含边界"_s : u"）不含边界"_s);
  }
  btn->setVisible(limited);
  (left ? edL : edR)->setVisible(limited);
  (left ? LBox : RBox)->showValue();
}

void UserDefinedSegmentEditor::refreshNativeTitle() {
  if (!ckTitleNative->isChecked())
    return;
  // While the interval is incomplete there is no automatic title to show, so the box is emptied.
  // SpecifiedTitle is not touched here.
  edTitle->setText(FMexpInfo.Interval.CheckCompleted() ? FMexpInfo.CalcNativeTitle() : QString());
}

void UserDefinedSegmentEditor::gbLCheckBoxChanged() {
  guardSlot(this, [&] {
    TInterval &iv = FMexpInfo.Interval;
    iv.lLimited = gbL->isChecked();
    // The limit is cleared whichever way the box is switched. A left side of 60, unchecked and
    // checked again, comes back as included but with an empty number.
    iv.lLimit = -1;
    iv.lIncluded = iv.lLimited;
    showSide(true);
    refreshNativeTitle();
  });
}

void UserDefinedSegmentEditor::gbRCheckBoxChanged() {
  guardSlot(this, [&] {
    TInterval &iv = FMexpInfo.Interval;
    iv.rLimited = gbR->isChecked();
    // The right side follows the same rule as the left: no number, and included exactly when
    // limited.
    iv.rLimit = -1;
    iv.rIncluded = iv.rLimited;
    showSide(false);
    refreshNativeTitle();
  });
}

void UserDefinedSegmentEditor::setIncluded(bool left, bool included) {
  guardSlot(this, [&] {
    (left ? FMexpInfo.Interval.lIncluded : FMexpInfo.Interval.rIncluded) = included;
    // Only the bracket changes; the limit itself stays and is redrawn from the interval.
    showSide(left);
    refreshNativeTitle();
  });
}

void UserDefinedSegmentEditor::setBasis(TPBStyle basis) {
  // Choosing a basis, the same one too, clears both limits.
  FMexpInfo.PBStyle = basis;
  FMexpInfo.Interval.lLimit = -1;
  FMexpInfo.Interval.rLimit = -1;
  showBasis();
  showDirection();
  // The boxes still hold texts of the old basis, so they are redrawn from the cleared limits
  // without calling leave(), which would store those texts again.
  LBox->showValue();
  RBox->showValue();
  refreshNativeTitle();
}

void UserDefinedSegmentEditor::miMarksClick() {
  guardSlot(this, [&] { setBasis(TPBStyle::pbs分值); });
}

void UserDefinedSegmentEditor::miRanksClick() {
  guardSlot(this, [&] { setBasis(TPBStyle::pbs名次); });
}

void UserDefinedSegmentEditor::btnDirectionClick() {
  guardSlot(this, [&] {
    // leave() compares each box with its rank text, so both are settled while the old direction
    // still holds.
    LBox->leave();
    RBox->leave();
    // Only the direction flips; each number stays on its side, whereas the predefined editor
    // resets its interval with the limit.
    FMexpInfo.顺倒DR = FMexpInfo.顺倒DR == -1 ? 1 : -1;
    showDirection();
    LBox->showValue();
    RBox->showValue();
    refreshNativeTitle();
  });
}

void UserDefinedSegmentEditor::ckTitleNativeClick() {
  guardSlot(this, [&] {
    if (ckTitleNative->isChecked()) {
      // Clearing the stored title is what turns automatic naming on.
      FMexpInfo.SpecifiedTitle.clear();
      edTitle->setReadOnly(true);
      refreshNativeTitle();
    } else {
      // The automatic title on show becomes the starting text of the user's own title.
      FMexpInfo.SpecifiedTitle = edTitle->text();
      edTitle->setReadOnly(false);
    }
  });
}

void UserDefinedSegmentEditor::edTitleExit() {
  guardSlot(this, [&] {
    if (ckTitleNative->isChecked())
      return;
    if (edTitle->text().isEmpty())
      edTitle->setText(u"未命名"_s);
    FMexpInfo.SpecifiedTitle = edTitle->text();
  });
}

// The limits go first, since storing them may renew an automatic title; edTitleExit then stores a
// manual one and leaves an automatic one alone.
void UserDefinedSegmentEditor::commitEdits() {
  LBox->leave();
  RBox->leave();
  edTitleExit();
}

void UserDefinedSegmentEditor::BtnOkClick() {
  guardSlot(this, [&] {
    commitEdits();
    const TInterval &iv = FMexpInfo.Interval;
    // The checks build on each other: some side is limited, each limited side has its value, and
    // only then are the two values compared. The first failure shows its message and leaves the
    // dialog open with the entries kept.
    if (!iv.Check至少一侧要求限定()) {
      prompter().inform(u"左右边界至少一侧要限定！"_s, kCaption, PromptIcon::Error);
      return;
    }
    if (!iv.Check限定边界值已设定()) {
      prompter().inform(u"请完成限定边界值的填写！"_s, kCaption, PromptIcon::Error);
      return;
    }
    if (!iv.Check两侧边界值大小关系()) {
      prompter().inform(u"左侧边界值不得大于右侧边界值！"_s, kCaption, PromptIcon::Error);
      return;
    }
    // An automatic title is stored as empty and passes this check, as an empty text has no
    // character to refuse.
    if (!IsAcceptableMexpTitle(FMexpInfo.SpecifiedTitle)) {
      prompter().inform(u"请正确填写命名!"_s, kCaption, PromptIcon::Information);
      return;
    }
    accept();
  });
}

// --- titles and open routines ---

bool IsAcceptableMexpTitle(const QString &title) {
  // Besides these signs only digits, the letters A to Z in both cases and characters from U+4E00
  // to U+9FA5 are accepted. "A班<=30" passes, while "A 班" fails on its space. Full-width brackets
  // fail too.
  static const QString kSigns = u"()-.<=>[]\u2264\u2265"_s;
  for (const QChar c : title) {
    const char16_t u = c.unicode();
    const bool ok = (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') ||
                    (u >= u'a' && u <= u'z') || (u >= 0x4E00 && u <= 0x9FA5) || kSigns.contains(c);
    if (!ok)
      return false;
  }
  return true;
}

namespace {

TMubjectMexpr &listOfSubject() {
  TMubject *m = MEXPsMubject();
  // Raising the error here lets the callers use the list without testing for a subject.
  if (!m)
    kwRaise(u"MEXPsMubject"_s);
  return *m->Mexpr;
}

template <class Editor> bool editItem(QWidget *Owner, PMexpInfo item) {
  TMubjectMexpr &mx = listOfSubject();
  // The editor copies the item, so nothing in the list changes while the dialog is open. The
  // pointer is used again after OK and must stay valid until then.
  Editor editor(Owner, TFormState::fsEditing, *item, mx.IndexOfFacade(item));
  if (execModal(editor) != QDialog::Accepted)
    return false;
  mx.ModifyFacadeItem(item, editor.MexpInfo());
  return true;
}

template <class Editor> void browseItem(QWidget *Owner, PMexpInfo item) {
  TMubjectMexpr &mx = listOfSubject();
  // The result is ignored, so nothing changed in the dialog reaches the list.
  Editor editor(Owner, TFormState::fsBrowsing, *item, mx.IndexOfFacade(item));
  execModal(editor);
}

} // namespace

PMexpInfo NewMexpUserDefined(QWidget *Owner) {
  TMubjectMexpr &mx = listOfSubject();
  // A new item has no place in the list yet, hence the index -1. It enters the list only after OK;
  // on cancel the caller gets nullptr.
  TfmMexpUserDefined editor(Owner, TFormState::fsNewing, mx.CreateMexpInfo_UserDefinedInit(), -1);
  if (execModal(editor) != QDialog::Accepted)
    return nullptr;
  return mx.AddFacadeItem(editor.MexpInfo(), false, -1);
}

// The caller must choose the function that fits the kind of item, as nothing here tests it. True
// means that the list was changed.
bool EditMexpUserDefined(QWidget *Owner, PMexpInfo item) {
  return editItem<TfmMexpUserDefined>(Owner, item);
}

bool EditMexpPreDefined(QWidget *Owner, PMexpInfo item) {
  return editItem<TfmMexpPreDefined>(Owner, item);
}

void BrowseMexpUserDefined(QWidget *Owner, PMexpInfo item) {
  browseItem<TfmMexpUserDefined>(Owner, item);
}

// Opens the same editor as EditMexpPreDefined, but in the browsing state, where OK is disabled.
void BrowseMexpPreDefined(QWidget *Owner, PMexpInfo item) {
  browseItem<TfmMexpPreDefined>(Owner, item);
}
