/*
 * Builds the main window and keeps its commands, pages and welcome area in step with the active
 * task. The constructor makes the actions, then the menus, then the layout, because each stage
 * uses the objects of the one before. After a page is opened, switched or closed, control runs
 * through pgChange or TurnToInstudioTab, which set the current task and the state of the shared
 * actions. With no page open, the body shows either the embedded browser or the start picture.
 * Closing the window shuts the pages, drops the exception handler and logs the user out before the
 * close is accepted.
 */
#include "ui/main/mainform.h"

#include "app/commandguards.h"
#include "app/programstate.h"
#include "app/selfupdate.h"
#include "foundation/kwerror.h"
#include "foundation/prompter.h"
#include "model/inst.h"
#include "model/instmanager.h"
#include "service/brandinfo.h"
#include "service/clientuser.h"
#include "service/currentaccount.h"
#include "service/isr.h"
#include "service/soaperror.h"
#include "ui/main/mainlooks.h"
#include "ui/main/mainrules.h"
#include "ui/widgets/fmmessage.h"
#include "ui/widgets/looks.h"
#include "ui/widgets/shellopen.h"
#include "ui/widgets/slotguard.h"
#include "ui/widgets/windowplacement.h"
#include "ui/workspace/instudioform.h"
#include "ui/workspace/instudiotab.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QCloseEvent>
#include <QCursor>
#include <QDesktopServices>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QtDebug>

#include <cfenv>

// A QPointer turns null by itself when the window is destroyed, so code that tests it does not
// meet a dangling pointer.
QPointer<Tmainform> mainform;

// OpenServicePage and the messenger branch of lbServiceQQClick both open addresses through this
// variable, so assigning another function redirects both. A false result means that nothing opened
// the address, and the callers log it or tell the user.
std::function<bool(const QUrl &)> Tmainform::OpenUrl = [](const QUrl &url) {
  return QDesktopServices::openUrl(url);
};

namespace {

const QString kHint = QStringLiteral("提示");
const QString kWelcomeFailedText = QStringLiteral("请检查本机网络及系统环境正常！");

// The QQ messenger's chat window for a number, with its menu on.
QUrl messengerChatUrl(const QString &number) {
  // The number is put into the query unchanged, so the caller must check it first;
  // lbServiceQQClick does so with IsMessengerNumber.
  return QUrl(QStringLiteral("tencent://message/?uin=%1&Site=&Menu=yes").arg(number));
}

// The tool button a bar made for an action.
QToolButton *barButton(QToolBar *bar, QAction *action) {
  // The result is null when the action is not on the bar or its widget is no tool button.
  // buildLayout uses it unchecked right after adding the action, while mexprDropDown tests it.
  return qobject_cast<QToolButton *>(bar->widgetForAction(action));
}

// The colours of the window's panels: the light scheme of the "Luna" style (the panels'
// gradients as designed, dark text), or the other style's dark header bands with light text.
struct MainLook {
  QColor headTop, headBottom; // plHead
  QColor bodyTop, bodyBottom; // pl0
  QColor barTop, barBottom;   // BtnBarV and plMainFoot
  QColor headText;            // buttons and texts on the header, the vertical bar, the footer
  QColor title, subtitle, titleH;
  QColor hover, pressed, hoverBorder;
  QColor pane; // the page control
};

// The light scheme has fixed gradient colours and takes its text, accent and border colours from
// the active brand look. The other scheme takes its gradients from the brand look and uses
// half-transparent white for hover and pressed, so the band's gradient shows through the buttons.
MainLook mainLook(bool luna) {
  const BrandLook &k = brandLook(activeBrandStyle());
  MainLook m;
  if (luna) {
    m.headTop = QColor(236, 245, 253);
    m.headBottom = QColor(171, 209, 248);
    m.bodyTop = QColor(171, 209, 248);
    m.bodyBottom = QColor(218, 234, 252);
    m.barTop = QColor(171, 209, 248);
    m.barBottom = QColor(236, 245, 253);
    m.headText = k.text;
    m.title = k.accentDark;
    m.subtitle = k.text.lighter(160);
    m.titleH = k.accent;
    m.hover = QColor(255, 255, 255, 150);
    m.pressed = QColor(255, 255, 255, 215);
    m.hoverBorder = k.border;
    m.pane = QColor(236, 245, 253);
  } else {
    m.headTop = m.barTop = k.panelTop;
    m.headBottom = m.barBottom = k.panelBottom;
    m.bodyTop = k.button;
    m.bodyBottom = k.window;
    m.headText = k.panelText;
    m.title = k.panelText;
    m.subtitle = QColor(214, 224, 240);
    m.titleH = k.panelText;
    m.hover = QColor(255, 255, 255, 40);
    m.pressed = QColor(255, 255, 255, 70);
    m.hoverBorder = QColor(255, 255, 255, 90);
    m.pane = k.window;
  }
  return m;
}

// The sheet is a template with @names that are replaced by the colours of the look. Its selectors
// match object names such as BtnBarH or lbTitleH, so renaming an object in buildLayout silently
// drops its styling.
QString mainStyleSheet(const MainLook &m) {
  QString sheet = QStringLiteral(R"(
QToolBar { background: transparent; border: none; spacing: 1px; }
QToolBar QToolButton {
  color: @headtext; background: transparent; border: 1px solid transparent; border-radius: 6px;
}
QToolBar QToolButton:hover { background: @hover; border-color: @hoverborder; }
QToolBar QToolButton:pressed, QToolBar QToolButton:checked { background: @pressed; }
QToolBar QToolButton:disabled { color: #9aa3ad; }
QToolBar#BtnBarH QToolButton { padding: 3px 5px 2px 5px; min-width: 50px; }
QToolBar#BtnBarH QToolButton[popupMode="1"], QToolBar#BtnBarH QToolButton[popupMode="2"] {
  padding-right: 14px; }
QToolBar#BtnBarH QToolButton::menu-button { border: none; width: 13px; }
QToolBar#BtnBarH QToolButton::menu-arrow { subcontrol-origin: padding;
  subcontrol-position: bottom right; width: 9px; height: 9px; right: 0px; bottom: 7px; }
QToolBar#BtnBarH QToolButton::menu-indicator { subcontrol-origin: padding;
  subcontrol-position: bottom right; right: 2px; bottom: 4px; }
QToolBar#ToolbarMenus QToolButton { padding: 2px 7px; }
QToolBar#ToolbarMenus QToolButton::menu-indicator { image: none; width: 0px; }
QToolBar#ToolbarMenus QToolButton[popupMode="1"] { padding-right: 17px; }
QToolBar#ToolbarMenus QToolButton::menu-button { border: none; width: 14px; }
QToolBar#BtnBarVTools QToolButton { padding: 6px 8px; margin: 1px 0; min-width: 150px;
  font-size: 15px; font-weight: bold; }
QToolBar#BtnBarVTools QToolButton[popupMode="1"], QToolBar#BtnBarVTools QToolButton[popupMode="2"] {
  padding-right: 20px; }
QToolBar#BtnBarVTools QToolButton::menu-button { border: none; width: 18px; }
QToolBar#BtnBarVTools QToolButton::menu-indicator { subcontrol-origin: padding;
  subcontrol-position: center right; right: 4px; }
