/*
 * Builds a fixed-size memo dialog in two modes, one for editing lines and one for reading a text,
 * and runs it modally. ShowTextWrite joins the caller's lines into the memo and, on OK, splits the
 * memo back into the caller's list; ShowTextBrowse hands nothing back. Both hold the dialog in a
 * QPointer, since its owner may destroy it while the modal loop runs, and delete it afterwards.
 */
#include "ui/widgets/textform.h"

#include "ui/widgets/looks.h"
#include "ui/widgets/modal.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

TTextForm::TTextForm(QWidget *AOwner, bool withCloseBox)
    : QDialog(AOwner, withCloseBox
                          ? Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                          : Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName(QStringLiteral("TextForm"));
  Memo1 = new QPlainTextEdit(this);
  Memo1->setObjectName(QStringLiteral("Memo1"));
  btn_ok = new QPushButton(QStringLiteral("确定"), this);
  btn_ok->setObjectName(QStringLiteral("btn_ok"));
  btn_ok->setDefault(false);
  btn_ok->setAutoDefault(false);
  btn_Cancel = new QPushButton(QStringLiteral("取消"), this);
  btn_Cancel->setObjectName(QStringLiteral("btn_Cancel"));
  btn_Cancel->setAutoDefault(false);
  connect(btn_ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(btn_Cancel, &QPushButton::clicked, this, &QDialog::reject);

  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btn_ok);
  buttons->addWidget(btn_Cancel);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(Memo1, 1);
  layout->addLayout(buttons);
  setFixedSize(designPx(441), designPx(232));
}

TTextForm *TTextForm::CreateWrite(QWidget *AOwner, const QString &ACaption,
                                  const QStringList &AList) {
  auto *f = new TTextForm(AOwner, false);
  f->setWindowTitle(ACaption);
  f->Memo1->setPlainText(AList.join(u'\n'));
  return f;
}

TTextForm *TTextForm::CreateBrowse(QWidget *AOwner, const QString &ACaption, const QString &AText,
                                   int fontSize) {
  auto *f = new TTextForm(AOwner, true);
  f->setWindowTitle(ACaption);
  f->Memo1->setPlainText(AText);
  f->Memo1->setReadOnly(true);
  QFont font = f->Memo1->font();
  // Zero or a negative size keeps the memo's own font, as setPointSize needs a value above 0.
  if (fontSize > 0)
    font.setPointSize(fontSize);
  f->Memo1->setFont(font);
  f->btn_ok->hide();
  f->btn_Cancel->hide();
  return f;
}

QStringList TTextForm::lines() const {
  const QString text = Memo1->toPlainText();
  // Splitting an empty text would give one empty line, so a cleared memo is turned into an empty
  // list here; "a\nb" gives two lines.
  return text.isEmpty() ? QStringList() : text.split(u'\n');
}

void TTextForm::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  if (!Memo1->isReadOnly())
    Memo1->setFocus();
}

bool ShowTextWrite(QWidget *AOwner, const QString &ACaption, QStringList &AList) {
  QPointer<TTextForm> f = TTextForm::CreateWrite(AOwner, ACaption, AList);
  // f is tested after the modal loop, not before: it is null by then if the dialog was destroyed
  // meanwhile, and lines() must not be called on it. Deleting the null pointer below does nothing.
  const bool ok = execModal(*f) == QDialog::Accepted && f;
  if (ok)
    AList = f->lines();
  delete f.data();
  return ok;
}

void ShowTextBrowse(QWidget *AOwner, const QString &ACaption, const QString &AText, int fontSize) {
  QPointer<TTextForm> f = TTextForm::CreateBrowse(AOwner, ACaption, AText, fontSize);
  execModal(*f);
  delete f.data();
}
