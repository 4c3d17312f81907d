/*
 * Turns the contact text the service sends into a caption, an address to open, a copy item and a
 * drawn icon. The functions keep no state between calls: each one that depends on the kind of
 * contact asks TBrandInfo again. SetUpContactLabels only wires the labels to the caller's callback
 * and menu; opening the contact and filling the menu are separate calls.
 */
#include "app/servicecontact.h"

#include "service/brandinfo.h"
#include "ui/widgets/looks.h"
#include "ui/widgets/shellopen.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

using namespace Qt::Literals::StringLiterals;

namespace {

// Turns a left click on a label into a call.
class ClickFilter : public QObject {
public:
  ClickFilter(QObject *parent, std::function<void()> clicked)
      : QObject(parent), m_clicked(std::move(clicked)) {}

protected:
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
      m_clicked();
      return true;
    }
    return QObject::eventFilter(watched, event);
  }

private:
  std::function<void()> m_clicked;
};

} // namespace

QString ContactCaption(const QString &base, const QString &contact) {
  return TBrandInfo::IsWebContact(contact) ? base : base + u"QQ"_s + contact;
}

QUrl ContactAddress(const QString &contact) {
  // A web contact that fails its check ends here with an empty address and is not tried as a
  // number.
  if (TBrandInfo::IsWebContact(contact))
    return TBrandInfo::IsOpenableAddress(contact) ? QUrl(contact) : QUrl();
  if (!TBrandInfo::IsMessengerNumber(contact))
    return {};
  // The number goes into the query unescaped, so the check above must come first.
  return QUrl(u"tencent://message/?uin="_s + contact + u"&Menu=yes"_s);
}

void OpenServiceContact(const QString &contact) {
  const QUrl address = ContactAddress(contact);
  // An empty address ends silently; only a failed opening is reported to the operator.
  if (address.isEmpty() || OpenWithShell(address))
    return;
  if (TBrandInfo::IsWebContact(contact))
    TellPageNotOpened(contact);
  else
    TellChatNotOpened(contact);
}

void FillContactCopyMenu(QMenu &menu, const QString &contact) {
  // The test for existing items lets this run at every aboutToShow without adding a second copy
  // item.
  if (TBrandInfo::IsWebContact(contact) || !menu.actions().isEmpty())
    return;
  QAction *copy = menu.addAction(u"QQ号复制:"_s + contact);
  copy->setObjectName(u"miQQCopy"_s);
  QObject::connect(copy, &QAction::triggered, &menu,
                   [contact] { QGuiApplication::clipboard()->setText(contact); });
}

// Call once per dialog: a second call would extend the caption again and add another filter, so
// one click would call clicked twice.
void SetUpContactLabels(QLabel *label, QLabel *picture, QMenu *menu, const QString &contact,
                        const std::function<void()> &clicked) {
  picture->setPixmap(ServiceContactPicture(designPx(18)));
  for (QLabel *l : {label, picture}) {
    l->setVisible(!contact.isEmpty());
    l->setCursor(Qt::PointingHandCursor);
    l->setContextMenuPolicy(Qt::CustomContextMenu);
    // The label is the filter's parent and deletes it.
    l->installEventFilter(new ClickFilter(l, clicked));
    QObject::connect(l, &QWidget::customContextMenuRequested, menu,
                     [menu, l](const QPoint &pos) { menu->popup(l->mapToGlobal(pos)); });
  }
  if (!contact.isEmpty())
    label->setText(ContactCaption(label->text(), contact));
}

QPixmap ServiceContactPicture(int size) {
  const BrandLook &look = brandLook(activeBrandStyle());
  QPixmap pm(size, size);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  // A rounded speech bubble with a tail at its lower left, three dots inside.
  const double u = size / 16.0;
  QPainterPath bubble;
  bubble.addRoundedRect(QRectF(u, u * 1.5, u * 14, u * 10), u * 4, u * 4);
  QPainterPath tail;
  tail.moveTo(u * 3.5, u * 10.5);
  tail.lineTo(u * 2.5, u * 15);
  tail.lineTo(u * 7.5, u * 11);
  tail.closeSubpath();
  QLinearGradient g(0, 0, 0, size);
  g.setColorAt(0, look.accent.lighter(120));
  g.setColorAt(1, look.accentDark);
  // The tail overlaps the bubble's lower edge; united makes them one outline, so the overlap is
  // filled too.
  p.fillPath(bubble.united(tail), g);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(255, 255, 255, 240));
  // The centres fall at 4.8, 8 and 11.2 units, symmetric about the middle of the 16-unit width.
  for (int i = 0; i < 3; ++i)
    p.drawEllipse(QPointF(u * (4.8 + i * 3.2), u * 6.5), u * 1.15, u * 1.15);
  return pm;
}
