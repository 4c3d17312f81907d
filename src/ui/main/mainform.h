#pragma once
// The client's main window: the titles, the two tool bars and the menu bar, the pages of
// the open tasks, the welcome page (embedded browser) or the start picture while no task
// is open, the service contact, closing and logout, and every command of the window.
//
// One QAction per command: the horizontal bar, the vertical bar and the menus share it, so
// a command's caption, visibility and check mark are set in one place. A checkable command
// gets its mark from its handler only: the mark Qt flips on a click is put back before the
// handler runs, and the handler sets the new mark when the change happens.
//
// Commands whose work lives elsewhere (runs, storage, task and account dialogs, the
// new-task wizard) run their guards here and then call the routine of MainCommands()
// (maincommands.h).
//
// The active page's task is always the current task of the model.

#include "foundation/smallrecords.h"
#include "ui/main/welcomebrowser.h"

#include <QPointer>
#include <QWidget>

#include <exception>
#include <functional>
#include <memory>

class QAction;
class QLabel;
class QMenu;
class QTabWidget;
class QToolBar;
class QToolButton;
class QBoxLayout;
class TGradientPanel;
class TStartPicture;
class TInst;
class TInstudioTab;
class TInstudioForm;

class Tmainform : public QWidget, private WelcomeBrowserEvents {
  Q_OBJECT
public:
  // Creation (before the login): builds the window, hidden, with no page (CSPNone), and
  // installs HandleException as the application's exception handler.
  explicit Tmainform(QWidget *Owner = nullptr);
  ~Tmainform() override;

  // Opens an address with the desktop's program for it (tests install their own): false
  // when no program took it.
  static std::function<bool(const QUrl &)> OpenUrl;
  // Opens a page the service or the brand names through OpenUrl: only http and https
  // addresses with a host (TBrandInfo::IsOpenableAddress); nothing for an empty text.
  // False when a page was named and is not open (no web address, or nothing opened it).
  static bool OpenServicePage(const QString &address);
  // A link the operator clicked: as OpenServicePage, and when the page is not open the
  // operator is told so, with its address (TellPageNotOpened).
  static void OpenClickedPage(const QString &address);

  // --- layout ---
  TGradientPanel *plHead;
  QLabel *imgProduct;
  QLabel *lbTitleM;
  QLabel *lbTitleS1;
  QLabel *lbTitleS2;
  QLabel *lbTitleH;
  QToolBar *BtnBarH;
  QWidget *plLink1;
  QToolBar *ToolbarMenus;
  TGradientPanel *pl0;
  QTabWidget *pg;
  TStartPicture *img分班从此简单;
  TGradientPanel *BtnBarV;
  QToolBar *BtnBarVTools;
  QWidget *plLink2;
  TGradientPanel *plMainFoot;
  QLabel *lbFootLeft1;
  QLabel *lbFootLeft2;
  QLabel *lbFootRight;
  QWidget *plServiceQQ;
  QLabel *imgServiceQQ;
  QLabel *lbServiceQQ;
  QMenu *pmQQCopy;

  // --- menus and menu buttons ---
  QMenu *pmNew;
  QMenu *pm任务;
  QMenu *pm新建分班任务;
  QMenu *pm设置;
  QMenu *pm学生分班;
  QMenu *pm抽班主任;
  QMenu *pmSYS;
  QToolButton *mtn任务;
  QToolButton *mtn设置;
  QToolButton *mtn分班;
  QToolButton *mtn抽班主任;
  QToolButton *mtnExport;
  QToolButton *mtnSYS;

  // --- commands ---
  QAction *acNew; // the drop-down "新建任务" buttons (pmNew)
  QAction *acOpen;
  QAction *acSave;
  QAction *acExport;
  QAction *acClose;
  QAction *acMexprButton; // the two "分段均衡" buttons
  QAction *acMexpr;       // "【分段均衡】" of the settings menu
  QAction *ac学生分班;
  QAction *ac抽班主任;
  QAction *ac清除学生分班结果;
  QAction *ac学生分班撤销复位;
  QAction *ac清除教师抽班结果;
  QAction *ac教师抽班撤销复位;
  QAction *ac调班;
  QAction *ac优化调节;
  QAction *acInstInfo;
  QAction *acBans;
  QAction *ac班主任;
  QAction *acSans;
  QAction *acKuns;
  QAction *ac学生分班场景效果启用;
  QAction *ac教师抽班场景效果启用;
  QAction *ac学生分班限次锁定;
  QAction *ac教师抽班限次锁定;
  QAction *ac生师合抽;
  QAction *ac生师分抽;
  QAction *ac重启程序;
  QAction *ac修改密码;
  QAction *ac分班轨数设置;
  QAction *ac异常分值警告;
  QAction *acMEX;
  QAction *ac主界面右侧显示工具栏;
  QAction *ac显示预设班级;
  QAction *ac分值显示;
  QAction *ac分班结果异常警示;
  QAction *ac现场效果新建任务;
  QAction *acAbout;
  QAction *acLeaveWord;
  QAction *acHelp;
  QAction *acHomepage;
  QAction *acPaike;
  // The menu-bar button "抽班主任" as a tool-bar item (hidden with the head-teacher buttons).
  QAction *acMtn抽班主任;

