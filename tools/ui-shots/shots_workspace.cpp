// The task workspace on the fixture school, divided with its fixed seed: the all-students
// tab, one class, the result summary (also with the abnormal-result warning).

#include "shotwindows.h"
#include "uishot.h"

#include "engine/bzrdraw.h"
#include "engine/divisionops.h"
#include "foundation/randomsource.h"
#include "model/inst.h"
#include "model/instmanager.h"
#include "model/kubject.h"
#include "model/retcolguide.h"
#include "support/fixturetask.h"
#include "ui/widgets/looks.h"
#include "ui/workspace/facetab.h"
#include "ui/workspace/instudioform.h"
#include "ui/workspace/instudiotab.h"
#include "ui/workspace/viewforms.h"

#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// A main-window stand-in with the task page control; frees its page before the task.
class WorkspaceShot : public QWidget {
public:
  explicit WorkspaceShot(TInst *inst) : m_inst(inst), m_pg(new QTabWidget(this)) {
    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(4, 4, 4, 4);
    box->addWidget(m_pg);
    m_page = new TInstudioTab(inst, m_pg);
    resize(designPx(1000), designPx(560));
  }
  ~WorkspaceShot() override {
    // The base class would delete the child page control only after this body, when the task is
    // already removed. Deleting it here keeps the page from outliving its task; Qt then takes it
    // off the parent's child list, so it is not deleted twice.
    delete m_pg;
    SetCurrentInst(m_inst);
    InstManager()->RemoveInst(m_inst);
  }
  TInstudioForm *workspace() const { return m_page->TheInstudioForm(); }

private:
  TInst *m_inst;
  QTabWidget *m_pg;
  TInstudioTab *m_page;
};

// The tab is given as a function because it can be looked up only once the workspace exists.
WorkspaceShot *shot(TInst *inst, Tfacetab *(*tab)(TInstudioForm *)) {
  auto *w = new WorkspaceShot(inst);
  w->workspace()->pg()->setCurrentWidget(tab(w->workspace()));
  return w;
}

UiShot studentsShot("workspace-students", [] {
  return shot(MakeFixtureTask(realTask()), [](TInstudioForm *ws) { return ws->TabOfStudents(); });
});

UiShot classShot("workspace-class", [] {
  TInst *inst = MakeFixtureTask(realTask());
  return shot(inst, [](TInstudioForm *ws) { return ws->TabOfBan(ws->Inst()->Bans()->Item(1)); });
});

UiShot resultShot("workspace-result", [] {
  // The contact source is static and so shared by all result tabs. It is set just while this
  // window is built, then cleared so that it does not reach other shots.
  TfacetabfmRet::ContactSource = [] { return QStringLiteral("800012345"); };
  QWidget *w = shot(MakeFixtureTask(realTask()), [](TInstudioForm *ws) { return ws->TabOfRet(); });
  TfacetabfmRet::ContactSource = nullptr;
  return w;
});

UiShot warningShot("workspace-result-warning", [] {
  // 住校 without a balanced value: the result counts as abnormal.
  FixtureTaskOptions o = realTask();
  // The fixture must come undivided, because the values of 住校 are cleared first and the division
  // is then run here by hand.
  o.divide = false;
  TInst *inst = MakeFixtureTask(o);
  TKubject *boarding = nullptr;
  inst->Kubjects->FindKubject(QStringLiteral("住校"), boarding);
  boarding->ClearDIVISs();
  CreateObjRetColGuide(inst);
  // Seeding directly before the two draws makes them repeatable, so the picture shows the same
  // classes on each run. Another random draw in between would shift the result.
  RandomSource::setSeed(o.seed);
  ExecuteStudentDivision(false);
  ExecuteTeacherDraw();
  TfacetabfmRet::ContactSource = [] { return QStringLiteral("800012345"); };
  QWidget *w = shot(inst, [](TInstudioForm *ws) { return ws->TabOfRet(); });
  TfacetabfmRet::ContactSource = nullptr;
  return w;
});

} // namespace