QTabWidget#pg::pane { background: @pane; }
QLabel#lbTitleM { color: @title; }
QLabel#lbTitleS1, QLabel#lbTitleS2 { color: @subtitle; }
QLabel#lbTitleH { color: @titleh; }
QLabel#lbServiceQQ, QLabel#lbFootLeft1, QLabel#lbFootLeft2, QLabel#lbFootRight { color: @headtext; }
QLabel#lbServiceQQ:hover { text-decoration: underline; }
)");
  // Qt style sheets accept alpha as a number from 0 to 255, so the channel goes in as it is:
  // QColor(255, 255, 255, 150) becomes "rgba(255, 255, 255, 150)".
  const auto rgba = [](const QColor &c) {
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(c.red())
        .arg(c.green())
        .arg(c.blue())
        .arg(c.alpha());
  };
  // The longer name has to be replaced before a name that it begins with. If @hover went first,
  // "@hoverborder" would turn into "rgba(...)border" and the rule would be lost; @titleh before
  // @title is the same case.
  sheet.replace(QStringLiteral("@headtext"), rgba(m.headText));
  sheet.replace(QStringLiteral("@hoverborder"), rgba(m.hoverBorder));
  sheet.replace(QStringLiteral("@hover"), rgba(m.hover));
  sheet.replace(QStringLiteral("@pressed"), rgba(m.pressed));
  sheet.replace(QStringLiteral("@pane"), rgba(m.pane));
  sheet.replace(QStringLiteral("@titleh"), rgba(m.titleH));
  sheet.replace(QStringLiteral("@title"), rgba(m.title));
  sheet.replace(QStringLiteral("@subtitle"), rgba(m.subtitle));
  return sheet;
}

} // namespace

// --- creation --------------------------------------------------------------------------------

Tmainform::Tmainform(QWidget *Owner) : QWidget(Owner, Qt::Window) {
  setObjectName(QStringLiteral("mainform"));
  mainform = this;
  // The order is fixed: buildMenus adds the actions made here to the menus, and buildLayout puts
  // both the actions and the menus on the bars.
  buildActions();
  buildMenus();
  buildLayout();
  // Every floating-point exception stays masked: a division by zero in the engine gives an
  // infinity or NaN, never a trap.
  std::feclearexcept(FE_ALL_EXCEPT);
#ifdef __GLIBC__
  fedisableexcept(FE_ALL_EXCEPT);
#endif
  m_miArrayMexpr.clear();
  // This must come after buildLayout, because the state without a task reaches into both tool bars
  // and the head-teacher entry of the menu bar.
  TurnToInstudioTab(nullptr);

  // The light panel scheme of the "Luna" style; the other style's panels follow its colours.
  const MainLook look = mainLook(ProgramState().LunaStyleActive);
  // The panels get their gradients by call and the rest of the window gets its colours from the
  // sheet. Both come from the same look, so text and background stay matched.
  plHead->setGradient(look.headTop, look.headBottom);
  pl0->setGradient(look.bodyTop, look.bodyBottom);
  BtnBarV->setGradient(look.barTop, look.barBottom);
  plMainFoot->setGradient(look.barTop, look.barBottom);
  setStyleSheet(mainStyleSheet(look));
  // The window starts centred on the desktop.
  centreOnDesktop(*this);

  // The handler captures this window, so it has to be taken out before the window dies.
  // m_handlerInstalled records whether that is still to be done.
  setExceptionHandler(
      [this](QObject *sender, std::exception_ptr error) { HandleException(sender, error); });
  m_handlerInstalled = true;
}

Tmainform::~Tmainform() {
  // DoBeforeUserLogout may have removed the handler already, which the flag shows. One left in
  // place would call into a destroyed window.
  if (m_handlerInstalled)
    setExceptionHandler({});
  // The browser's widget goes first, while the window it reports to is still whole.
  if (m_browser)
    delete m_browser->widget();
  m_browser.reset();
}

// Makes an action owned by the window and runs the handler inside guardSlot, so an exception from
// the handler is dealt with there instead of passing through Qt's signal code.
QAction *Tmainform::command(const QString &text, void (Tmainform::*handler)(), bool checkable) {
  auto *a = new QAction(text, this);
  a->setCheckable(checkable);
  // For a checkable action the mark is put back before the handler runs. With a checked action,
  // the click unchecks it, this line of steps checks it again, and the handler sees the state from
  // before the click. setChecked does not emit triggered, so this does not call the handler again.
  connect(a, &QAction::triggered, this, [this, a, handler, checkable] {
    guardSlot(this, [&] {
      // Qt has flipped the mark already; the handler decides the new one.
      if (checkable)
        a->setChecked(!a->isChecked());
      (this->*handler)();
    });
  });
  return a;
}

