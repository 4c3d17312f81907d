/*
 * Drives the walkthrough as a window with three steps, each with its own picture, enabled button,
 * red frame and pointer. Play() runs the login and enters step one; each click handler then hides
 * its hint, runs its dialogs and calls CSP1(), CSP2() or CSP3() to set the next state. After the
 * export the operator either goes back to Play() or closes the window. A cancelled login and a
 * closed window both lead to endProgram(), which emits programEnded() once; the main function
 * connects that signal to quit.
 */
#include "demo/mainwindow.h"

#include "demo/demolook.h"
#include "demo/demoseams.h"
#include "demo/loginform.h"
#include "demo/newtaskform.h"
#include "demo/progressdialogs.h"
#include "demo/resultpicture.h"

#include <QApplication>
#include <QCloseEvent>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QToolButton>

namespace {

constexpr int kHeaderHeight = 86;
constexpr int kFooterHeight = 23;
// The picture leaves 22 pixels on both sides of the 974-wide window (22 + 930 + 22) and ends at y
// = 582, above the footer that starts at 612.
constexpr QRect kImagePlace(22, kHeaderHeight, 930, 496);

QToolButton *toolButton(QWidget *parent, const QString &text, const QString &icon, int x,
                        int width) {
  auto *b = new QToolButton(parent);
  b->setText(text);
  b->setIcon(demolook::icon(icon));
  b->setIconSize(QSize(30, 30));
  b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  b->setGeometry(x, 15, width, 56);
  return b;
}

QToolButton *menuButton(QWidget *parent, const QString &text, int x, int width) {
  auto *b = new QToolButton(parent);
  b->setText(text);
  // The menu buttons share this name because the window's style sheet gives them their border
  // through #menuButton.
  b->setObjectName(QStringLiteral("menuButton"));
  b->setGeometry(x, 6, width, 24);
  return b;
}

QLabel *panelLabel(QWidget *parent, const QString &text, int pixels, bool bold) {
  auto *l = new QLabel(text, parent);
  l->setFont(demolook::font(pixels, bold));
  l->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
  // Sized at once, because callers use width() and height() to align the label.
  l->adjustSize();
  return l;
}

} // namespace

