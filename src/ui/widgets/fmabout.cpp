/*
 * Builds and shows the modal about box: a band in the brand's colours with emblem, product name
 * and version, above a white panel of contact lines. OpenAboutDialog is the way in: it creates the
 * dialog, runs it through execModal and deletes it. The constructor does all the building, reading
 * the active brand style and the brand record once, so the band's colours and the texts stay as
 * they were at that moment. Sizes go through designPx, so the window and its contents scale
 * together.
 */
#include "ui/widgets/fmabout.h"

#include "service/brandinfo.h"
#include "ui/widgets/looks.h"
#include "ui/widgets/modal.h"
#include "ui/widgets/windowplacement.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

TfmAbout::TfmAbout(QWidget *AOwner)
    : QDialog(AOwner, Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("fmAbout"));
  setWindowTitle(QStringLiteral("关于"));
  const BrandLook &look = brandLook(activeBrandStyle());
  const TBrandInfo &brand = BrandInfo();

  // Upper band: the product picture, its name and the rights notice.
  auto *band = new QFrame(this);
  band->setObjectName(QStringLiteral("band"));
  // The #band selector limits the gradient to the frame itself; a rule without a selector would
  // also apply to the labels inside it.
  band->setStyleSheet(QStringLiteral("#band { background: qlineargradient(x1:0, y1:0, x2:1, "
                                     "y2:0, stop:0 %1, stop:1 %2); }")
                          .arg(look.panelTop.name(), look.panelBottom.name()));
  auto *picture = new QLabel(band);
  picture->setPixmap(productEmblem(designPx(56)));
  // A brand record without a Chinese name falls back to the application's display name, so the
  // title is not left with the suffix alone.
  const QString brandName =
      brand.NameCH.isEmpty() ? QApplication::applicationDisplayName() : brand.NameCH;
  lbProduct = new QLabel(brandName + QStringLiteral("分班"), band);
  lbProduct->setObjectName(QStringLiteral("lbProduct"));
  lbProduct->setFont(partFont(QStringLiteral("微软雅黑"), 20, true));
  lbProduct->setStyleSheet(QStringLiteral("color: %1;").arg(look.panelText.name()));
  lbRights = new QLabel(
      QStringLiteral("版本 %1　版权所有，侵权必究").arg(QStringLiteral(KW_VERSION_TEXT)), band);
  lbRights->setObjectName(QStringLiteral("lbRights"));
  lbRights->setStyleSheet(QStringLiteral("color: %1;").arg(look.panelText.name()));
  auto *names = new QVBoxLayout;
  names->addStretch();
  names->addWidget(lbProduct);
  names->addWidget(lbRights);
  names->addStretch();
  auto *inBand = new QHBoxLayout(band);
  inBand->setContentsMargins(designPx(18), designPx(12), designPx(18), designPx(12));
  inBand->setSpacing(designPx(14));
  inBand->addWidget(picture);
  inBand->addLayout(names, 1);

  // Lower band: whom to contact.
  auto *contactTitle = new QLabel(QStringLiteral("如果您对本产品有任何要求和建议请联系:"), this);
  auto *frame = new QFrame(this);
  frame->setObjectName(QStringLiteral("contacts"));
  frame->setStyleSheet(QStringLiteral("#contacts { background: #ffffff; border: 1px solid %1; "
                                      "border-radius: 4px; }")
                           .arg(look.border.name()));
  lbProducer = new QLabel(brand.Producer, frame);
  lbProducer->setObjectName(QStringLiteral("lbProducer"));
  lbHomepage = new QLabel(brand.PageHome, frame);
  lbHomepage->setObjectName(QStringLiteral("lbHomepage"));
  lbServiceCall = new QLabel(brand.ServiceCall, frame);
  lbServiceCall->setObjectName(QStringLiteral("lbServiceCall"));
  // Lets the user select and copy the contact lines with the mouse.
  for (QLabel *l : {lbProducer, lbHomepage, lbServiceCall})
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
  auto *inFrame = new QVBoxLayout(frame);
  inFrame->setContentsMargins(designPx(10), designPx(6), designPx(10), designPx(6));
  inFrame->setSpacing(designPx(2));
  inFrame->addWidget(lbProducer);
  inFrame->addWidget(lbHomepage);
  inFrame->addWidget(lbServiceCall);

  auto *ok = new QPushButton(QStringLiteral("确定"), this);
  ok->setObjectName(QStringLiteral("btnOK"));
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);

  auto *lower = new QVBoxLayout;
  lower->setContentsMargins(designPx(18), designPx(8), designPx(18), designPx(10));
  lower->setSpacing(designPx(6));
  lower->addWidget(contactTitle);
  lower->addWidget(frame);
  lower->addLayout(buttons);
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(band);
  layout->addLayout(lower, 1);
  // The size is fixed, so texts that grow must still fit in it. At 120 DPI it is 475 x 281 pixels.
  setFixedSize(designPx(380), designPx(225));
}

void TfmAbout::showEvent(QShowEvent *event) {
  // The base handler can position the dialog itself, so the centring has to follow it.
  QDialog::showEvent(event);
  centreOn(*this, nullptr);
}

void OpenAboutDialog(QWidget *AOwner) {
  // The modal loop can outlast the owner, which deletes its child dialogs when it goes. The
  // QPointer then turns null and the delete below does nothing, instead of freeing the box twice.
  QPointer<TfmAbout> f = new TfmAbout(AOwner);
  execModal(*f);
  delete f.data();
}