void Tmainform::buildActions() {
  // This action has no handler of its own: it gets pmNew as its menu in buildMenus, and its
  // buttons on both bars open that menu at once.
  acNew = new QAction(QStringLiteral("新建任务"), this);
  acNew->setIcon(commandIcon(TCommandIcon::NewTask));
  acNew->setToolTip(QStringLiteral("新建分班任务(Excel一键导入)"));
  acOpen = command(QStringLiteral("打开任务"), &Tmainform::btnOpenClick);
  acOpen->setIcon(commandIcon(TCommandIcon::OpenTask));
  acSave = command(QStringLiteral("保存"), &Tmainform::BtnSaveClick);
  acSave->setIconText(QStringLiteral("保存任务"));
  acSave->setIcon(commandIcon(TCommandIcon::SaveTask));
  acExport = command(QStringLiteral("导出结果"), &Tmainform::btnExportClick);
  acExport->setIcon(commandIcon(TCommandIcon::Export));
  acClose = command(QStringLiteral("关闭当前任务"), &Tmainform::miCloseClick);
  acMexprButton = command(QStringLiteral("分段均衡"), &Tmainform::btnMexprClick);
  acMexprButton->setIcon(commandIcon(TCommandIcon::Mexpr));
  acMexprButton->setToolTip(QStringLiteral("全程逐段逐次逐点全梯度精细均衡"));
  acMexpr = command(QStringLiteral("【分段均衡】"), &Tmainform::MexprClick);
  ac学生分班 = command(QStringLiteral("自动分班"), &Tmainform::Btn学生分班Click);
  ac学生分班->setIcon(commandIcon(TCommandIcon::StudentDivision));
  ac抽班主任 = command(QStringLiteral("自动抽班"), &Tmainform::btn抽班主任Click);
  ac抽班主任->setIconText(QStringLiteral("抽班主任"));
  ac抽班主任->setIcon(commandIcon(TCommandIcon::TeacherDraw));
  ac清除学生分班结果 = command(QStringLiteral("清除分班结果"), &Tmainform::mi清除学生分班结果Click);
  ac学生分班撤销复位 = command(QStringLiteral("分班撤销复位"), &Tmainform::mi学生分班撤销复位Click);
  ac清除教师抽班结果 = command(QStringLiteral("清除抽班结果"), &Tmainform::mi清除教师抽班结果Click);
  ac教师抽班撤销复位 = command(QStringLiteral("抽班撤销复位"), &Tmainform::mi教师抽班撤销复位Click);
  ac调班 = command(QStringLiteral("调班"), &Tmainform::mi调班Click);
  ac优化调节 = command(QStringLiteral("优化调节"), &Tmainform::btn优化调节Click);
  ac优化调节->setIcon(commandIcon(TCommandIcon::Adjust));
  acInstInfo = command(QStringLiteral("任务概要"), &Tmainform::miInstInfoClick);
  acBans = command(QStringLiteral("目标班级"), &Tmainform::miBansClick);
  ac班主任 = command(QStringLiteral("班主任"), &Tmainform::mi班主任Click);
  acSans = command(QStringLiteral("互斥分散"), &Tmainform::BtnSansClick);
  acKuns = command(QStringLiteral("同班捆绑"), &Tmainform::miKunsClick);
  // The true argument makes the action checkable. Its handler must then set the mark itself, since
  // command undoes the change that Qt made on the click.
  ac学生分班场景效果启用 =
      command(QStringLiteral("分班现场效果启用"), &Tmainform::mi学生分班场景效果启用Click, true);
  ac教师抽班场景效果启用 =
      command(QStringLiteral("抽班现场效果启用"), &Tmainform::mi教师抽班场景效果启用Click, true);
  ac学生分班限次锁定 =
      command(QStringLiteral("分班限次锁定启用"), &Tmainform::mi学生分班限次锁定Click, true);
  ac教师抽班限次锁定 =
      command(QStringLiteral("抽班限次锁定启用"), &Tmainform::mi教师抽班限次锁定Click, true);
  ac生师合抽 =
      command(QStringLiteral("学生分班与抽班主任合并进行"), &Tmainform::mi生师合抽Click, true);
  ac生师分抽 =
      command(QStringLiteral("学生分班与抽班主任分开进行"), &Tmainform::mi生师分抽Click, true);
  ac重启程序 = command(QStringLiteral("重新登录"), &Tmainform::mi重启程序Click);
  ac修改密码 = command(QStringLiteral("修改密码"), &Tmainform::mi修改密码Click);
  ac分班轨数设置 = command(QStringLiteral("常用分班轨数设置"), &Tmainform::mi分班轨数设置Click);
  ac异常分值警告 = command(QStringLiteral("异常姓名分值警示"), &Tmainform::mi异常分值警告Click);
  acMEX = command(QStringLiteral("高低分均衡"), &Tmainform::miMEXClick);
  ac主界面右侧显示工具栏 = command(QStringLiteral("主界面右侧显示纵向工具栏"),
                                   &Tmainform::mi主界面右侧显示工具栏Click, true);
  ac显示预设班级 = command(QStringLiteral("显示预设"), &Tmainform::mi显示预设班级Click, true);
  ac分值显示 = command(QStringLiteral("分值显示"), &Tmainform::mi分值显示Click, true);
  ac分班结果异常警示 =
      command(QStringLiteral("分班结果异常警示"), &Tmainform::mi分班结果异常警示Click, true);
  ac现场效果新建任务 = command(QStringLiteral("现场效果"), &Tmainform::mi现场效果新建任务Click);
  acAbout = command(QStringLiteral("关于"), &Tmainform::btnAboutClick);
  acAbout->setIcon(commandIcon(TCommandIcon::About));
  acLeaveWord = command(QStringLiteral("留言"), &Tmainform::mtbLeaveWordClick);
  acLeaveWord->setIcon(commandIcon(TCommandIcon::LeaveWord));
  acHelp = command(QStringLiteral("一看就会"), &Tmainform::mtbHelpClick);
  acHelp->setIcon(commandIcon(TCommandIcon::Help));
  acHomepage = command(QStringLiteral("官网"), &Tmainform::mtbHomepageClick);
  acHomepage->setIcon(commandIcon(TCommandIcon::Homepage));
  acPaike = command(QStringLiteral("排课"), &Tmainform::btnPaikeClick);
  acPaike->setIcon(commandIcon(TCommandIcon::Paike));
}

void Tmainform::buildMenus() {
  // The object name lets a menu be found by name, and tool tips have to be switched on because
  // QMenu does not show those of its actions by default.
  const auto menu = [this](const QString &name) {
    auto *m = new QMenu(this);
    m->setObjectName(name);
    m->setToolTipsVisible(true);
    return m;
  };
  pmNew = menu(QStringLiteral("pmNew"));
  // The menu is created empty. aboutToShow is emitted just before the menu appears, so pmNewPopup
  // can still change its content for this opening.
  connect(pmNew, &QMenu::aboutToShow, this, [this] { guardSlot(this, [&] { pmNewPopup(); }); });
  acNew->setMenu(pmNew);

  pm任务 = menu(QStringLiteral("pm任务"));
  pm新建分班任务 = menu(QStringLiteral("pm新建分班任务"));
  // A submenu is shown in its parent menu under its title, so it needs one here, unlike the menus
  // that hang on a button with a text of its own.
  pm新建分班任务->setTitle(QStringLiteral("新建分班任务(Excel一键导入)"));
  pm新建分班任务->setIcon(commandIcon(TCommandIcon::NewTask));
  pm任务->addMenu(pm新建分班任务);
  pm任务->addAction(acOpen);
  pm任务->addAction(acSave);
  pm任务->addSeparator();
  pm任务->addAction(acClose);
  connect(pm任务, &QMenu::aboutToShow, this, [this] { guardSlot(this, [&] { pm任务Popup(); }); });

  pm设置 = menu(QStringLiteral("pm设置"));
  pm设置->addAction(acInstInfo);
  pm设置->addAction(acBans);
  pm设置->addAction(ac班主任);
  pm设置->addSeparator();
  pm设置->addAction(acSans);
  pm设置->addAction(acKuns);
  pm设置->addSeparator();
  pm设置->addAction(acMexpr);
  connect(pm设置, &QMenu::aboutToShow, this, [this] { guardSlot(this, [&] { pm设置Popup(); }); });

  pm学生分班 = menu(QStringLiteral("pm学生分班"));
  pm学生分班->addAction(ac学生分班);
  pm学生分班->addAction(ac清除学生分班结果);
  pm学生分班->addAction(ac学生分班撤销复位);
  pm学生分班->addSeparator();
  pm学生分班->addAction(ac调班);
  pm学生分班->addAction(ac优化调节);
  pm学生分班->addSeparator();
  pm学生分班->addAction(ac学生分班场景效果启用);
  pm学生分班->addAction(ac学生分班限次锁定);
  pm学生分班->addSeparator();
  pm学生分班->addAction(ac生师合抽);
  pm学生分班->addAction(ac生师分抽);
  // This menu hangs on two buttons, mtn分班 and the arrow of mtnExport. The hook sits on the menu
  // itself, so it runs whichever button opens it.
  connect(pm学生分班, &QMenu::aboutToShow, this,
          [this] { guardSlot(this, [&] { pm学生分班Popup(); }); });

  pm抽班主任 = menu(QStringLiteral("pm抽班主任"));
  pm抽班主任->addAction(ac抽班主任);
  pm抽班主任->addAction(ac清除教师抽班结果);
  pm抽班主任->addAction(ac教师抽班撤销复位);
  pm抽班主任->addSeparator();
  pm抽班主任->addAction(ac教师抽班场景效果启用);
  pm抽班主任->addAction(ac教师抽班限次锁定);

  // No popup hook is set for this menu. The marks of its checkable entries are first set by
  // FormShow and ApplyBtnBarHV, and are kept between openings.
  pmSYS = menu(QStringLiteral("pmSYS"));
  pmSYS->addAction(ac重启程序);
  pmSYS->addAction(ac修改密码);
  pmSYS->addSeparator();
  pmSYS->addAction(ac分班轨数设置);
  pmSYS->addAction(ac异常分值警告);
  pmSYS->addAction(acMEX);
  pmSYS->addSeparator();
  pmSYS->addAction(ac主界面右侧显示工具栏);
  pmSYS->addAction(ac显示预设班级);
  pmSYS->addAction(ac分值显示);
  pmSYS->addAction(ac分班结果异常警示);
  pmSYS->addAction(ac现场效果新建任务);
  pmSYS->addSeparator();
  pmSYS->addAction(acAbout);

  pmQQCopy = menu(QStringLiteral("pmQQCopy"));
  connect(pmQQCopy, &QMenu::aboutToShow, this,
          [this] { guardSlot(this, [&] { pmQQCopyPopup(); }); });
}