DemoMainWindow::DemoMainWindow(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
  setWindowTitle(QStringLiteral("Pelsa智能分班示范"));
  setFixedSize(974, 635);
  setObjectName(QStringLiteral("DemoMainWindow"));
  // These rules find their widgets by the object names header, footer and menuButton, so a renamed
  // widget silently loses its look. The popupMode value 2 is QToolButton::InstantPopup, which
  // buildHeader() sets on the system button.
  setStyleSheet(QStringLiteral(
      "#header, #footer { background: qlineargradient(x1:0, y1:0, x2:0, y2:1,"
      "  stop:0 rgb(64, 100, 164), stop:1 rgb(22, 48, 98)); }"
      "#header QToolButton { color: white; background: transparent; border: 0;"
      "  border-radius: 4px; }"
      "#header QToolButton:hover { background: rgba(255, 255, 255, 40); }"
      "#header QToolButton:pressed { background: rgba(0, 0, 0, 40); }"
      "#header QToolButton:disabled { color: rgba(255, 255, 255, 110); }"
      "#header QToolButton#menuButton { border: 1px solid rgba(255, 255, 255, 70); }"
      "#header QToolButton#menuButton:disabled { border-color: rgba(255, 255, 255, 35); }"
      "#header QToolButton::menu-indicator { subcontrol-position: right center;"
      "  right: 4px; }"
      // The caption of a menu button leaves room for its arrow.
      "#header QToolButton#menuButton[popupMode=\"2\"] { padding-right: 10px; }"));

  // Has to come before the connections and CSP1() below, which use the buttons, frames and
  // pointers it creates.
  buildHeader();

  // The three pictures lie on the same place, and the CSP methods show one at a time.
  Image1 = new QLabel(this);
  Image1->setPixmap(demolook::picture(QStringLiteral("main-start")));
  Image1->setGeometry(kImagePlace);
  Image2 = new QLabel(this);
  Image2->setPixmap(demolook::picture(QStringLiteral("main-task")));
  Image2->setGeometry(kImagePlace);
  Image3 = new QLabel(this);
  Image3->setPixmap(demolook::picture(QStringLiteral("main-divided")));
  Image3->setGeometry(kImagePlace);
  // A child of the first picture, so it is placed in that picture's coordinates and disappears
  // with it.
  btn分班之旅 = new StartButton(QStringLiteral("开始分班之旅"), Image1);
  btn分班之旅->resize(btn分班之旅->sizeHint());
  // 930 - 232 - 36 puts it at x = 662, which leaves 36 pixels to the picture's right edge.
  btn分班之旅->move(kImagePlace.width() - btn分班之旅->width() - 36, 300);

  auto *footer = new QWidget(this);
  footer->setObjectName(QStringLiteral("footer"));
  footer->setAttribute(Qt::WA_StyledBackground);
  footer->setGeometry(0, height() - kFooterHeight, width(), kFooterHeight);
  LbSlogan = panelLabel(footer, QStringLiteral("分班，从此简单 —— 导入名单、一键分班、结果导出"),
                        12, false);
  LbSlogan->move(12, (kFooterHeight - LbSlogan->height()) / 2);
  LbRights = panelLabel(footer, QStringLiteral("© Zelkor 保留所有权利"), 12, false);
  // Placed by its measured width, so the text ends 12 pixels from the right edge whatever the
  // font.
  LbRights->move(width() - LbRights->width() - 12, (kFooterHeight - LbRights->height()) / 2);

  connect(BtnNew, &QToolButton::clicked, this, &DemoMainWindow::BtnNewClick);
  // The large button and the toolbar button start the same step through one handler.
  connect(btn分班之旅, &QAbstractButton::clicked, this, &DemoMainWindow::BtnNewClick);
  connect(BtnExecute, &QToolButton::clicked, this, &DemoMainWindow::BtnExecuteClick);
  connect(btnExport, &QToolButton::clicked, this, &DemoMainWindow::btnExportClick);
  connect(BtnHomePage, &QToolButton::clicked, this, &DemoMainWindow::BtnHomePageClick);
  CSP1();
}

