/*
 * Shows a notice in a modal box with one OK button. ShowMessageForm creates the box, runs it
 * through execModal and deletes it. The constructor measures the wrapped text and fixes the
 * window's size from it, so text set on the label later does not resize the box.
 */
#include "ui/widgets/fmmessage.h"

#include "ui/widgets/looks.h"
#include "ui/widgets/modal.h"
#include "ui/widgets/shadowlabel.h"
#include "ui/widgets/windowplacement.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

TFMMessage::TFMMessage(QWidget *Owner, const QString &Caption, const QString &Text)
    : QDialog(Owner, Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("FMMessage"));
  setWindowTitle(Caption);
  lbText = new ShadowLabel(Text, this);
  lbText->setObjectName(QStringLiteral("lbText"));
  lbText->setWordWrap(true);
  lbText->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  lbText->setFont(partFont(QStringLiteral("宋体"), 16, true));
  lbText->setTextColor(QColor(210, 0, 0));
  lbText->setShadowColor(QColor(0, 0, 0, 45));
  BtnOK = new QPushButton(QStringLiteral("OK"), this);
  BtnOK->setObjectName(QStringLiteral("BtnOK"));
  BtnOK->setDefault(true);
  connect(BtnOK, &QPushButton::clicked, this, &QDialog::accept);

  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(BtnOK);
  buttons->addStretch();
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(designPx(18), designPx(14), designPx(18), designPx(12));
  layout->addWidget(lbText, 1);
  layout->addLayout(buttons);

  // Designed 464 x 149; a longer notice makes the box taller (never wider), up to the
  // screen's height, so that every line of it shows.
  const int width = designPx(464);
  const QMargins m = layout->contentsMargins();
  // The height depends on the font and word wrap set above, so both must come first. At 96 DPI the
  // text is measured 464 - 18 - 18 = 428 pixels wide.
  const int textHeight = lbText->heightForWidth(width - m.left() - m.right());
  const int needed =
      textHeight + m.top() + m.bottom() + layout->spacing() + BtnOK->sizeHint().height();
  int height = std::max(designPx(149), needed);
  // With 1040 pixels available at 96 DPI, the box stops at 980.
  if (const QScreen *screen = QGuiApplication::primaryScreen())
    height = std::min(height, screen->availableGeometry().height() - designPx(60));
  setFixedSize(width, height);
}

void TFMMessage::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  centreOn(*this, nullptr);
}

void ShowMessageForm(QWidget *Owner, const QString &Text, const QString &Caption) {
  // If the owner is destroyed during the modal loop it takes the box with it; the QPointer is then
  // null and the delete does nothing.
  QPointer<TFMMessage> f = new TFMMessage(Owner, Caption, Text);
  execModal(*f);
  delete f.data();
}
