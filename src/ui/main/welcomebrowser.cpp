/*
 * Builds the welcome page's browser through a replaceable factory and turns what the engine does
 * into calls on one listener. A load starts at navigate, passes the page's veto and ends as a
 * completion, an error or, when aborted, in silence. The page, the view and the signal handlers
 * all hold the listener by reference, so it must outlive the browser widget. Without the engine
 * compiled in, only the factory slot and a refusal with its reason remain.
 */
#include "ui/main/welcomebrowser.h"

#include <QByteArray>
#include <QWidget>

#include <unistd.h>

#ifdef KW_HAVE_WEBENGINE
#include <QContextMenuEvent>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineView>
#endif

namespace {

// Built on first use, so a factory can be installed at any point of start-up. An empty slot stands
// for the default.
WelcomeBrowserFactory &factorySlot() {
  static WelcomeBrowserFactory factory;
  return factory;
}

#ifdef KW_HAVE_WEBENGINE

// Chromium's code of a navigation that was aborted (cancelled before or while it loaded).
constexpr int kNetErrorAborted = -3;

class WelcomePage final : public QWebEnginePage {
public:
  WelcomePage(WelcomeBrowserEvents &events, QObject *parent)
      : QWebEnginePage(parent), m_events(events) {}

protected:
  // Runs for navigations the page starts itself, such as a clicked link, as well as for
  // navigate(). The type and the main-frame flag are dropped, so the listener decides by the
  // address alone.
  bool acceptNavigationRequest(const QUrl &url, NavigationType, bool) override {
    return m_events.wbBeforeNavigate2(url);
  }

private:
  WelcomeBrowserEvents &m_events;
};

class WelcomeView final : public QWebEngineView {
public:
  WelcomeView(WelcomeBrowserEvents &events, QWidget *parent)
      : QWebEngineView(parent), m_events(events) {}

protected:
  void contextMenuEvent(QContextMenuEvent *event) override {
    if (m_events.wbShowContextMenu(event->modifiers()))
      QWebEngineView::contextMenuEvent(event);
    else
      event->accept();
  }

private:
  WelcomeBrowserEvents &m_events;
};

class WebEngineBrowser final : public WelcomeBrowser {
public:
  // The view belongs to parent, not to this object: destroying the browser leaves the widget in
  // place, and once parent has gone m_view must not be used.
  WebEngineBrowser(QWidget *parent, WelcomeBrowserEvents &events)
      : m_view(new WelcomeView(events, parent)) {
    m_view->setObjectName(QStringLiteral("wb"));
    auto *page = new WelcomePage(events, m_view);
    // Set on the page before the view takes it and before the first load, so no document is loaded
    // with scripts on.
    page->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    page->settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    page->settings()->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    m_view->setPage(page);
    // The view is the context object, so the connection ends with it and the captured listener is
    // not called afterwards.
    QObject::connect(page, &QWebEnginePage::loadingChanged, m_view,
                     [&events](const QWebEngineLoadingInfo &info) {
                       switch (info.status()) {
                       case QWebEngineLoadingInfo::LoadSucceededStatus:
                         events.wbNavigateComplete2();
                         break;
                       case QWebEngineLoadingInfo::LoadFailedStatus:
                         // A listener that answers false in wbBeforeNavigate2 can make the load
                         // end here with -3. Passing that on would show an error for a deliberate
                         // cancel.
                         if (info.errorCode() != kNetErrorAborted)
                           events.wbNavigateError(info.url());
                         break;
                       default: // started, or stopped (a cancelled navigation)
                         break;
                       }
                     });
    QObject::connect(page, &QWebEnginePage::renderProcessTerminated, m_view,
                     [&events](QWebEnginePage::RenderProcessTerminationStatus status, int code) {
                       if (status != QWebEnginePage::NormalTerminationStatus)
                         events.wbEngineFailed(
                             QStringLiteral("the page process ended (status %1, exit code %2)")
                                 .arg(int(status))
                                 .arg(code));
                     });
  }

  QWidget *widget() override { return m_view; }
  void navigate(const QUrl &url) override { m_view->load(url); }

private:
  WelcomeView *m_view;
};

#endif

} // namespace

// whyNot is written only when the answer is false. As root, flags of "--disable-gpu" alone give
// false, while "--disable-gpu --no-sandbox" gives true.
bool WebEngineCanStart(QString &whyNot) {
#ifdef KW_HAVE_WEBENGINE
  // Chromium refuses to run as root with its sandbox on, and ends the whole process when
  // asked to; the sandbox is off with QTWEBENGINE_DISABLE_SANDBOX or "--no-sandbox".
  if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX") &&
      !qgetenv("QTWEBENGINE_CHROMIUM_FLAGS").contains("--no-sandbox")) {
    whyNot = QStringLiteral("Chromium does not run as root with its sandbox on "
                            "(QTWEBENGINE_DISABLE_SANDBOX=1 turns it off)");
    return false;
  }
  return true;
#else
  whyNot = QStringLiteral("the program was built without Qt WebEngine");
  return false;
#endif
}

std::unique_ptr<WelcomeBrowser> MakeWebEngineBrowser(QWidget *parent, WelcomeBrowserEvents &events,
                                                     QString &whyNot) {
  // Must come before the view is constructed, since a failed Chromium start cannot be caught and
  // turned into a null result.
  if (!WebEngineCanStart(whyNot))
    return nullptr;
#ifdef KW_HAVE_WEBENGINE
  return std::make_unique<WebEngineBrowser>(parent, events);
#else
  Q_UNUSED(parent);
  Q_UNUSED(events);
  return nullptr;
#endif
}

// The reference may point into the slot itself, so a later setWelcomeBrowserFactory changes what a
// holder sees; copy it to keep it.
const WelcomeBrowserFactory &welcomeBrowserFactory() {
  static const WelcomeBrowserFactory program = MakeWebEngineBrowser;
  const WelcomeBrowserFactory &installed = factorySlot();
  return installed ? installed : program;
}

WelcomeBrowserFactory setWelcomeBrowserFactory(WelcomeBrowserFactory factory) {
  // Empty when the default was in use; handing that back later restores the default.
  WelcomeBrowserFactory previous = std::move(factorySlot());
  factorySlot() = std::move(factory);
  return previous;
}
