/*
 * Builds the shared pieces of the small dialogs from Qt widgets. A dialog gets its band from
 * addHeadingBand, then passes it with its own body layout to setBandedLayout. Qt parents own the
 * widgets, so nothing is freed by hand.
 */
#include "app/accountdialogparts.h"

#include "ui/widgets/looks.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

QLabel *addHeadingBand(QWidget *dialog, QWidget *&band, const QString &text, const char *name) {
  const BrandLook &look = brandLook(activeBrandStyle());
  auto *frame = new QFrame(dialog);
  frame->setObjectName(QStringLiteral("headingBand"));
  // The #headingBand selector keeps the gradient and border off the child labels; it matches the
  // object name set above.
  frame->setStyleSheet(QStringLiteral("#headingBand { background: qlineargradient(x1:0, y1:0, "
                                      "x2:1, y2:0, stop:0 %1, stop:1 %2); border-bottom: 1px "
                                      "solid %3; }")
                           .arg(look.panelTop.name(), look.panelBottom.name(), look.border.name()));
  auto *picture = new QLabel(frame);
  picture->setPixmap(productEmblem(designPx(30)));
  auto *label = new QLabel(text, frame);
  label->setObjectName(QString::fromUtf8(name));
  label->setFont(partFont(QStringLiteral("微软雅黑"), 15, true));
  label->setStyleSheet(QStringLiteral("color: %1;").arg(look.panelText.name()));
  label->setWordWrap(true);
  auto *layout = new QHBoxLayout(frame);
  layout->setContentsMargins(designPx(16), designPx(10), designPx(16), designPx(10));
  layout->setSpacing(designPx(10));
  layout->addWidget(picture);
  layout->addWidget(label, 1);
  band = frame;
  return label;
}

void setBandedLayout(QWidget *dialog, QWidget *band, QLayout *body) {
  // This becomes the dialog's layout, so the dialog must not have one yet. Zero margins let the
  // band reach the edges.
  auto *layout = new QVBoxLayout(dialog);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(band);
  layout->addLayout(body, 1);
}

QPushButton *dialogButton(QWidget *parent, const char *name, const QString &caption,
                          bool isDefault) {
  auto *b = new QPushButton(caption, parent);
  b->setObjectName(QString::fromUtf8(name));
  b->setDefault(isDefault);
  // Buttons in a QDialog are auto-default unless told otherwise, and Enter would then press a
  // focused one that is not the default.
  b->setAutoDefault(isDefault);
  b->setMinimumWidth(designPx(80));
  return b;
}