// Stacks the header, the body and the footer in one column. Both the horizontal and the vertical
// tool bar are built and share the same actions, so a change of text, icon or visibility on an
// action shows on both; ApplyBtnBarHV then picks the bar to display.
void Tmainform::buildLayout() {
  setWindowIcon(QIcon(productEmblem(64)));
  setMinimumSize(designPx(980), designPx(660));
  resize(designPx(1018), designPx(660));

  auto *root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);

  // Header: the menu bar with the contact on its right, then the titles and the tool bar.
  plHead = new TGradientPanel(this);
  plHead->setObjectName(QStringLiteral("plHead"));
  root->addWidget(plHead);
  auto *head = new QVBoxLayout(plHead);
  head->setContentsMargins(0, 0, 0, 0);
  head->setSpacing(0);

  auto *menuRow = new QHBoxLayout;
  menuRow->setContentsMargins(designPx(8), designPx(3), designPx(10), 0);
  head->addLayout(menuRow);
  ToolbarMenus = new QToolBar(plHead);
  ToolbarMenus->setObjectName(QStringLiteral("ToolbarMenus"));
  ToolbarMenus->setIconSize(QSize(designPx(16), designPx(16)));
  ToolbarMenus->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  // InstantPopup makes a click anywhere on the button open its menu, so these buttons need no
  // click handler.
  const auto menuButton = [this](const QString &name, const QString &text, QMenu *menu) {
    auto *b = new QToolButton(ToolbarMenus);
    b->setObjectName(name);
    b->setText(text);
    b->setMenu(menu);
    b->setPopupMode(QToolButton::InstantPopup);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return b;
  };
  mtn任务 = menuButton(QStringLiteral("mtn任务"), QStringLiteral("任务"), pm任务);
  mtn设置 = menuButton(QStringLiteral("mtn设置"), QStringLiteral("设置"), pm设置);
  mtn分班 = menuButton(QStringLiteral("mtn分班"), QStringLiteral("分班"), pm学生分班);
  mtn抽班主任 = menuButton(QStringLiteral("mtn抽班主任"), QStringLiteral("抽班主任"), pm抽班主任);
  mtnExport = menuButton(QStringLiteral("mtnExport"), QStringLiteral("输出"), pm学生分班);
  // Here the button is split: a click on its body triggers the export, and only the arrow opens
  // the menu.
  mtnExport->setPopupMode(QToolButton::MenuButtonPopup);
  connect(mtnExport, &QToolButton::clicked, acExport, &QAction::trigger);
  mtnSYS = menuButton(QStringLiteral("mtnSYS"), QStringLiteral("系统"), pmSYS);
  ToolbarMenus->addWidget(mtn任务);
  ToolbarMenus->addWidget(mtn设置);
  ToolbarMenus->addWidget(mtn分班);
  // A widget on a tool bar is shown and hidden through the action that addWidget returns, not
  // through the widget itself. The action is kept so that setHeadTeacherButtonsVisible can use it.
  acMtn抽班主任 = ToolbarMenus->addWidget(mtn抽班主任);
  ToolbarMenus->addWidget(mtnExport);
  ToolbarMenus->addWidget(mtnSYS);
  ToolbarMenus->addSeparator();
  ToolbarMenus->addAction(acHelp);
  ToolbarMenus->addAction(acHomepage);
  ToolbarMenus->addAction(acLeaveWord);
  ToolbarMenus->addAction(acAbout);
  menuRow->addWidget(ToolbarMenus);
  menuRow->addStretch(1);
  plLink1 = new QWidget(plHead);
  plLink1->setObjectName(QStringLiteral("plLink1"));
  auto *link1 = new QHBoxLayout(plLink1);
  link1->setContentsMargins(0, 0, 0, 0);
  menuRow->addWidget(plLink1);

  auto *banner = new QHBoxLayout;
  banner->setContentsMargins(designPx(14), designPx(4), designPx(10), designPx(6));
  banner->setSpacing(designPx(10));
  head->addLayout(banner);
  imgProduct = new QLabel(plHead);
  imgProduct->setPixmap(productEmblem(designPx(50)));
  banner->addWidget(imgProduct, 0, Qt::AlignVCenter);
  auto *titles = new QVBoxLayout;
  titles->setSpacing(0);
  lbTitleM = new QLabel(plHead);
  lbTitleM->setObjectName(QStringLiteral("lbTitleM"));
  lbTitleM->setFont(partFont(QStringLiteral("微软雅黑"), 26, true));
  lbTitleS1 = new QLabel(plHead);
  lbTitleS1->setObjectName(QStringLiteral("lbTitleS1"));
  lbTitleS1->setFont(partFont(QStringLiteral("微软雅黑"), 12));
  lbTitleS2 = new QLabel(plHead);
  lbTitleS2->setObjectName(QStringLiteral("lbTitleS2"));
  lbTitleS2->setFont(partFont(QStringLiteral("微软雅黑"), 12));
  titles->addStretch(1);
  titles->addWidget(lbTitleM);
  titles->addWidget(lbTitleS1);
  titles->addWidget(lbTitleS2);
  titles->addStretch(1);
  banner->addLayout(titles);
  banner->addStretch(1);

  BtnBarH = new QToolBar(plHead);
  BtnBarH->setObjectName(QStringLiteral("BtnBarH"));
  BtnBarH->setIconSize(QSize(designPx(32), designPx(32)));
  BtnBarH->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  BtnBarH->addAction(acNew);
  BtnBarH->addAction(acOpen);
  BtnBarH->addAction(acSave);
  BtnBarH->addAction(acExport);
  BtnBarH->addSeparator();
  BtnBarH->addAction(acMexprButton);
  BtnBarH->addAction(ac学生分班);
  BtnBarH->addAction(ac优化调节);
  BtnBarH->addAction(ac抽班主任);
  BtnBarH->addSeparator();
  BtnBarH->addAction(acPaike);
  // acNew only carries a menu, so the whole button has to open it. The button exists once the
  // action has been added, which is why this comes after addAction.
  barButton(BtnBarH, acNew)->setPopupMode(QToolButton::InstantPopup);
  banner->addWidget(BtnBarH, 0, Qt::AlignVCenter);

  lbTitleH = new QLabel(plHead);
  lbTitleH->setObjectName(QStringLiteral("lbTitleH"));
  lbTitleH->setFont(partFont(QStringLiteral("微软雅黑"), 20, true));
  banner->addWidget(lbTitleH, 0, Qt::AlignVCenter);

  // Body: the browser, the pages or the start picture, and the vertical bar on the right.
  auto *body = new QHBoxLayout;
  body->setContentsMargins(0, 0, 0, 0);
  body->setSpacing(0);
  // The body alone has a stretch factor, so it takes the spare height when the window grows, while
  // the header and the footer keep their own.
  root->addLayout(body, 1);
  pl0 = new TGradientPanel(this);
  pl0->setObjectName(QStringLiteral("pl0"));
  auto *bodyInner = new QVBoxLayout(pl0);
  bodyInner->setContentsMargins(designPx(6), designPx(4), designPx(6), designPx(6));
  bodyInner->setSpacing(0);
  pg = new QTabWidget(pl0);
  pg->setObjectName(QStringLiteral("pg"));
  pg->setTabsClosable(true);
  pg->setDocumentMode(false);
  pg->tabBar()->setElideMode(Qt::ElideRight);
  // The pages and the start picture both start hidden. OpenInstudioTab shows the former, and
  // showWelcome decides about the latter.
  pg->hide();
  bodyInner->addWidget(pg);
  img分班从此简单 = new TStartPicture(pl0);
  img分班从此简单->setObjectName(QStringLiteral("img分班从此简单"));
  img分班从此简单->hide();
  bodyInner->addWidget(img分班从此简单);
  body->addWidget(pl0, 1);
  // Qt emits currentChanged also when adding or removing a page moves the current index, not just
  // on a user's click. The functions that open and close pages therefore block the signals of pg
  // and call pgChange themselves.
  connect(pg, &QTabWidget::currentChanged, this, [this] { guardSlot(this, [&] { pgChange(); }); });
  connect(pg, &QTabWidget::tabCloseRequested, this,
          [this](int index) { guardSlot(this, [&] { pgClose(index); }); });

  BtnBarV = new TGradientPanel(this);
  BtnBarV->setObjectName(QStringLiteral("BtnBarV"));
  BtnBarV->setFixedWidth(designPx(206));
  auto *vbar = new QVBoxLayout(BtnBarV);
  vbar->setContentsMargins(designPx(10), designPx(10), designPx(10), designPx(10));
  BtnBarVTools = new QToolBar(BtnBarV);
  BtnBarVTools->setObjectName(QStringLiteral("BtnBarVTools"));
  BtnBarVTools->setOrientation(Qt::Vertical);
  BtnBarVTools->setIconSize(QSize(designPx(30), designPx(30)));
  BtnBarVTools->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  BtnBarVTools->setFont(partFont(QStringLiteral("微软雅黑"), 15, true));
  BtnBarVTools->addAction(acNew);
  BtnBarVTools->addAction(acOpen);
  BtnBarVTools->addAction(acSave);
  BtnBarVTools->addAction(acExport);
  BtnBarVTools->addSeparator();
  BtnBarVTools->addAction(acMexprButton);
  BtnBarVTools->addAction(ac学生分班);
  BtnBarVTools->addAction(ac抽班主任);
  BtnBarVTools->addSeparator();
  BtnBarVTools->addAction(acPaike);
  barButton(BtnBarVTools, acNew)->setPopupMode(QToolButton::InstantPopup);
  vbar->addWidget(BtnBarVTools);
  vbar->addStretch(1);
  plLink2 = new QWidget(BtnBarV);
  plLink2->setObjectName(QStringLiteral("plLink2"));
  auto *link2 = new QHBoxLayout(plLink2);
  link2->setContentsMargins(0, 0, 0, 0);
  link2->setAlignment(Qt::AlignCenter);
  vbar->addWidget(plLink2);
  body->addWidget(BtnBarV);

  // The contact: its picture and caption, moved into plLink1 or plLink2 by the orientation.
  plServiceQQ = new QWidget(plLink1);
  plServiceQQ->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
  auto *contact = new QHBoxLayout(plServiceQQ);
  contact->setContentsMargins(0, 0, 0, 0);
  contact->setSpacing(designPx(4));
  imgServiceQQ = new QLabel(plServiceQQ);
  imgServiceQQ->setObjectName(QStringLiteral("imgServiceQQ"));
  imgServiceQQ->setPixmap(commandIcon(TCommandIcon::Contact).pixmap(designPx(20)));
  lbServiceQQ = new QLabel(plServiceQQ);
  lbServiceQQ->setObjectName(QStringLiteral("lbServiceQQ"));
  lbServiceQQ->setFont(partFont(QStringLiteral("微软雅黑"), 13, true));
  for (QLabel *l : {imgServiceQQ, lbServiceQQ}) {
    l->setCursor(Qt::PointingHandCursor);
    // QLabel has no clicked signal, so eventFilter watches the mouse events of the picture and the
    // caption and treats both as one contact.
    l->installEventFilter(this);
  }
  contact->addWidget(imgServiceQQ);
  contact->addWidget(lbServiceQQ);
  link1->addWidget(plServiceQQ);

  // Footer.
  plMainFoot = new TGradientPanel(this);
  plMainFoot->setObjectName(QStringLiteral("plMainFoot"));
  auto *foot = new QHBoxLayout(plMainFoot);
  foot->setContentsMargins(designPx(12), designPx(4), designPx(12), designPx(4));
  foot->setSpacing(designPx(24));
  lbFootLeft1 = new QLabel(plMainFoot);
  lbFootLeft2 = new QLabel(plMainFoot);
  lbFootRight = new QLabel(plMainFoot);
  lbFootLeft1->setObjectName(QStringLiteral("lbFootLeft1"));
  lbFootLeft2->setObjectName(QStringLiteral("lbFootLeft2"));
  lbFootRight->setObjectName(QStringLiteral("lbFootRight"));
  foot->addWidget(lbFootLeft1);
  foot->addWidget(lbFootLeft2);
  foot->addStretch(1);
  foot->addWidget(lbFootRight);
  root->addWidget(plMainFoot);

  // This gives the window a definite arrangement from the start; FormShow applies the user's own
  // one later. It has to be last, as it touches both bars, lbTitleH and the contact.
  ApplyBtnBarHV(THV::H);
}

