/*
 * Shows a list of strings in a titled group, either for browsing or with an OK that takes the
 * selected entry. CreateBrowse() fills the list and hides both buttons, and ShowStringsBrowse()
 * runs that form and frees it. When OK is clicked, the entry's text is stored in ResultStr before
 * the dialog closes.
 */
#include "ui/widgets/stringsform.h"

#include "ui/widgets/looks.h"
#include "ui/widgets/modal.h"
#include "ui/widgets/slotguard.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

TStringsForm::TStringsForm(QWidget *AOwner)
    : QDialog(AOwner, Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                          Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("StringsForm"));
  Topic = new QGroupBox(this);
  Topic->setObjectName(QStringLiteral("Topic"));
  ListBox1 = new QListWidget(Topic);
  ListBox1->setObjectName(QStringLiteral("ListBox1"));
  auto *inGroup = new QVBoxLayout(Topic);
  inGroup->addWidget(ListBox1);

  btn_Cancel = new QPushButton(QStringLiteral("取消"), this);
  btn_Cancel->setObjectName(QStringLiteral("btn_Cancel"));
  btn_ok = new QPushButton(QStringLiteral("确定"), this);
  btn_ok->setObjectName(QStringLiteral("btn_ok"));
  btn_ok->setDefault(true);
  connect(btn_Cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(btn_ok, &QPushButton::clicked, this, &TStringsForm::onOkClicked);

  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btn_Cancel);
  buttons->addWidget(btn_ok);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(Topic, 1);
  layout->addLayout(buttons);
  resize(designPx(401), designPx(242));
}

TStringsForm *TStringsForm::CreateBrowse(QWidget *AOwner, const QString &ATopic,
                                         const QStringList &AList) {
  auto *f = new TStringsForm(AOwner);
  f->Topic->setTitle(ATopic);
  f->ListBox1->addItems(AList);
  // Without buttons, the form is left through the title bar's close button or Escape.
  f->btn_ok->hide();
  f->btn_Cancel->hide();
  return f;
}

void TStringsForm::onOkClicked() {
  guardSlot(this, [this] {
    QListWidgetItem *item = ListBox1->currentItem();
    // An item can be current without being selected, so both are checked; with no selection the
    // dialog stays open.
    if (!item || !item->isSelected())
      return;
    // Stored before accept(), which ends the dialog, so the choice is there once the modal run
    // returns.
    ResultStr = item->text();
    accept();
  });
}

void TStringsForm::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  ListBox1->setFocus();
  // Judged each time the form is shown, so the list should be filled first; an empty list leaves
  // nothing for OK to take.
  btn_ok->setEnabled(ListBox1->count() > 0);
}

void ShowStringsBrowse(QWidget *AOwner, const QString &ATopic, const QStringList &AList) {
  // Guards against the owner destroying its child dialog during the modal run; deleting the
  // emptied pointer then does nothing.
  QPointer<TStringsForm> f = TStringsForm::CreateBrowse(AOwner, ATopic, AList);
  execModal(*f);
  delete f.data();
}
