/*
 * Lays out a fixed-size login form whose input is only for show: both edits are disabled and their
 * text is never read. The two buttons go straight to accept and reject, and Dialog() turns that
 * result into a bool through execDemoModal(), so a test hook can answer the form. Positions are
 * plain pixel values that depend on each other, so moving one control means checking its
 * neighbours.
 */
#include "demo/loginform.h"

#include "demo/demolook.h"
#include "demo/demoseams.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

DemoLoginForm::DemoLoginForm(QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
  setWindowTitle(QStringLiteral("登录"));
  setFixedSize(354, 212);

  Band = new LoginBand(this);
  Band->setGeometry(0, 0, 354, 58);
  LbTitle = new QLabel(QStringLiteral("Pelsa分班操作示范-登录"), Band);
  LbTitle->setFont(demolook::font(17, true));
  LbTitle->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
  // The band is 58 high, so its emblem is 38 wide and ends at x = 50; the title starts clear of
  // it.
  LbTitle->setGeometry(64, 0, 280, 58);

  LbAccount = new QLabel(QStringLiteral("帐号"), this);
  LbAccount->setGeometry(40, 74, 40, 24);
  EdAccount = new QLineEdit(QStringLiteral("(示意帐号)"), this);
  EdAccount->setGeometry(84, 74, 170, 24);
  EdAccount->setEnabled(false);
  LbPassword = new QLabel(QStringLiteral("密码"), this);
  LbPassword->setGeometry(40, 106, 40, 24);
  EdPassword = new QLineEdit(QStringLiteral("12345678"), this);
  EdPassword->setEchoMode(QLineEdit::Password);
  // Masked by "*" (the style's own mask is a dot).
  EdPassword->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
  EdPassword->setGeometry(84, 106, 170, 24);
  EdPassword->setEnabled(false);
  Lb默认帐号密码设置 = new QLabel(QStringLiteral("默认帐号密码设置"), this);
  Lb默认帐号密码设置->setGeometry(84, 134, 120, 20);
  Lb默认帐号密码设置->setEnabled(false);
  Lb用户注册 = new QLabel(QStringLiteral("用户注册"), this);
  Lb用户注册->setGeometry(262, 76, 60, 20);
  Lb用户注册->setEnabled(false);
  // An explicit hide on a child lasts when the form itself is shown.
  Lb用户注册->hide();

  auto *bottom = new QWidget(this);
  bottom->setGeometry(0, 160, 354, 52);
  // A plain child widget shows its parent's background unless it fills its own. The strip is made
  // before the buttons so that they lie above it.
  bottom->setAutoFillBackground(true);
  QPalette pal = bottom->palette();
  pal.setColor(QPalette::Window, QColor(222, 227, 236));
  bottom->setPalette(pal);
  // "登录", its frame and the pointer, then "取消": the pointer keeps clear of "取消".
  BtnOK = new QPushButton(QStringLiteral("登录"), this);
  BtnOK->setGeometry(100, 172, 80, 28);
  BtnOK->setDefault(true);
  BtnCancel = new QPushButton(QStringLiteral("取消"), this);
  BtnCancel->setGeometry(262, 172, 80, 28);
  Shape1 = new RedFrame(this);
  Shape1->surround(BtnOK->geometry());
  指示1 = new PointerLabel(QStringLiteral("<-点这儿"), this, PointerLabel::On::LightPanel);
  // The button's right edge is 179, so the pointer starts at 189, just past the frame's edge at
  // 185, and has 73 pixels before the next button at 262.
  指示1->move(BtnOK->geometry().right() + 10, BtnOK->geometry().center().y() - 指示1->height() / 2);

  connect(BtnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool 登录::Dialog(QWidget *owner) {
  DemoLoginForm form(owner);
  if (const QScreen *screen = QGuiApplication::primaryScreen())
    form.move(screen->availableGeometry().center() - form.rect().center());
  return execDemoModal(form) == QDialog::Accepted;
}