void DemoMainWindow::buildHeader() {
  auto *header = new QWidget(this);
  header->setObjectName(QStringLiteral("header"));
  header->setAttribute(Qt::WA_StyledBackground);
  header->setGeometry(0, 0, width(), kHeaderHeight);

  LbTitle = panelLabel(header, QStringLiteral("Pelsa智能分班"), 24, true);
  LbTitle->move(16, 14);
  LbSubtitle = panelLabel(header, QStringLiteral("分班操作示范 · 三步完成分班"), 12, false);
  LbSubtitle->move(18, 52);

  BtnNew = toolButton(header, QStringLiteral("新建任务"), QStringLiteral("new"), 200, 60);
  BtnExecute = toolButton(header, QStringLiteral("一键分班"), QStringLiteral("execute"), 344, 60);
  btnExport = toolButton(header, QStringLiteral("导出结果"), QStringLiteral("export"), 416, 60);
  // Each frame is made after its button and raised above it, and is shown or hidden later by the
  // step methods.
  Shape1 = new RedFrame(header);
  Shape1->surround(BtnNew->geometry());
  Shape2 = new RedFrame(header);
  Shape2->surround(BtnExecute->geometry());
  Shape3 = new RedFrame(header);
  Shape3->surround(btnExport->geometry());
  const int pointerY = BtnNew->geometry().center().y();
  指示1 = new PointerLabel(QStringLiteral("<-点这儿"), header, PointerLabel::On::DarkPanel);
  // The button covers x = 200 to 259 and its frame ends at 265, so the pointer starts at 268.
  指示1->move(Shape1->geometry().right() + 3, pointerY - 指示1->height() / 2);
  // This pointer stands on the left because the export button begins only 12 pixels after this
  // one; the free space lies between the first button and this frame.
  指示2 = new PointerLabel(QStringLiteral("点这儿->"), header, PointerLabel::On::DarkPanel);
  指示2->move(Shape2->geometry().left() - 指示2->width() - 2, pointerY - 指示2->height() / 2);
  指示3 = new PointerLabel(QStringLiteral("<-点这儿"), header, PointerLabel::On::DarkPanel);
  指示3->move(Shape3->geometry().right() + 3, pointerY - 指示3->height() / 2);

  auto *rule = new QWidget(header);
  rule->setStyleSheet(QStringLiteral("background: rgba(255, 255, 255, 60);"));
  rule->setGeometry(558, 18, 1, 50);
  // Four buttons of 52 pixels take x = 566 to 774, just short of the system button at 780. A fifth
  // would run into it.
  int x = 566;
  for (const auto &[text, icon] :
       {std::pair{QStringLiteral("高分均衡"), QStringLiteral("high")},
        std::pair{QStringLiteral("低分均衡"), QStringLiteral("low")},
        std::pair{QStringLiteral("互斥分散"), QStringLiteral("scatter")},
        std::pair{QStringLiteral("优化调节"), QStringLiteral("adjust")}}) {
    QToolButton *b = toolButton(header, text, icon, x, 52);
    b->setFont(demolook::font(11));
    // These are here for looks only: they stay disabled and have no handler.
    b->setEnabled(false);
    FeatureButtons.append(b);
    x += 52;
  }

  BtnSystem = menuButton(header, QStringLiteral("系统"), 780, 52);
  pmSystem = new QMenu(BtnSystem);
  for (const char16_t *item :
       {u"修改密码", u"常用分班轨数设置", u"异常分值警示", u"高低分均衡", u"关于"})
    pmSystem->addAction(QString::fromUtf16(item))->setEnabled(false);
  // The client shows these only to some accounts: hidden here.
  for (const char16_t *item : {u"选项", u"导入字段识别规则", u"多音字常用音"}) {
    QAction *a = pmSystem->addAction(QString::fromUtf16(item));
    a->setEnabled(false);
    a->setVisible(false);
  }
  BtnSystem->setMenu(pmSystem);
  // Opens the menu on a plain press, so the button needs no click handler.
  BtnSystem->setPopupMode(QToolButton::InstantPopup);
  BtnHelp = menuButton(header, QStringLiteral("帮助"), 836, 40);
  BtnHelp->setEnabled(false);
  BtnHomePage = menuButton(header, QStringLiteral("访问官方网站"), 880, 88);

  LbContact1 = panelLabel(header, QStringLiteral("服务热线：400-000-0000"), 12, false);
  LbContact1->move(782, 38);
  LbContact2 = panelLabel(header, QStringLiteral("工作日 8:30-17:30"), 12, false);
  LbContact2->move(782, 58);
}

// Each of the three step methods sets the complete state, both what is shown and what is hidden,
// so they can be called from any step and more than once. A new widget that belongs to a step has
// to be handled in all three.
void DemoMainWindow::CSP1() {
  demolook::setVisible({Shape1, 指示1, Image1, btn分班之旅}, true);
  demolook::setVisible({Shape2, 指示2, Image2}, false);
  demolook::setVisible({Shape3, 指示3, Image3}, false);
  BtnNew->setEnabled(true);
  BtnExecute->setEnabled(false);
  btnExport->setEnabled(false);
}

// Entered when the new-task dialog returns true; execution is then the one enabled step button.
void DemoMainWindow::CSP2() {
  demolook::setVisible({Shape1, 指示1, Image1, btn分班之旅}, false);
  demolook::setVisible({Shape2, 指示2, Image2}, true);
  demolook::setVisible({Shape3, 指示3, Image3}, false);
  BtnNew->setEnabled(false);
  BtnExecute->setEnabled(true);
  btnExport->setEnabled(false);
}

