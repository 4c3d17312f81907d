#pragma once
// The program-wide owner of every open task, in the order the tasks were created or loaded.

#include "model/inst.h"

#include <memory>
#include <vector>

class TInstManager {
public:
  TInstManager() = default;
  // Frees every task still open, each made current first.
  ~TInstManager();
  TInstManager(const TInstManager &) = delete;
  TInstManager &operator=(const TInstManager &) = delete;

  int Count() const { return static_cast<int>(FInsts.size()); }
  TInst *Inst(int i) const { return FInsts.at(i).get(); }
  QList<TInst *> Insts() const;

  // A new empty task, appended and current.
  TInst *NewTask();
  // Takes a task built elsewhere (the task document's reader) and appends it; it is made
  // current.
  TInst *AddInst(std::unique_ptr<TInst> inst);
  // A task read from a task document, appended and current (TInstDocument::LoadInstFromJosn:
  // a document that cannot be read raises and leaves the open tasks and the current task as
  // they were).
  TInst *LoadInstFromJosn(const QJsonObject &jo, QChar _存储位置, const QString &_Name,
                          bool _Living);
  // Removes and frees a task; it must be the current task, else raises
  // "Inst to Destroy must be Current!" and frees nothing.
  void RemoveInst(TInst *Inst);

private:
  std::vector<std::unique_ptr<TInst>> FInsts;
};

// The program-wide manager; null outside ModelStartup/ModelShutdown.
TInstManager *InstManager();
// Start-up of the model's globals (the normalising constants and the task manager, in this
// order) with no current task; shut-down frees them in the reverse order.
void ModelStartup();
void ModelShutdown();
