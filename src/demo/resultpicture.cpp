/*
 * Shows a fixed-size picture in a frameless dialog with a note and two closing buttons laid over
 * it. The constructor places the note and its button from each other's sizes, and Dialog centres
 * the form before running it modally.
 */
#include "demo/resultpicture.h"

#include "demo/demolook.h"
#include "demo/demoseams.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>

DemoResultPicture::DemoResultPicture(QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint) {
  setFixedSize(1046, 710);
  Image1 = new QLabel(this);
  Image1->setPixmap(demolook::picture(QStringLiteral("result-workbook")));
  Image1->setGeometry(rect());

  Label1 = new QLabel(QStringLiteral("此仅为导出EXCEL模拟示意，请点击退出->"), this);
  Label1->setFont(demolook::font(19, true));
  Label1->setStyleSheet(QStringLiteral("color: rgb(0, 160, 50); background: rgba(255, 255, 255, "
                                       "235); border: 2px solid rgb(0, 160, 50);"
                                       "border-radius: 6px; padding: 6px 10px;"));
  // Font and style come first, since adjustSize() measures with them. The button then takes its
  // height from the label, and the label its place from the button: the button starts at 1046 - 76
  // - 16 = 954 and the label ends 8 pixels before it.
  Label1->adjustSize();
  RzButton1 = new QPushButton(QStringLiteral("关闭"), this);
  RzButton1->setFont(demolook::font(16, true));
  RzButton1->setFixedSize(76, Label1->height());
  // Bottom right, over the empty cells beside the pictured sheet's columns.
  RzButton1->move(width() - RzButton1->width() - 16, 560);
  Label1->move(RzButton1->x() - Label1->width() - 8, RzButton1->y());

  // Over the close mark of the pictured window.
  const QRect mark = demolook::placeOr(demolook::places(QStringLiteral("result-workbook")),
                                       QStringLiteral("close"), QRect(1000, 0, 46, 32));
  BtnClose = new QToolButton(this);
  BtnClose->setText(QStringLiteral("✕"));
  BtnClose->setToolTip(QStringLiteral("关闭"));
  BtnClose->setAutoRaise(true);
  BtnClose->setGeometry(mark);
  BtnClose->setStyleSheet(QStringLiteral("QToolButton { color: white; background: transparent;"
                                         " border: 0; font-size: 16px; }"
                                         "QToolButton:hover { background: rgb(232, 17, 35); }"));

  // Both buttons accept, but Dialog ignores the result, so Esc ends the window just as well.
  connect(RzButton1, &QPushButton::clicked, this, &QDialog::accept);
  connect(BtnClose, &QToolButton::clicked, this, &QDialog::accept);
}

void 结果Excel::Dialog(QWidget *owner) {
  DemoResultPicture form(owner);
  // On an available area of 1920 x 1040 at the origin, the centre (959, 519) less the form's (522,
  // 354) gives (437, 165). Without a primary screen the form is not moved.
  if (const QScreen *screen = QGuiApplication::primaryScreen())
    form.move(screen->availableGeometry().center() - form.rect().center());
  execDemoModal(form);
}
