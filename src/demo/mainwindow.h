#pragma once
// The main window of the walkthrough: three tool buttons, each in turn in a red frame with
// a green pointer, over the pictures of the client before a task, after the task was
// created and after the division. Steps (every control of the step table is set):
//
//   control                                   CSP1 (start)  CSP2 (task)  CSP3 (divided)
//   Shape1, 指示1, Image1, btn分班之旅         shown         hidden       hidden
//   "新建任务"                                 enabled       disabled     disabled
//   Shape2, 指示2, Image2                      hidden        shown        hidden
//   "一键分班"                                 disabled      enabled      disabled
//   Shape3, 指示3, Image3                      hidden        hidden       shown
//   "导出结果"                                 disabled      disabled     enabled
//
// Play() runs the pretend login and then shows the window at CSP1; the export step asks
// whether to play again. The program ends when the login is cancelled or the window is
// closed (programEnded); a replay only hides the window while the login shows.

#include <QWidget>

class QLabel;
class QMenu;
class QToolButton;
class PointerLabel;
class RedFrame;
class StartButton;

class DemoMainWindow : public QWidget {
  Q_OBJECT
public:
  explicit DemoMainWindow(QWidget *parent = nullptr);

  // Hides the window and shows the login form: cancelled, the program ends; else the window
  // shows at CSP1.
  void Play();
  void CSP1();
  void CSP2();
  void CSP3();

  // Walkthroughs finished with the export (`FPlayedCount`).
  int PlayedCount() const { return FPlayedCount; }
  // Whether the program has ended (the login was cancelled or the window closed).
  bool Ended() const { return FEnded; }

  // Header
  QLabel *LbTitle = nullptr;
  QLabel *LbSubtitle = nullptr;
  QToolButton *BtnNew = nullptr;
  QToolButton *BtnExecute = nullptr;
  QToolButton *btnExport = nullptr;
  RedFrame *Shape1 = nullptr;
  RedFrame *Shape2 = nullptr;
  RedFrame *Shape3 = nullptr;
  PointerLabel *指示1 = nullptr;
  PointerLabel *指示2 = nullptr;
  PointerLabel *指示3 = nullptr;
  QList<QToolButton *> FeatureButtons; // 高分均衡, 低分均衡, 互斥分散, 优化调节 (disabled)
  QToolButton *BtnSystem = nullptr;
  QMenu *pmSystem = nullptr;
  QToolButton *BtnHelp = nullptr;
  QToolButton *BtnHomePage = nullptr;
  QLabel *LbContact1 = nullptr;
  QLabel *LbContact2 = nullptr;
  // Client
  QLabel *Image1 = nullptr;
  QLabel *Image2 = nullptr;
  QLabel *Image3 = nullptr;
  StartButton *btn分班之旅 = nullptr;
  // Footer
  QLabel *LbSlogan = nullptr;
  QLabel *LbRights = nullptr;

public slots:
  // "新建任务" and the start button: the new-task form; OK gives CSP2, else CSP1.
  void BtnNewClick();
  // "一键分班": the division progress window, the message, CSP3.
  void BtnExecuteClick();
  // "导出结果": the export progress window, the result picture, the end and the replay
  // question.
  void btnExportClick();
  // "访问官方网站": the home page in the default browser.
  void BtnHomePageClick();

signals:
  void programEnded();

protected:
  void closeEvent(QCloseEvent *event) override;

private:
  void buildHeader();
  void endProgram();

  int FPlayedCount = 0;
  bool FEnded = false;
  bool FPlaced = false;
};

using TFM主窗口 = DemoMainWindow;

// The application's settings for the walkthrough (after the QApplication is made): the
// style, the window icon, and no end of the program when its last window closes, since the
// main window hides while a replay's login shows.
void PrepareDemoApplication();
