#pragma once
// A main-window stand-in for the command routines: a window with the task page control and
// two command actions; pages are made current as the main window makes them; CSPInst is
// counted. Pages are freed with the window; their tasks stay with the task manager.

#include "model/inst.h"
#include "ui/main/commandhost.h"
#include "ui/main/mainform.h"
#include "ui/workspace/instudiotab.h"

#include <QAction>
#include <QTabWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>
#include <memory>

// The addresses and files the commands open (Tmainform::OpenUrl), caught for the life of
// the object: web addresses as they are, local files as their paths. With opens off no
// program takes them.
struct CaughtUrls {
  QStringList opened;
  bool opens = true;
  std::function<bool(const QUrl &)> previous = Tmainform::OpenUrl;
  CaughtUrls() {
    Tmainform::OpenUrl = [this](const QUrl &url) {
      opened.append(url.isLocalFile() ? url.toLocalFile() : url.toString());
      return opens;
    };
  }
  ~CaughtUrls() { Tmainform::OpenUrl = previous; }
};

class CommandHostStub : public TMainCommandHost {
public:
  CommandHostStub() : window(std::make_unique<QWidget>()) {
    pg = new QTabWidget(window.get());
    auto *box = new QVBoxLayout(window.get());
    box->addWidget(pg);
    pg->hide();
    save = new QAction(QStringLiteral("保存"), window.get());
    run = new QAction(QStringLiteral("学生分班"), window.get());
    QObject::connect(pg, &QTabWidget::currentChanged, [this](int) {
      if (TInstudioTab *tab = ActiveInstudioTab())
        SetCurrentInst(tab->Inst());
    });
  }
  // Closes every page (the tasks stay open).
  ~CommandHostStub() override {
    while (pg->count() > 0)
      static_cast<TInstudioTab *>(pg->widget(0))->Destroy();
  }

  QWidget *CommandWindow() override { return window.get(); }
  QList<QAction *> CommandActions() override { return {save, run}; }
  void ApplyCommandRules() override {
    save->setEnabled(true);
    run->setEnabled(true);
  }
  TInstudioTab *ActiveInstudioTab() override {
    return qobject_cast<TInstudioTab *>(pg->currentWidget());
  }
  void CSPInst(TInst *inst) override {
    ++cspCount;
    lastCsp = inst;
  }
  void OpenInstudioTab(TInst *inst) override {
    auto *tab = new TInstudioTab(inst, pg);
    pg->setCurrentWidget(tab);
  }

  // The window and every command action are enabled.
  bool allEnabled() const { return window->isEnabled() && save->isEnabled() && run->isEnabled(); }
  bool allDisabled() const {
    return !window->isEnabled() && !save->isEnabled() && !run->isEnabled();
  }

  std::unique_ptr<QWidget> window;
  QTabWidget *pg;
  QAction *save;
  QAction *run;
  int cspCount = 0;
  TInst *lastCsp = nullptr;
};
