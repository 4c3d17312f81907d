#pragma once
// The embedded browser of the main window's welcome page, behind a small interface of our
// own: the program's browser is a QWebEngineView (Chromium), tests install a fake that
// needs no browser engine.
//
// The browser asks its listener before every navigation (the listener may cancel it),
// reports a finished and a failed load (a cancelled or stopped navigation is neither) and
// shows the page's context menu only when the listener allows it. Scripts are off.

#include <QString>
#include <QUrl>
#include <Qt>

#include <functional>
#include <memory>

class QWidget;

class WelcomeBrowserEvents {
public:
  virtual ~WelcomeBrowserEvents() = default;
  // Before a navigation of the page to url: true lets it proceed, false cancels it.
  virtual bool wbBeforeNavigate2(const QUrl &url) = 0;
  // A navigation has loaded its document.
  virtual void wbNavigateComplete2() = 0;
  // A navigation failed (never for one that was cancelled or stopped).
  virtual void wbNavigateError(const QUrl &url) = 0;
  // The page asks for its context menu, with the keys held: true shows it.
  virtual bool wbShowContextMenu(Qt::KeyboardModifiers modifiers) = 0;
  // The browser engine stopped working (its page process ended); reason for the log.
  virtual void wbEngineFailed(const QString &reason) = 0;
};

class WelcomeBrowser {
public:
  virtual ~WelcomeBrowser() = default;
  // The browser's widget (owned by its parent).
  virtual QWidget *widget() = 0;
  virtual void navigate(const QUrl &url) = 0;
};

// Makes the browser as a child of parent, reporting to events; none when no browser can be
// made (the reason then goes to whyNot).
using WelcomeBrowserFactory = std::function<std::unique_ptr<WelcomeBrowser>(
    QWidget *parent, WelcomeBrowserEvents &events, QString &whyNot)>;

// The program's browser (a QWebEngineView), or none with the reason: the program was built
// without the browser engine, or Chromium cannot start (run as root with its sandbox on).
std::unique_ptr<WelcomeBrowser> MakeWebEngineBrowser(QWidget *parent, WelcomeBrowserEvents &events,
                                                     QString &whyNot);
// Whether Chromium can start in this process; when not, the reason.
bool WebEngineCanStart(QString &whyNot);

// The factory the main window uses (MakeWebEngineBrowser unless replaced).
const WelcomeBrowserFactory &welcomeBrowserFactory();
// Installs factory (empty: MakeWebEngineBrowser again) and gives the previous one.
WelcomeBrowserFactory setWelcomeBrowserFactory(WelcomeBrowserFactory factory);