// Entered after the division message is closed; export is then the one enabled step button.
void DemoMainWindow::CSP3() {
  demolook::setVisible({Shape1, 指示1, Image1, btn分班之旅}, false);
  demolook::setVisible({Shape2, 指示2, Image2}, false);
  demolook::setVisible({Shape3, 指示3, Image3}, true);
  BtnNew->setEnabled(false);
  BtnExecute->setEnabled(false);
  btnExport->setEnabled(true);
}

// Runs the start of a round, both from the main function and for a repeat. On a cancelled login it
// ends the program while the main function may not have entered its event loop yet, which is why
// that function checks Ended() after the call.
void DemoMainWindow::Play() {
  hide();
  if (!登录::Dialog(nullptr)) {
    endProgram();
    return;
  }
  // Centres the window in the first round only, so a repeat leaves it where the operator has moved
  // it.
  if (!FPlaced) {
    if (const QScreen *screen = QGuiApplication::primaryScreen())
      move(screen->availableGeometry().center() - rect().center());
    FPlaced = true;
  }
  show();
  // Needed for a repeat, which arrives here with the window still in step three.
  CSP1();
}

void DemoMainWindow::BtnNewClick() {
  // Takes the hint away while the dialog is open. Both outcomes below set a full step again, so a
  // cancelled dialog brings the hint and the button back.
  demolook::setVisible({Shape1, 指示1}, false);
  BtnNew->setEnabled(false);
  if (新建任务::Dialog(this))
    CSP2();
  else
    CSP1();
}

void DemoMainWindow::BtnExecuteClick() {
  demolook::setVisible({Shape2, 指示2}, false);
  分班进度窗::Dialog(this);
  // The step changes after this message returns, so the picture of the divided task appears only
  // once the operator has closed it.
  demoPrompter().information(this, QStringLiteral("提示"), QStringLiteral("自动分班执行完毕!"));
  CSP3();
}

void DemoMainWindow::btnExportClick() {
  demolook::setVisible({Shape3, 指示3}, false);
  导出结果进度窗::Dialog(this);
  结果Excel::Dialog(this);
  // Counts a round as soon as its dialogs are through, whatever the answer to the question below.
  ++FPlayedCount;
  demoPrompter().information(this, QStringLiteral("提示"), QStringLiteral("分班操作示范结束!"));
  if (demoPrompter().question(this, QStringLiteral("提示"),
                              QStringLiteral("是否再进行一遍操作示范?"))) {
    hide();
    // Play() returns once step one is shown again, and the next round begins with a fresh click,
    // so repeats do not nest inside each other.
    Play();
  } else {
    // Goes through closeEvent(), the same way out as the window's own close button.
    close();
  }
}

void DemoMainWindow::BtnHomePageClick() {
  openDemoHomePage();
}

void DemoMainWindow::closeEvent(QCloseEvent *event) {
  event->accept();
  // Closing alone would leave the event loop running, because quitting on the last closed window
  // is switched off; the signal sent from here ends it.
  endProgram();
}

// Call this after the QApplication exists and before the first window is made. Quitting on the
// last closed window has to be off because the login of a repeated round closes while the main
// window is hidden, which Qt could take as the end of the program.
void PrepareDemoApplication() {
  // No application display name: Qt would add it to every window's caption.
  QApplication::setQuitOnLastWindowClosed(false);
  demolook::applyDemoStyle();
  QApplication::setWindowIcon(QIcon(demolook::emblem(64)));
}

void DemoMainWindow::endProgram() {
  hide();
  if (FEnded)
    return;
  // Set before the signal goes out, so a slot that closes the window again cannot cause a second
  // one.
  FEnded = true;
  emit programEnded();
}