// --- state -----------------------------------------------------------------------------------

TInstudioTab *Tmainform::ActiveInstudioTab() const {
  // With no page open currentWidget is null, and a dynamic_cast of null is null. The two getters
  // below pass this on, so a null answer from them can simply mean that no task is active.
  return dynamic_cast<TInstudioTab *>(pg->currentWidget());
}

TInstudioForm *Tmainform::ActiveInstudioForm() const {
  TInstudioTab *tab = ActiveInstudioTab();
  return tab ? tab->TheInstudioForm() : nullptr;
}

TInst *Tmainform::ActiveInst() const {
  TInstudioTab *tab = ActiveInstudioTab();
  return tab ? tab->Inst() : nullptr;
}

bool Tmainform::embedWeb() const {
  return ClientUser().EmbedWeb;
}

// --- showing ---------------------------------------------------------------------------------

void Tmainform::showEvent(QShowEvent *event) {
  // Spontaneous show events come from the window system, for example when a minimised window is
  // restored. They are skipped, so the texts and marks are reloaded only when the program itself
  // shows the window.
  if (!event->spontaneous())
    guardSlot(this, [&] { FormShow(); });
  QWidget::showEvent(event);
}

// Copies the user's settings, the brand's texts and the program state into the window. It runs at
// every show made by the program, so each value is set outright and nothing relies on what an
// earlier show left.
void Tmainform::FormShow() {
  const TClientUser &cu = ClientUser();
  const TCUV &v = cu.cuv;
  const TBrandInfo &brand = BrandInfo();
  const TProgramState &state = ProgramState();

  setWindowTitle(MainFormCaption(v.iv_MFM_Caption, brand.MFM_Caption, CurrentUserCode()));
  // An empty title falls back to the brand name followed by 分班.
  lbTitleM->setText(!v.TitleM.isEmpty() ? v.TitleM : brand.NameCH + QStringLiteral("分班"));
  lbTitleS1->setText(v.TitleS1);
  lbTitleS2->setText(v.TitleS2);
  lbTitleS1->setVisible(!v.TitleS1.isEmpty());
  lbTitleS2->setVisible(!v.TitleS2.isEmpty());
  lbTitleH->setText(v.TitleH);
  // A footer text that is switched off is emptied, and the label stays in the row.
  lbFootLeft1->setText(v.iv_MFM_leftLower1 ? brand.MFM_leftLower1 : QString());
  lbFootLeft2->setText(v.iv_MFM_leftLower2 ? brand.MFM_leftLower2 : QString());
  lbFootRight->setText(v.iv_MFM_RightLower ? brand.MFM_RightLower : QString());

  acOpen->setVisible(v.iv_Open);
  acSave->setVisible(v.iv_Save);
  acPaike->setText(brand.NameCH + QStringLiteral("排课"));
  acPaike->setToolTip(QStringLiteral("同系列精品软件之【") + brand.NameCH +
                      QStringLiteral("排课】,敬请体验！"));
  // The command needs both a page to open and the user's permission flag; if either is missing it
  // disappears from both tool bars. Help and homepage follow the same rule.
  acPaike->setVisible(!brand.PagePaike.isEmpty() && v.iv_Paike);
  acHelp->setVisible(!brand.PageHelp.isEmpty() && v.iv_PageHelp);
  acHomepage->setVisible(!brand.PageHome.isEmpty() && v.iv_PageHome);
  acLeaveWord->setVisible(v.iv_LeaveWord);
  acAbout->setVisible(v.iv_About);

  const QString contact = state.AccountServiceContact;
  lbServiceQQ->setText(ServiceContactCaption(contact));
  // A messenger number is shown as the tool tip, while a web contact gets none.
  lbServiceQQ->setToolTip(TBrandInfo::IsWebContact(contact) ? QString() : contact);
  plServiceQQ->setVisible(!contact.isEmpty() && v.iv_ServiceQQ);

  // setChecked emits toggled but not triggered, so loading the marks here does not run the command
  // handlers.
  ac分值显示->setChecked(v.iv_M);
  ac分班结果异常警示->setChecked(v.iv_RetAllert);
  ac显示预设班级->setChecked(cu.预涉可见);
  ac学生分班场景效果启用->setChecked(cu.生VFX);
  ac教师抽班场景效果启用->setChecked(cu.师VFX);
  // A limit of -1 hides the locking command; any other value, 0 included, shows it.
  ac学生分班限次锁定->setVisible(cu.生llTimes != -1);
  ac教师抽班限次锁定->setVisible(cu.师llTimes != -1);

  // The contact's visibility has been set above, and it has to be, because ApplyBtnBarHV carries
  // that state over when it moves the contact to the other bar.
  ApplyBtnBarHV(v.BtnBarHV);
  // The head-teacher buttons stay hidden until a task page is active.
  TurnToInstudioTab(ActiveInstudioTab());
}

