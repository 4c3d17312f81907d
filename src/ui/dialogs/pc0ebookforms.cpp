/*
 * Lets the user tune weights kept in the current task, one TSettingItem per row. No weight is
 * cached: buttons, typing and display go through GetEhance and SetEhance, which look up the task's
 * book each time. FEditing tells which of two texts the box holds, the bare number while typing or
 * the labelled strength otherwise, and only the bare number is parsed back. Focus and key events
 * reach the row through an event filter, and closing the dialog finishes a row still in editing.
 */
#include "ui/dialogs/pc0ebookforms.h"

#include "foundation/textrules.h"
#include "model/inst.h"
#include "ui/dialogs/dialogparts.h"
#include "ui/widgets/looks.h"
#include "ui/widgets/modal.h"
#include "ui/widgets/slotguard.h"

#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

// --- one row ---

TSettingItem::TSettingItem(TPC0EKind kind, QLineEdit *edit, QPushButton *lower, QPushButton *raise,
                           QPushButton *reset, QObject *parent)
    : QObject(parent), pc0ek(kind), Edit(edit), 提升按钮(raise), 降低按钮(lower), 重置按钮(reset) {
  edit->installEventFilter(this);
  connect(lower, &QPushButton::clicked, this, &TSettingItem::lowerClick);
  connect(raise, &QPushButton::clicked, this, &TSettingItem::raiseClick);
  connect(reset, &QPushButton::clicked, this, &TSettingItem::resetClick);
  RefreshEditText非编辑态();
}

// Kinds without a stored weight here read 0, and so does a value outside the enumeration.
// CurrentInst() is dereferenced unchecked, so a current task must exist for as long as a row is
// used.
double TSettingItem::GetEhance() const {
  const TPC0EBook &book = CurrentInst()->PC0EBook;
  switch (pc0ek) {
  case TPC0EKind::pc0ekMaverage:
    return book.Maverage;
  case TPC0EKind::pc0ekMexpAutoH:
    return book.MextremeHLSides[TMextremeKind::meH];
  case TPC0EKind::pc0ekMexpAutoL:
    return book.MextremeHLSides[TMextremeKind::meL];
  case TPC0EKind::pc0ekMexpPreDefined:
    return 0;
  case TPC0EKind::pc0ekMexpUserDefined:
    return book.MexpUserDefined;
  case TPC0EKind::pc0ekDivisitem:
    return book.Divisitem;
  case TPC0EKind::pc0ekSan:
    return book.San;
  }
  return 0;
}

// No range check is made here; callers keep the weight at 0 or more. Typed text is checked in
// DoOnEditExit, and halving or doubling cannot turn such a weight negative.
void TSettingItem::SetEhance(double value) {
  TPC0EBook &book = CurrentInst()->PC0EBook;
  switch (pc0ek) {
  case TPC0EKind::pc0ekMaverage:
    book.Maverage = value;
    break;
  case TPC0EKind::pc0ekMexpAutoH:
    book.MextremeHLSides[TMextremeKind::meH] = value;
    break;
  case TPC0EKind::pc0ekMexpAutoL:
    book.MextremeHLSides[TMextremeKind::meL] = value;
    break;
  case TPC0EKind::pc0ekMexpPreDefined:
    break;
  case TPC0EKind::pc0ekMexpUserDefined:
    book.MexpUserDefined = value;
    break;
  case TPC0EKind::pc0ekDivisitem:
    book.Divisitem = value;
    break;
  case TPC0EKind::pc0ekSan:
    book.San = value;
    break;
  }
}

void TSettingItem::RefreshEditText非编辑态() {
  FEditing = false;
  const double w = GetEhance();
  // Exact comparison works for the buttons because halving and doubling are exact in binary: 1
  // goes to 0.5, 0.25, 0.125 and three raises give exactly 1 again. A typed 0 stays 0 under both
  // buttons; only reset or a new number leaves it.
  Edit->setText(w == 1.0 ? u"标准强度"_s : u"标准强度×"_s + formatNumber(w));
}

void TSettingItem::DoOnEditEnter() {
  guardSlot(this, [&] {
    FEditing = true;
    Edit->setText(formatNumber(GetEhance()));
    Edit->selectAll();
  });
}

// FEditing makes this run once per edit. After Return has taken the number the box holds the
// labelled text, and the later focus loss must not try to parse that.
void TSettingItem::DoOnEditExit() {
  guardSlot(this, [&] {
    if (!FEditing)
      return;
    // Only a finite number of 0 or more is a weight; anything else leaves the weight.
    double v = 0;
    if (tryParseNumber(trimBlanks(Edit->text()), v) && v >= 0)
      SetEhance(v);
    RefreshEditText非编辑态();
  });
}

void TSettingItem::DoOn降低按钮Click() {
  guardSlot(this, [&] {
    SetEhance(GetEhance() / 2);
    RefreshEditText非编辑态();
  });
}

void TSettingItem::DoOn提升按钮Click() {
  guardSlot(this, [&] {
    SetEhance(GetEhance() * 2);
    RefreshEditText非编辑态();
  });
}

void TSettingItem::DoOn重置按钮Click() {
  guardSlot(this, [&] {
    SetEhance(1.0);
    RefreshEditText非编辑态();
  });
}

