#pragma once
// A welcome browser without a browser engine, for main-window tests: a plain widget that
// asks its listener before every navigation and reports a navigation that proceeds as
// loaded. Header only (window programs only).

#include "ui/main/welcomebrowser.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class FakeWelcomeBrowser final : public WelcomeBrowser {
public:
  FakeWelcomeBrowser(QWidget *parent, WelcomeBrowserEvents &events)
      : events(events), view(new QWidget(parent)) {
    view->setObjectName(QStringLiteral("wb"));
  }
  QWidget *widget() override { return view; }
  void navigate(const QUrl &url) override { follow(url); }

  // A link of the page followed to url: true when the navigation proceeded (and loaded).
  bool follow(const QUrl &url) {
    requested.append(url);
    if (!events.wbBeforeNavigate2(url))
      return false;
    loaded.append(url);
    events.wbNavigateComplete2();
    return true;
  }

  WelcomeBrowserEvents &events;
  QPointer<QWidget> view;
  QList<QUrl> requested;
  QList<QUrl> loaded;
};

// Makes the main window use fake browsers for the life of the scope; last() is the browser
// made last.
class FakeWelcomeBrowserScope {
public:
  FakeWelcomeBrowserScope() {
    m_previous =
        setWelcomeBrowserFactory([this](QWidget *parent, WelcomeBrowserEvents &events, QString &) {
          auto browser = std::make_unique<FakeWelcomeBrowser>(parent, events);
          m_last = browser.get();
          return browser;
        });
  }
  ~FakeWelcomeBrowserScope() { setWelcomeBrowserFactory(std::move(m_previous)); }
  FakeWelcomeBrowserScope(const FakeWelcomeBrowserScope &) = delete;
  FakeWelcomeBrowserScope &operator=(const FakeWelcomeBrowserScope &) = delete;

  FakeWelcomeBrowser *last() const { return m_last; }

private:
  WelcomeBrowserFactory m_previous;
  FakeWelcomeBrowser *m_last = nullptr;
};