// Switches between the horizontal bar in the header and the vertical bar at the right edge.
// lbTitleH appears only with the vertical bar, where it takes the room that BtnBarH leaves in the
// banner.
void Tmainform::ApplyBtnBarHV(THV hv) {
  const bool vertical = hv == THV::V;
  BtnBarH->setVisible(!vertical);
  BtnBarV->setVisible(vertical);
  lbTitleH->setVisible(vertical);
  QWidget *target = vertical ? plLink2 : plLink1;
  if (plServiceQQ->parentWidget() != target) {
    // Changing a widget's parent can hide it, so its state is saved and put back. isHidden tells
    // the contact's own state, whereas isVisible would also be false when just a parent is hidden.
    const bool shown = !plServiceQQ->isHidden();
    target->layout()->addWidget(plServiceQQ);
    plServiceQQ->setVisible(shown);
  }
  if (!vertical)
    BtnBarH->update();
  // The mark is always set from the arrangement really applied, whether the call came from the
  // settings or from somewhere else.
  ac主界面右侧显示工具栏->setChecked(vertical);
}

// Prepares the welcome area for the user who has logged in, then shows the login message and opens
// the login page. The browser is made at most once and kept, so a later login with the web page
// enabled navigates the existing one.
void Tmainform::DoAfterUserLogin() {
  const TClientUser &cu = ClientUser();
  img分班从此简单->setImageIndex(ProgramState().LunaStyleActive ? 0 : 1);
  if (cu.EmbedWeb && !m_browser) {
    QString whyNot;
    // The factory may return nothing and give its reason in whyNot. That is no error for the user:
    // m_browser stays empty, and showWelcome falls back to the start picture.
    m_browser = welcomeBrowserFactory()(pl0, *this, whyNot);
    if (m_browser) {
      m_browser->widget()->hide();
      // Index 0 puts the browser above the pages and the start picture in the column. The cast
      // holds because buildLayout gives pl0 a QVBoxLayout.
      static_cast<QBoxLayout *>(pl0->layout())->insertWidget(0, m_browser->widget());
    } else {
      qWarning().noquote() << "welcome page: no embedded browser:" << whyNot
                           << "- the start picture shows instead";
    }
  }
  if (cu.EmbedWeb && m_browser) {
    const QString local = WelcomePagePath();
    const QString address = BrandInfo().PageWelcome;
    // The local page has priority. If the file exists but cannot be shown, the web address is not
    // tried and the start picture is used; the address counts only when there is no local file. An
    // empty address is skipped without a log entry.
    if (WelcomePageShowable())
      m_browser->navigate(QUrl::fromLocalFile(local));
    else if (QFile::exists(local)) {
      // A page that large would take the browser's memory at every start.
      qWarning().noquote() << "welcome page: larger than" << kMaxWelcomePageBytes
                           << "bytes, the start picture shows instead";
      m_welcomeFailed = true;
    } else if (TBrandInfo::IsOpenableAddress(address))
      m_browser->navigate(QUrl(address));
    else if (!address.isEmpty())
      qWarning().noquote() << "welcome page: the address is no web address:" << address;
  }
  // This follows the choice of page, because m_welcomeFailed may have been set there. With a task
  // open, the welcome area stays out of the way.
  if (pg->count() == 0)
    showWelcome();
  if (!cu.TipInfo.LoginAfterMessage.isEmpty())
    ShowMessageForm(this, cu.TipInfo.LoginAfterMessage, QString());
  // The result is dropped on purpose of the flow: a page the program opens by itself is only
  // logged on failure, while OpenClickedPage also tells the user.
  OpenServicePage(cu.TipInfo.LoginAfterPage);
}

// Shows exactly one of the two, the browser or the start picture. The browser needs the user's
// setting, a browser that was created, and no recorded failure; if one of these is missing, the
// picture appears.
void Tmainform::showWelcome() {
  const bool browser = embedWeb() && m_browser && !m_welcomeFailed;
  if (m_browser)
    m_browser->widget()->setVisible(browser);
  img分班从此简单->setVisible(!browser);
}

void Tmainform::hideWelcome() {
  if (m_browser)
    m_browser->widget()->hide();
  img分班从此简单->hide();
}

// Returns false only if an address was given and could not be opened. An empty address counts as
// success, so callers can pass an unset one without a check and OpenClickedPage shows no message
// for it.
bool Tmainform::OpenServicePage(const QString &address) {
  if (address.isEmpty())
    return true;
  if (!TBrandInfo::IsOpenableAddress(address)) {
    qWarning().noquote() << "not opened, no web address:" << address;
    return false;
  }
  if (OpenUrl(QUrl(address)))
    return true;
  qWarning().noquote() << "no program opened" << address;
  return false;
}

void Tmainform::OpenClickedPage(const QString &address) {
  if (!OpenServicePage(address))
    TellPageNotOpened(address);
}

// --- tool-bar state --------------------------------------------------------------------------

