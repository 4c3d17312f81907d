/*
 * Keeps the open tasks in one owning list and the model's two globals behind plain accessors. A
 * task that is added becomes the current one, and only the current task can be removed singly.
 * ModelStartup has to run before InstManager or CKBook gives anything but null.
 */
#include "model/instmanager.h"

#include "foundation/kwerror.h"
#include "model/ckbook.h"

namespace {
TInstManager *g_manager = nullptr;
TCKBook *g_ckBook = nullptr;
} // namespace

TInstManager::~TInstManager() {
  while (!FInsts.empty()) {
    SetCurrentInst(FInsts.back().get());
    FInsts.pop_back();
  }
  SetCurrentInst(nullptr);
}

QList<TInst *> TInstManager::Insts() const {
  return RawPointers(FInsts);
}

TInst *TInstManager::NewTask() {
  return AddInst(TInst::CreateAsNewTask());
}

TInst *TInstManager::AddInst(std::unique_ptr<TInst> inst) {
  // Taken before the move, which leaves inst empty.
  TInst *raw = inst.get();
  FInsts.push_back(std::move(inst));
  SetCurrentInst(raw);
  return raw;
}

void TInstManager::RemoveInst(TInst *Inst) {
  if (Inst != CurrentInst())
    kwRaise(QStringLiteral("Inst to Destroy must be Current!"));
  if (!FreeOwned(FInsts, Inst))
    kwRaise(QStringLiteral("TInstManager.RemoveInst"));
}

TInstManager *InstManager() {
  return g_manager;
}

TCKBook *CKBook() {
  return g_ckBook;
}

void ModelStartup() {
  // A repeated call keeps the existing objects and only clears the current task.
  if (!g_ckBook)
    g_ckBook = new TCKBook();
  if (!g_manager)
    g_manager = new TInstManager();
  SetCurrentInst(nullptr);
}

void ModelShutdown() {
  delete g_manager;
  g_manager = nullptr;
  delete g_ckBook;
  g_ckBook = nullptr;
}
