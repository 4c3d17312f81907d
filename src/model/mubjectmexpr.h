#pragma once
// A subject's segment list: the ordered facade items shown by the segment editors, whether
// each is enabled, and the parameter objects of the items in use. Counting items have their
// objects whenever they are enabled; fitted-value items get them only for a division run.
// The list keeps the subject's and the task's count of published (counting) parameters.

#include "model/mexpara.h"
#include "model/mexpinfo.h"
#include "model/mexpkind.h"

#include <QJsonArray>
#include <QList>
#include <memory>
#include <vector>

class TMubject;
class TInst;

class TMubjectMexpr {
public:
  explicit TMubjectMexpr(TMubject *mubject) : Mubject(mubject) {}
  ~TMubjectMexpr();
  TMubjectMexpr(const TMubjectMexpr &) = delete;
  TMubjectMexpr &operator=(const TMubjectMexpr &) = delete;

  TMubject *Mubject;
  // meH / meL: the parameters of the side's family while it is in use, else none.
  TMekArray<TMexparaList *> AutoMexparasHL{};
  int PublishedMexparaCount = 0;

  int FacadeCount() const { return static_cast<int>(m_facade.size()); }
  PMexpInfo FacadeItem(int i) const { return m_facade[static_cast<size_t>(i)].get(); }
  int IndexOfFacade(const TMexpInfo *item) const;
  QList<PMexpInfo> FacadeList() const;

  // Removes every facade item, last first.
  void Clear();

  // The description of the side's automatic family. In rank style it needs the side's cut
  // point: "TMubject.CalcMextreme截止分点" without two distinct marks.
  TMexpInfo CreateMexpInfo_Amily(TMextremeKind side) const;
  TMexpInfo CreateMexpInfo_PreDefined(PMexpPreDefinedInfo def) const;
  TMexpInfo CreateMexpInfo_UserDefinedInit() const;

  // A heap copy of info, appended (pos -1) or inserted at pos, with its Enabled set. No
  // objects are created.
  PMexpInfo AddFacadeItem(const TMexpInfo &info, bool enabled, int pos = -1);
  // Replaces a disabled predefined or user-defined item; an enabled one raises
  // "TMubjectMexpr.ModifyFacadeItem"; automatic items stay as they are. Both this and
  // AddFacadeItem refuse a title that is no valid segment title (IsValidSegmentTitle).
  void ModifyFacadeItem(PMexpInfo item, const TMexpInfo &info);
  // Frees the item's objects when it has any, then removes it.
  void RemoveFacadeItem(PMexpInfo item);

  // Create and free the objects of an item; neither changes Enabled nor the column guide.
  void doObjOfFacadeItem(PMexpInfo item);
  void udObjOfFacadeItem(PMexpInfo item);

  TMexpara *AddMexpara(PMexpInfo info);
  // Heap copies of the descriptions (owned by their parameters), added in order.
  QList<TMexpara *> AddMexparas(const QList<TMexpInfo> &infos);
  void RemoveMexpara(TMexpara *p);

  // The published parameters: for each enabled counting item in order, its parameter or its
  // family's parameters.
  QList<TMexpara *> Get公布梯段() const;

  // The new task's list: the two families (enabled only for the ordering subject, as the
  // account profile says; in rank style only when the subject has two distinct marks) and
  // one disabled item per predefined definition of the task.
  void InitFacadeList_NewTask();
  // One text per facade item: "▪" (enabled) or "▫" (disabled) + its text form.
  QJsonArray SaveToJosnArray() const;
  // Reads the texts and creates the objects of the enabled counting items. A malformed text
  // raises; the caller drops the whole task.
  void LoadFromJosn(const QJsonArray &array);

private:
  TInst *inst() const;
  TMexpara *addMexpara(PMexpInfo info, bool ownsInfo);
  void countPublished(int delta);

  std::vector<std::unique_ptr<TMexpInfo>> m_facade;
  std::vector<std::unique_ptr<TMexpara>> m_mexparas;
  TMekArray<std::unique_ptr<TMexparaList>> m_autoLists;
};