void Tmainform::setHeadTeacherButtonsVisible(bool visible) {
  // This action covers the buttons on both bars and the menu entry. The drop-down button on the
  // menu bar is a separate widget and needs its own action hidden as well.
  ac抽班主任->setVisible(visible);
  acMtn抽班主任->setVisible(visible);
}

// Gives the segment-balance button on both bars the drop-down of the active task, or takes it away
// for null. The menu is not owned by the buttons, so a page's menu stays with its form.
void Tmainform::mexprDropDown(QMenu *menu) {
  for (QToolBar *bar : {BtnBarH, BtnBarVTools}) {
    QToolButton *b = barButton(bar, acMexprButton);
    if (!b)
      continue;
    b->setMenu(menu);
    // With a menu the button is split, so a click on its body still runs the command. Without one
    // it goes back to a plain button with no arrow.
    b->setPopupMode(menu ? QToolButton::MenuButtonPopup : QToolButton::DelayedPopup);
  }
}

// Sets the shared actions for a task. CSPNone sets the same group for no task, so a property
// changed here must be handled there too, or it would keep the value of the last task. The page of
// Inst should already be the active one, since the drop-down is taken from the active form.
void Tmainform::CSPInst(TInst *Inst) {
  if (!Inst) {
    CSPNone();
    return;
  }
  m_mexprButtonsLive = Inst->OMubject != nullptr;
  TInstudioForm *form = ActiveInstudioForm();
  mexprDropDown(form ? form->pmMexprs_() : nullptr);
  // When students and head teachers are drawn together, the separate head-teacher draw is hidden,
  // and the pair of mode entries below shows which way is active.
  setHeadTeacherButtonsVisible(!Inst->生师ExecTogether);
  // A value of -1 means that no limit is in force. With llTimes at 3 the reset command is visible
  // and the lock is checked; with -1 the command is hidden and the lock unchecked.
  ac学生分班撤销复位->setVisible(Inst->生Execinfo.llTimes != -1);
  ac教师抽班撤销复位->setVisible(Inst->师Execinfo.llTimes != -1);
  ac生师合抽->setChecked(Inst->生师ExecTogether);
  ac生师分抽->setChecked(!Inst->生师ExecTogether);
  ac学生分班限次锁定->setChecked(Inst->生Execinfo.llTimes != -1);
  ac教师抽班限次锁定->setChecked(Inst->师Execinfo.llTimes != -1);
}

// Neither of the two mode entries is checked here, because both describe a task. The button flag
// goes back to true, so it does not keep a false value from the last task.
void Tmainform::CSPNone() {
  m_mexprButtonsLive = true;
  mexprDropDown(nullptr);
  setHeadTeacherButtonsVisible(false);
  ac生师合抽->setChecked(false);
  ac生师分抽->setChecked(false);
  ac学生分班限次锁定->setChecked(false);
  ac教师抽班限次锁定->setChecked(false);
  ac学生分班撤销复位->setVisible(false);
  ac教师抽班撤销复位->setVisible(false);
}

// The search runs through all descendants, so it also finds actions owned by menus and by widgets
// on the pages, not just those made by command.
QList<QAction *> Tmainform::CommandActions() const {
  // Qt's own parts of the bars (named "qt_...", such as the overflow button's menu) keep the
  // state Qt gives them.
  const auto qtPart = [this](const QObject *o) {
    // The climb from the action to the window looks at each parent's name, as the name can sit on
    // a widget above the action and not on the action itself. It stops at the window.
    for (; o && o != this; o = o->parent())
      if (o->objectName().startsWith(QLatin1String("qt_")))
        return true;
    return false;
  };
  QList<QAction *> actions = findChildren<QAction *>();
  actions.removeIf([&](const QAction *a) { return qtPart(a); });
  return actions;
}

void Tmainform::ApplyCommandRules() {
  // Enabling a hidden action marks it enabled for when it shows (it reads as disabled while
  // hidden).
  for (QAction *a : CommandActions())
    a->setEnabled(true);
  // The task's own settings are applied again after the general enabling, so the visibility and
  // marks of the active page, or of none, are up to date.
  TurnToInstudioTab(ActiveInstudioTab());
}

void Tmainform::TurnToInstudioTab(TInstudioTab *tab) {
  if (tab)
    CSPInst(tab->Inst());
  else
    CSPNone();
}

// --- pages -----------------------------------------------------------------------------------

TInstudioTab *Tmainform::OpenInstudioTab(TInst *Inst) {
  // Creates the page for a task, makes it current and returns it. The signals of pg are blocked
  // meanwhile, so pgChange runs once at the end, on a finished page, and not while the page is
  // being added.
  TInstudioTab *tab = nullptr;
  {
    // The page is built whole before the window turns to it.
    const QSignalBlocker block(pg);
    tab = new TInstudioTab(Inst, pg);
    // setCurrentWidget works only for a widget that is already a page, so this relies on the
    // TInstudioTab constructor having added the page to pg.
    pg->setCurrentWidget(tab);
  }
  if (TInstudioForm *form = tab->TheInstudioForm())
    connect(form->pmMexprs_(), &QMenu::triggered, this, [this](QAction *item) {
      // Each menu entry carries its number in its data, so one connection serves the whole menu,
      // including entries added to it later.
      guardSlot(this, [&] { miMexpr_Click(item->data().toInt()); });
    });
  pg->show();
  // The signal was blocked above, so the switch to the new task has to be made by hand: current
  // task, shared actions and hidden welcome area.
  pgChange();
  return tab;
}

void Tmainform::pgChange() {
  TInstudioTab *tab = ActiveInstudioTab();
  if (!tab) {
    TurnToInstudioTab(nullptr);
    return;
  }
  // The task is made current before the actions are updated, so whatever TurnToInstudioTab calls
  // finds the right one.
  SetCurrentInst(tab->Inst());
  TurnToInstudioTab(tab);
  hideWelcome();
}

void Tmainform::pgClose(int index) {
  // The index comes from the cross on a tab, which need not be the active one. With page 0 active
  // and the cross of page 2 clicked, page 2 is first brought to the front, which runs pgChange for
  // it, and is then closed.
  auto *tab = dynamic_cast<TInstudioTab *>(pg->widget(index));
  if (!tab)
    return;
  // The page to close becomes the active page, and its task the current task.
  if (pg->currentIndex() != index)
    pg->setCurrentIndex(index);
  closeInstudioTab(tab);
}

void Tmainform::closeInstudioTab(TInstudioTab *tab) {
  // The task is read out first, because it is still needed for RemoveInst after the page has been
  // destroyed.
  TInst *inst = tab->Inst();
  {
    // Removing the current page makes Qt choose another one and emit currentChanged. Blocked here,
    // that signal cannot start pgChange while the page is gone but its task is still being
    // removed.
    const QSignalBlocker block(pg);
    SetCurrentInst(inst);
    // The page with its views goes before the task they show.
    tab->Destroy();
    InstManager()->RemoveInst(inst);
  }
  // After the last page the empty tab widget is hidden, and the welcome area and the state without
  // a task return. Otherwise Qt has already picked a neighbouring page, and pgChange makes its
  // task current.
  if (pg->count() == 0) {
    pg->hide();
    showWelcome();
    TurnToInstudioTab(nullptr);
  } else {
    pgChange();
  }
}

void Tmainform::CloseAllInstTabs() {
  // Going from the last page down keeps the remaining indexes valid: with three pages the order is
  // 2, 1, 0, and removing one does not shift those still to come.
  for (int i = pg->count() - 1; i >= 0; --i) {
    pg->setCurrentIndex(i);
    if (auto *tab = ActiveInstudioTab())
      closeInstudioTab(tab);
  }
}

