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
  QList<TInst *> result;
  for (const auto &inst : FInsts)
    result.append(inst.get());
  return result;
}

TInst *TInstManager::NewTask() {
  return AddInst(TInst::CreateAsNewTask());
}

TInst *TInstManager::AddInst(std::unique_ptr<TInst> inst) {
  TInst *raw = inst.get();
  FInsts.push_back(std::move(inst));
  SetCurrentInst(raw);
  return raw;
}

void TInstManager::RemoveInst(TInst *Inst) {
  if (Inst != CurrentInst())
    kwRaise(QStringLiteral("Inst to Destroy must be Current!"));
  for (auto it = FInsts.begin(); it != FInsts.end(); ++it) {
    if (it->get() == Inst) {
      std::unique_ptr<TInst> owned = std::move(*it);
      FInsts.erase(it);
      return;
    }
  }
  kwRaise(QStringLiteral("TInstManager.RemoveInst"));
}

TInstManager *InstManager() {
  return g_manager;
}

TCKBook *CKBook() {
  return g_ckBook;
}

void ModelStartup() {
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
