/*
 * Builds a small input dialog and runs it for one answer. CreateWrite() fills in a new dialog, and
 * InputString() runs it through execModal, copies the text out on acceptance and deletes it. Each
 * text change passes through onEditChanged(), which decides whether OK may be pressed.
 */
#include "ui/widgets/stringform.h"

#include "ui/widgets/looks.h"
#include "ui/widgets/modal.h"
#include "ui/widgets/slotguard.h"
#include "ui/widgets/windowplacement.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

TStringForm::TStringForm(QWidget *AOwner)
    : QDialog(AOwner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName(QStringLiteral("StringForm"));
  // The edit on a white panel, the buttons on a panel below.
  auto *panel = new QFrame(this);
  panel->setObjectName(QStringLiteral("Panel1"));
  panel->setStyleSheet(QStringLiteral("#Panel1 { background: #ffffff; }"));
  Edit1 = new QLineEdit(panel);
  Edit1->setObjectName(QStringLiteral("Edit1"));
  auto *inPanel = new QVBoxLayout(panel);
  inPanel->setContentsMargins(designPx(16), designPx(14), designPx(16), designPx(14));
  inPanel->addWidget(Edit1);

  btn_ok = new QPushButton(QStringLiteral("确定"), this);
  btn_ok->setObjectName(QStringLiteral("btn_ok"));
  // Enter in the edit presses OK; while OK is disabled, Enter does not accept the dialog.
  btn_ok->setDefault(true);
  btn_Cancel = new QPushButton(QStringLiteral("取消"), this);
  btn_Cancel->setObjectName(QStringLiteral("btn_Cancel"));
  connect(btn_ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(btn_Cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(Edit1, &QLineEdit::textChanged, this, &TStringForm::onEditChanged);

  auto *buttons = new QHBoxLayout;
  buttons->setContentsMargins(designPx(12), designPx(8), designPx(12), designPx(10));
  // Its own spacing: the window's layout has none, and the two buttons would touch.
  buttons->setSpacing(designPx(6));
  buttons->addStretch();
  buttons->addWidget(btn_ok);
  buttons->addWidget(btn_Cancel);
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(panel, 1);
  layout->addLayout(buttons);
  setFixedSize(designPx(377), designPx(112));
}

TStringForm *TStringForm::CreateWrite(QWidget *AOwner, const QString &ACaption,
                                      const QString &AString, QChar APasswordChar,
                                      bool AllowEmpty) {
  auto *f = new TStringForm(AOwner);
  f->setWindowTitle(ACaption);
  // Set before the text, because setText() may trigger onEditChanged(), which reads it.
  f->FAllowEmpty = AllowEmpty;
  f->Edit1->setText(AString);
  if (!APasswordChar.isNull())
    f->Edit1->setEchoMode(QLineEdit::Password);
  // Called directly because setting an empty text on the empty edit emits no change signal, and OK
  // would stay enabled when empty input is not allowed.
  f->onEditChanged();
  return f;
}

void TStringForm::onEditChanged() {
  guardSlot(this, [this] {
    // When empty text is allowed the button is not touched and keeps its enabled state.
    if (!FAllowEmpty)
      btn_ok->setEnabled(!Edit1->text().isEmpty());
  });
}

void TStringForm::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  centreOn(*this, nullptr);
  if (Edit1->isEnabled())
    Edit1->setFocus();
}

bool InputString(QWidget *AOwner, const QString &ACaption, QString &AString, QChar APasswordChar,
                 bool AllowEmpty) {
  // The dialog is a child of AOwner and could be destroyed with it while the modal loop runs; the
  // QPointer then becomes null.
  QPointer<TStringForm> f =
      TStringForm::CreateWrite(AOwner, ACaption, AString, APasswordChar, AllowEmpty);
  // The pointer is tested after the dialog has run, so an accepted result from a destroyed dialog
  // counts as a cancel.
  const bool ok = execModal(*f) == QDialog::Accepted && f;
  // The text must be read before the delete, since it lives in the dialog's edit.
  if (ok)
    AString = f->Edit1->text();
  delete f.data();
  return ok;
}