// The filter sees events before the box does. Apart from Return and Enter they are passed on, so
// the box still handles focus and typing itself.
bool TSettingItem::eventFilter(QObject *watched, QEvent *event) {
  if (watched == Edit) {
    if (event->type() == QEvent::FocusIn) {
      DoOnEditEnter();
    } else if (event->type() == QEvent::FocusOut) {
      DoOnEditExit();
    } else if (event->type() == QEvent::KeyPress) {
      const auto *key = static_cast<QKeyEvent *>(event);
      // Return takes the typed weight and shows it; the dialog stays open.
      if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        DoOnEditExit();
        Edit->selectAll();
        // Swallowing the key keeps it from the dialog, whose default button would close it.
        return true;
      }
      // Typing again after that starts from the bare weight.
      if (!FEditing && !key->text().isEmpty() && key->text().at(0).isPrint())
        DoOnEditEnter();
    }
  }
  return QObject::eventFilter(watched, event);
}

// --- the dialog ---

WeightsDialog::WeightsDialog(QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
  setObjectName(u"FMPC0EBook"_s);
  setWindowTitle(u"优化调节"_s);

  lbHint = greenNotice(
      u"通常情况下，系统会自动调节各项指标。\n某些特定情况要求下（如分类人数均衡项目较多、"
      u"高低分均衡要求苛刻等），若对某些性能指标不够满意，则用户可以酌情调节相应指"
      u"标强度，以进一步优化整体分班效果。"_s,
      this);
  lbHint->setObjectName(u"lbHint"_s);

  gb = new QGroupBox(u"各项目指标强度优化调节"_s, this);
  gb->setObjectName(u"gb"_s);
  auto *grid = new QGridLayout(gb);
  grid->setContentsMargins(designPx(8), designPx(14), designPx(8), designPx(12));
  grid->setHorizontalSpacing(designPx(4));
  grid->setVerticalSpacing(designPx(12));
  int row = 0;
  // Builds one grid row and moves the row counter on, so the order of the calls below is the order
  // on screen. The widgets belong to gb, the TSettingItem to the dialog.
  auto bind = [&](const QString &label, TPC0EKind kind) {
    auto button = [this](const QString &text) {
      auto *b = new QPushButton(text, gb);
      // An auto-default button would take over the default role from btnClose when it gets the
      // focus.
      b->setAutoDefault(false);
      b->setMinimumWidth(b->fontMetrics().horizontalAdvance(text) + designPx(16));
      return b;
    };
    QPushButton *lower = button(u"<降低"_s);
    auto *edit = new QLineEdit(gb);
    edit->setAlignment(Qt::AlignCenter);
    // Wide enough for the label after three halvings from 1, which gives 0.125.
    edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(u"标准强度×0.125"_s) +
                          designPx(12));
    QPushButton *raise = button(u"提升>"_s);
    QPushButton *reset = button(u"重置"_s);
    grid->addWidget(new QLabel(label, gb), row, 0);
    grid->addWidget(lower, row, 1);
    grid->addWidget(edit, row, 2);
    grid->addWidget(raise, row, 3);
    grid->addWidget(reset, row, 4);
    ++row;
    return new TSettingItem(kind, edit, lower, raise, reset, this);
  };
  Maverage = bind(u"平均分均衡"_s, TPC0EKind::pc0ekMaverage);
  MextremeHLSides[TMextremeKind::meH] = bind(u"高分方向均衡"_s, TPC0EKind::pc0ekMexpAutoH);
  MextremeHLSides[TMextremeKind::meL] = bind(u"低分方向均衡"_s, TPC0EKind::pc0ekMexpAutoL);
  Divisitem = bind(u"分类人数均衡"_s, TPC0EKind::pc0ekDivisitem);
  San = bind(u"互斥分散"_s, TPC0EKind::pc0ekSan);
  grid->setColumnStretch(2, 1);

  btnClose = new QPushButton(u"关闭"_s, this);
  btnClose->setObjectName(u"btnClose"_s);
  btnClose->setDefault(true);
  connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(designPx(14), designPx(12), designPx(14), designPx(12));
  layout->addWidget(lbHint);
  layout->addSpacing(designPx(6));
  layout->addWidget(gb, 1);
  layout->addLayout(buttonRow({btnClose}, true));
  // The 28 covers the layout's left and right margins of 14 each, so a group box wider than 342
  // design units widens the dialog instead of being cut off.
  setFixedSize(std::max(designPx(370), gb->sizeHint().width() + designPx(28)), designPx(389));

  // Once the student division is locked nothing can be changed.
  gb->setEnabled(!CurrentInst()->生Execinfo.Locked());
}

// Same order as the rows on screen. A new row must be added here too, or done() will not take its
// unfinished text.
QList<TSettingItem *> WeightsDialog::Items() const {
  return {Maverage, MextremeHLSides[TMextremeKind::meH], MextremeHLSides[TMextremeKind::meL],
          Divisitem, San};
}

// QDialog routes accept, reject and the close box through here, so Escape also keeps a typed
// number; it does not cancel it. The text is taken before the base class hides the dialog and ends
// the modal loop.
void WeightsDialog::done(int r) {
  for (TSettingItem *item : Items())
    if (item->Editing())
      item->DoOnEditExit();
  QDialog::done(r);
}

void OpenPC0EBookDialog(QWidget *Owner) {
  TFMPC0EBook dlg(Owner);
  execModal(dlg);
}
