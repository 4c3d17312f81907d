#pragma once
// The same-sound name checker: groups a list of names by the sound of their readings. Names
// with the same reading share a reading entry; readings that sound alike (the same number of
// syllables, position by position the same syllable sound, see engine/handict.h) share a sound
// entry. The sound entries that hold two or more names are the groups of names to keep apart.
//
// A name whose reading is empty (no syllable) is in no group: grouping every such name would
// force unrelated students apart. A reading with a syllable outside the table still groups
// with the very same reading text but sounds like no other reading.

#include "engine/handict.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class THWYinInfo;
class THWSoundInfo;

class THWCheckRET {
public:
  // One name of the input.
  class TItem {
  public:
    THWCheckRET *HWCheckRET = nullptr;
    QString HW;                      // the name
    THWYinInfo *HWYinInfo = nullptr; // the entry of its reading
    int Index = -1;                  // its position in the input lists
  };

  // Checks names against their readings (two lists of equal length; else raises
  // "THWCheckRET.Create").
  THWCheckRET(const QStringList &姓名List, const QStringList &读音List,
              const THanDict &dict = HanDict());
  ~THWCheckRET();
  THWCheckRET(const THWCheckRET &) = delete;
  THWCheckRET &operator=(const THWCheckRET &) = delete;

  // One item per name, in input order.
  QList<TItem *> Items() const;
  // The entry of a reading text (exact), or nullptr.
  THWYinInfo *HWYinInfo(const QString &HWYin) const;
  // The distinct sound makeups, in order of first appearance.
  QList<THWSoundInfo *> HWSoundInfos() const;
  // The sound entries with two or more names and at least one syllable, in HWSoundInfos order.
  const QList<THWSoundInfo *> &易混组List() const { return F易混组List; }

  // The entry with an equal sound makeup; a new one appended when there is none and
  // AddIfNotFind is true, else nullptr.
  THWSoundInfo *GetHWSoundInfo(const QList<int> &ByHWSoundMakeup, bool AddIfNotFind);

private:
  THWSoundInfo *FindHWSoundByMakeup(const QList<int> &makeup) const;
  THWSoundInfo *AddHWSoundInfo(const QList<int> &makeup);
  void FillHWSoundMakeupByHWYinMakeup(const QList<int> &yinMakeup, QList<int> &soundMakeup) const;

  const THanDict &m_dict;
  std::vector<std::unique_ptr<TItem>> FItems;
  QHash<QString, THWYinInfo *> FHWYinInfos;
  std::vector<std::unique_ptr<THWYinInfo>> m_yinInfos;
  std::vector<std::unique_ptr<THWSoundInfo>> FHWSoundInfos;
  QHash<QList<int>, THWSoundInfo *> m_soundByMakeup;
  QList<THWSoundInfo *> F易混组List;
};

// The names with one reading text.
class THWYinInfo {
public:
  THWCheckRET *HWCheckRET = nullptr;
  QString HWYin;
  QList<int> HWYinMakeup; // syllable positions, -1 for a syllable outside the table
  QList<THWCheckRET::TItem *> Items;
  THWSoundInfo *HWSoundInfo = nullptr;
};

// The names whose readings sound alike.
class THWSoundInfo {
public:
  THWCheckRET *HWCheckRET = nullptr;
  QList<int> HWSoundMakeup; // syllable sounds, -1 for a syllable outside the table
  QList<THWCheckRET::TItem *> Items;
  QStringList HWYins; // the reading texts with this sound, in order of first appearance

  // The input position of each of its names, in item order.
  QList<int> ToItemIndexArray() const;
};
