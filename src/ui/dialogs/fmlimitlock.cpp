/*
 * Asks for a draw limit and, when the limit leaves trial runs, for how presets count during them.
 * Choosing a limit drives the second box: it is enabled, disabled and refilled from the remembered
 * choice. OK checks both answers before accepting, and the open routine reads them from the dialog
 * only after that.
 */
#include "ui/dialogs/fmlimitlock.h"

#include "foundation/prompter.h"
#include "ui/dialogs/dialogparts.h"
#include "ui/widgets/looks.h"
#include "ui/widgets/modal.h"
#include "ui/widgets/slotguard.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {
// Used as the placeholder, not as an entry, so it shows only while no entry is selected.
const QString kNotInvolved = u"不涉及"_s;
}

DrawLimitDialog::DrawLimitDialog(QWidget *owner, T生师班 sb)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                         Qt::WindowCloseButtonHint),
      Fsb(sb) {
  setObjectName(u"fm限次锁定2025"_s);
  setWindowTitle(u"限次锁定"_s);

  edlltimes = new QComboBox(this);
  edlltimes->setObjectName(u"edlltimes"_s);
  // Entry n sits at index n - 1, which GetllTimes2 relies on. For n = 3 the text reads
  // "限3次(试抽2次,第3次生效锁定)".
  for (int n = 1; n <= 10; ++n)
    edlltimes->addItem(n == 1 ? u"限1次(无试抽,首次即生效锁定)"_s
                              : u"限%1次(试抽%2次,第%1次生效锁定)"_s.arg(n).arg(n - 1));
  // Nothing is preselected, so that btnOKClick can insist on a deliberate choice.
  edlltimes->setCurrentIndex(-1);
  ed试抽真假 = new QComboBox(this);
  ed试抽真假->setObjectName(u"ed试抽真假"_s);
  ed试抽真假->addItems({u"试抽时预设无效"_s, u"试抽时预设有效"_s});
  ed试抽真假->setCurrentIndex(-1);
  // activated comes only from the user's choice, not from setCurrentIndex in code.
  connect(edlltimes, &QComboBox::activated, this, &DrawLimitDialog::edlltimesSelect);
  // This signal also comes from changes made in code, so a disabled box must not overwrite the
  // remembered choice.
  connect(ed试抽真假, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (ed试抽真假->isEnabled())
      FTrialChoice = index;
  });

  btnOK = new QPushButton(u"确定"_s, this);
  btnOK->setObjectName(u"btnOK"_s);
  btnOK->setDefault(true);
  btnCancel = new QPushButton(u"取消"_s, this);
  btnCancel->setObjectName(u"btnCancel"_s);
  btnCancel->setAutoDefault(false);
  connect(btnOK, &QPushButton::clicked, this, &DrawLimitDialog::btnOKClick);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

  auto *grid = new QGridLayout;
  grid->setHorizontalSpacing(designPx(10));
  grid->setVerticalSpacing(designPx(10));
  grid->addWidget(new QLabel(u"限抽几次锁定"_s, this), 0, 0);
  grid->addWidget(edlltimes, 0, 1);
  grid->addWidget(new QLabel(u"试抽预设处理"_s, this), 1, 0);
  grid->addWidget(ed试抽真假, 1, 1);
  grid->setColumnStretch(1, 1);
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(designPx(18), designPx(16), designPx(18), designPx(12));
  layout->addLayout(grid);
  layout->addStretch(1);
  layout->addLayout(buttonRow({btnOK, btnCancel}, false));
  setFixedSize(designPx(373), designPx(147));
}

int DrawLimitDialog::GetllTimes2() const {
  // With nothing chosen the index is -1 and the result 0.
  return edlltimes->currentIndex() + 1;
}

TN0P DrawLimitDialog::Get试抽真假2() const {
  if (!ed试抽真假->isEnabled())
    return 0;
  // An enabled box with nothing chosen also gives -1, so btnOKClick tests the index and not this
  // value.
  return ed试抽真假->currentIndex() == 1 ? 1 : -1;
}

QString DrawLimitDialog::试抽真假Text() const {
  return ed试抽真假->currentIndex() >= 0 ? ed试抽真假->currentText()
                                         : ed试抽真假->placeholderText();
}

void DrawLimitDialog::edlltimesSelect() {
  guardSlot(this, [&] {
    const bool trials = GetllTimes2() > 1;
    // Disabled, the box shows "不涉及"; enabled again, the choice made before comes back.
    // (Taking the placeholder away picks the first entry; the choice is set afterwards.)
    const QSignalBlocker quiet(ed试抽真假);
    ed试抽真假->setPlaceholderText(trials ? QString() : kNotInvolved);
    // Without the blocker, going to limit 1 would send index -1 while the box is still enabled and
    // erase FTrialChoice. With it, choosing limit 3, then "试抽时预设有效", then limit 1, then limit 5
    // brings index 1 back.
    ed试抽真假->setCurrentIndex(trials ? FTrialChoice : -1);
    ed试抽真假->setEnabled(trials);
  });
}

void DrawLimitDialog::btnOKClick() {
  guardSlot(this, [&] {
    if (edlltimes->currentIndex() < 0) {
      prompter().inform(u"请选择限抽次数！"_s);
      return;
    }
    // Limit 1 has no trial runs, so the second box needs no answer there.
    if (GetllTimes2() > 1 && ed试抽真假->currentIndex() < 0) {
      prompter().inform(u"请选择试抽时预设如何处理！"_s);
      return;
    }
    accept();
  });
}

bool Open限次锁定Dialog(QWidget *Owner, T生师班 sb, int &llTimes, TN0P &试抽真假) {
  Tfm限次锁定2025 dlg(Owner, sb);
  if (execModal(dlg) != QDialog::Accepted)
    return false;
  llTimes = dlg.GetllTimes2();
  试抽真假 = dlg.Get试抽真假2();
  return true;
}