// --- closing and logout ----------------------------------------------------------------------

void Tmainform::closeEvent(QCloseEvent *event) {
  // The event is refused first and accepted only at the very end. A "no" from the user, a failed
  // logout or an exception caught by guardSlot thus leaves the window open.
  event->ignore();
  guardSlot(this, [&] {
    if (!prompter().confirmYesNo(QStringLiteral("确定要退出程序吗？！"), kHint))
      return;
    // Without a logged-in user there is nothing to log out, so the pages are not closed here and
    // the window just closes.
    if (!CurrentUserCode().isEmpty()) {
      DoBeforeUserLogout();
      try {
        GetISr()->Logout(CurrentUserCode(), CurrentPassword());
      } catch (const SoapTransportError &) {
        // The window stays open, with its handler back, and says why.
        setExceptionHandler(
            [this](QObject *sender, std::exception_ptr error) { HandleException(sender, error); });
        m_handlerInstalled = true;
        HandleException(this, std::current_exception());
        return;
      } catch (const KwError &e) {
        // DoBeforeUserLogout has taken the handler out, so it must be put back for a window that
        // stays open. The pages closed before the logout are not opened again.
        setExceptionHandler(
            [this](QObject *sender, std::exception_ptr error) { HandleException(sender, error); });
        m_handlerInstalled = true;
        prompter().inform(e.message(), QString(), PromptIcon::Error);
        return;
      }
    }
    event->accept();
  });
}

// Closes the pages, removes the exception handler, then shows the logout message and opens the
// logout page. A caller that keeps the window open afterwards has to install the handler again, as
// closeEvent does.
void Tmainform::DoBeforeUserLogout() {
  while (pg->count() > 0) {
    // Page 0 is closed again and again until none is left. Making it current first also makes its
    // task the current one through pgChange.
    pg->setCurrentIndex(0);
    if (auto *tab = ActiveInstudioTab())
      closeInstudioTab(tab);
  }
  if (m_handlerInstalled) {
    setExceptionHandler({});
    // Clearing the flag keeps the destructor from removing a handler that this window no longer
    // has.
    m_handlerInstalled = false;
  }
  const TTipInfo &tips = ClientUser().TipInfo;
  if (!tips.LogoutBeforeMessage.isEmpty())
    ShowMessageForm(this, tips.LogoutBeforeMessage, QString());
  OpenServicePage(tips.LogoutBeforePage);
}

void Tmainform::HandleException(QObject *sender, std::exception_ptr error) {
  defaultExceptionHandler(sender, error);
}

// --- welcome browser -------------------------------------------------------------------------

bool Tmainform::wbBeforeNavigate2(const QUrl &url) {
  return guardCall(this, true, [&] {
    // A link for a new task opens the same menu as the new-task button, at the mouse pointer, and
    // answers false. Any other address answers true.
    if (!IsNewTaskLink(url))
      return true;
    pmNew->popup(QCursor::pos());
    return false;
  });
}

void Tmainform::wbNavigateComplete2() {
  guardSlot(this, [&] {
    // A completed load clears an earlier failure, so the next showWelcome can choose the browser
    // again. The browser is brought back at once only if no page is open and the user's setting
    // allows it.
    m_welcomeFailed = false;
    if (m_browser && m_browser->widget()->isHidden() && pg->count() == 0 && embedWeb()) {
      m_browser->widget()->show();
      img分班从此简单->hide();
    }
  });
}

void Tmainform::wbNavigateError(const QUrl &url) {
  guardSlot(this, [&] {
    // The address goes to the log and the user sees a general text. m_welcomeFailed is left alone,
    // so unlike in wbEngineFailed the window does not switch to the start picture.
    qWarning().noquote() << "welcome page did not load:" << url.toString();
    prompter().inform(kWelcomeFailedText, QString(), PromptIcon::None);
  });
}

bool Tmainform::wbShowContextMenu(Qt::KeyboardModifiers modifiers) {
  // The browser's context menu is allowed only while Ctrl is held.
  return modifiers.testFlag(Qt::ControlModifier);
}

void Tmainform::wbEngineFailed(const QString &reason) {
  guardSlot(this, [&] {
    qWarning().noquote() << "welcome page: the browser stopped:" << reason
                         << "- the start picture shows instead";
    // The flag outlasts this call, so the start picture is also used when the last page is closed
    // later. If a page is open now, nothing visible changes yet.
    m_welcomeFailed = true;
    if (pg->count() == 0)
      showWelcome();
  });
}

// --- contact ---------------------------------------------------------------------------------

bool Tmainform::eventFilter(QObject *watched, QEvent *event) {
  // A press goes to lbServiceQQMouseDown for the copy menu, and a left release counts as a click.
  // The events are only observed: the call to the base class lets them go on to the label.
  if (watched == lbServiceQQ || watched == imgServiceQQ) {
    if (event->type() == QEvent::MouseButtonPress) {
      auto *e = static_cast<QMouseEvent *>(event);
      guardSlot(this, [&] { lbServiceQQMouseDown(e->button(), e->globalPosition().toPoint()); });
    } else if (event->type() == QEvent::MouseButtonRelease) {
      auto *e = static_cast<QMouseEvent *>(event);
      auto *w = static_cast<QWidget *>(watched);
      // The label that got the press also gets the release, even when the pointer has left it. The
      // position check lets the user cancel a click by dragging away before letting go.
      if (e->button() == Qt::LeftButton && w->rect().contains(e->position().toPoint()))
        guardSlot(this, [&] { lbServiceQQClick(); });
    }
  }
  return QWidget::eventFilter(watched, event);
}

// The kind of contact decides the action: a web contact opens as a page, a messenger number opens
// a chat, and anything else is only logged.
void Tmainform::lbServiceQQClick() {
  const QString contact = ProgramState().AccountServiceContact;
  if (contact.isEmpty())
    return;
  if (TBrandInfo::IsWebContact(contact)) {
    OpenClickedPage(contact);
  } else if (TBrandInfo::IsMessengerNumber(contact)) {
    if (!OpenUrl(messengerChatUrl(contact)))
      TellChatNotOpened(contact);
  } else {
    qWarning().noquote() << "contact not opened, no messenger number:" << contact;
  }
}

void Tmainform::lbServiceQQMouseDown(Qt::MouseButton button, const QPoint &globalPos) {
  const QString contact = ProgramState().AccountServiceContact;
  // A web contact has no number to copy, so it gets no menu. popup emits aboutToShow, which lets
  // pmQQCopyPopup fill the menu just before it appears.
  if (button == Qt::RightButton && !TBrandInfo::IsWebContact(contact))
    pmQQCopy->popup(globalPos);
}

void Tmainform::pmQQCopyPopup() {
  const QString contact = ProgramState().AccountServiceContact;
  // The entry is added at the first opening; later ones find the menu filled and leave it as it
  // is, so entries do not pile up.
  if (!pmQQCopy->isEmpty() || contact.isEmpty() || TBrandInfo::IsWebContact(contact))
    return;
  QAction *item = pmQQCopy->addAction(QStringLiteral("QQ号复制:") + contact);
  // The entry's text has a prefix, so the bare number is kept in the tool tip, and the connection
  // below copies it from there to the clipboard.
  item->setToolTip(contact);
  connect(item, &QAction::triggered, this,
          [item] { QGuiApplication::clipboard()->setText(item->toolTip()); });
}