  // --- state ---
  TInstudioTab *ActiveInstudioTab() const;
  TInstudioForm *ActiveInstudioForm() const;
  TInst *ActiveInst() const;
  // The per-subject items appended to the settings menu at its last popup.
  const QList<QAction *> &FmiArrayMexpr() const { return m_miArrayMexpr; }
  // The embedded browser, or none (no browser engine, or the profile does not embed it).
  WelcomeBrowser *Browser() const { return m_browser.get(); }
  // Whether the "分段均衡" buttons reach MexprClick on a click.
  bool MexprButtonsLive() const { return m_mexprButtonsLive; }

  // --- window ---
  // Texts and visibility from the profile and the brand record (runs when the window shows).
  void FormShow();
  // After a successful login: the welcome page or the start picture, and the service's
  // after-login notice and page.
  void DoAfterUserLogin();
  // Before the logout: every page closes (without a save question), the application
  // handler is removed, and the service's before-logout notice and page show.
  void DoBeforeUserLogout();
  // Closes every page, last first.
  void CloseAllInstTabs();
  void CSPInst(TInst *Inst);
  void CSPNone();
  // Every action of the window: the commands, their menus' and bars' items and those of the
  // pages, but Qt's own parts of the bars. A command that waits or runs disables them all
  // (TCommandsOff).
  QList<QAction *> CommandActions() const;
  // The window's rules for its actions: none is disabled by a rule (a command that does not
  // apply is hidden, or refuses through its guards), so every action is enabled again; then
  // the bars and menus follow the active page (TurnToInstudioTab).
  void ApplyCommandRules();
  void TurnToInstudioTab(TInstudioTab *tab);
  // The application's exception handler while the window lives: a service transport failure
  // shows "服务连接失败，请检查网络", anything else is dropped (with a line in the log).
  void HandleException(QObject *sender, std::exception_ptr error);
  // Opens a page for a task that has none and makes it the active page.
  TInstudioTab *OpenInstudioTab(TInst *Inst);
  // The page control changed its page / asks to close the page at index.
  void pgChange();
  void pgClose(int index);
  // Applies a tool-bar orientation.
  void ApplyBtnBarHV(THV hv);

  // --- contact ---
  void lbServiceQQClick();
  void lbServiceQQMouseDown(Qt::MouseButton button, const QPoint &globalPos);
  void pmQQCopyPopup();

  // --- menu popups ---
  void pmNewPopup();
  void pm任务Popup();
  void pm学生分班Popup();
  void pm设置Popup();

  // --- commands ---
  void NewTaskWithClassCount(int n);
  void btnOpenClick();
  void BtnSaveClick();
  void btnExportClick();
  void miCloseClick();
  void Btn学生分班Click();
  void btn抽班主任Click();
  void mi清除学生分班结果Click();
  void mi学生分班撤销复位Click();
  void mi清除教师抽班结果Click();
  void mi教师抽班撤销复位Click();
  void mi调班Click();
  void btn优化调节Click();
  void miInstInfoClick();
  void miBansClick();
  void mi班主任Click();
  void BtnSansClick();
  void miKunsClick();
  void btnMexprClick();
  void MexprClick();
  void miMexpr_Click(int tag);
  void mi学生分班场景效果启用Click();
  void mi教师抽班场景效果启用Click();
  void mi学生分班限次锁定Click();
  void mi教师抽班限次锁定Click();
  void mi生师合抽Click();
  void mi生师分抽Click();
  void mi重启程序Click();
  void mi修改密码Click();
  void mi分班轨数设置Click();
  void mi异常分值警告Click();
  void miMEXClick();
  void mi主界面右侧显示工具栏Click();
  void mi显示预设班级Click();
  void mi分值显示Click();
  void mi分班结果异常警示Click();
  void mi现场效果新建任务Click();
  void btnAboutClick();
  void mtbLeaveWordClick();
  void mtbHelpClick();
  void mtbHomepageClick();
  void btnPaikeClick();

  // --- the run commands (their routines are installed in MainCommands()) ---
  void Do执行学生分班();
  void Do执行教师抽班();
  bool tryDo清除学生分班结果();
  void Do学生分班撤销复位();
  bool tryDo清除教师抽班结果();
  void Do教师抽班撤销复位();

protected:
  void showEvent(QShowEvent *event) override;
  void closeEvent(QCloseEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  // WelcomeBrowserEvents
  bool wbBeforeNavigate2(const QUrl &url) override;
  void wbNavigateComplete2() override;
  void wbNavigateError(const QUrl &url) override;
  bool wbShowContextMenu(Qt::KeyboardModifiers modifiers) override;
  void wbEngineFailed(const QString &reason) override;

  void buildActions();
  void buildMenus();
  void buildLayout();
  QAction *command(const QString &text, void (Tmainform::*handler)(), bool checkable = false);
  void fillClassCountItems(QMenu *menu);
  // Shows the browser (EmbedWeb and a browser) or the start picture while no page is open.
  void showWelcome();
  void hideWelcome();
  bool embedWeb() const;
  void closeInstudioTab(TInstudioTab *tab);
  void setHeadTeacherButtonsVisible(bool visible);
  // The account options stored through the service: flips value through the call and
  // answers whether the service accepted.
  bool updateAccountOption(QAction *item, bool &value, const std::function<bool(bool)> &send);
  // The draw-count lock switch of the students (sb 生) or the head teachers (sb 师).
  void toggleDrawLimit(int draw);
  void mexprDropDown(QMenu *menu);

  std::unique_ptr<WelcomeBrowser> m_browser;
  QList<QAction *> m_miArrayMexpr;
  bool m_mexprButtonsLive = true;
  bool m_welcomeFailed = false;
  bool m_handlerInstalled = false;
};

// The program's main window while it exists.
extern QPointer<Tmainform> mainform;
