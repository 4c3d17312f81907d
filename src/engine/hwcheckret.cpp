/*
 * Sorts the input names into reading entries and sound entries while the constructor runs; the
 * other methods read the result. A name leads to its reading text, a new reading text is turned
 * into syllable positions and then sounds by the dictionary, and the sounds select the shared
 * sound entry. The vectors of unique_ptr own the objects, while the hashes, the lists and the
 * links between entries hold plain pointers into them, valid as long as the checker lives.
 */
#include "engine/hwcheckret.h"

#include "foundation/kwerror.h"

THWCheckRET::THWCheckRET(const QStringList &姓名List, const QStringList &读音List,
                         const THanDict &dict)
    : m_dict(dict) {
  // Both lists are read with the same index below, so unequal lengths must stop here.
  if (姓名List.size() != 读音List.size())
    kwRaise(QStringLiteral("THWCheckRET.Create"));
  FItems.reserve(姓名List.size());
  for (qsizetype i = 0; i < 姓名List.size(); ++i) {
    auto item = std::make_unique<TItem>();
    item->HWCheckRET = this;
    item->HW = 姓名List[i];
    item->Index = int(i);

    const QString &yin = 读音List[i];
    THWYinInfo *yinInfo = FHWYinInfos.value(yin, nullptr);
    if (!yinInfo) {
      auto created = std::make_unique<THWYinInfo>();
      created->HWCheckRET = this;
      created->HWYin = yin;
      m_dict.GetMakeupOfHWYin(yin, created->HWYinMakeup);
      QList<int> soundMakeup;
      FillHWSoundMakeupByHWYinMakeup(created->HWYinMakeup, soundMakeup);
      // A syllable outside the table sounds like nothing: such a reading gets a sound entry
      // of its own (names with this same reading text still share it).
      created->HWSoundInfo = soundMakeup.contains(-1) ? AddHWSoundInfo(soundMakeup)
                                                      : GetHWSoundInfo(soundMakeup, true);
      // This branch runs once per distinct reading text, so HWYins gets no duplicates however many
      // names share the text.
      created->HWSoundInfo->HWYins.append(yin);
      yinInfo = created.get();
      FHWYinInfos.insert(yin, yinInfo);
      m_yinInfos.push_back(std::move(created));
    }
    item->HWYinInfo = yinInfo;
    yinInfo->Items.append(item.get());
    yinInfo->HWSoundInfo->Items.append(item.get());
    FItems.push_back(std::move(item));
  }
  // The counts are final only after the last name. Three names with sounds [4, 9], [4, 9] and [7]
  // give one group of two; the lone [7] is left out.
  for (const auto &sound : FHWSoundInfos)
    if (sound->Items.size() >= 2 && !sound->HWSoundMakeup.isEmpty())
      F易混组List.append(sound.get());
}

THWCheckRET::~THWCheckRET() = default;

QList<THWCheckRET::TItem *> THWCheckRET::Items() const {
  QList<TItem *> list;
  list.reserve(qsizetype(FItems.size()));
  for (const auto &item : FItems)
    list.append(item.get());
  return list;
}

THWYinInfo *THWCheckRET::HWYinInfo(const QString &HWYin) const {
  return FHWYinInfos.value(HWYin, nullptr);
}

QList<THWSoundInfo *> THWCheckRET::HWSoundInfos() const {
  QList<THWSoundInfo *> list;
  list.reserve(qsizetype(FHWSoundInfos.size()));
  for (const auto &sound : FHWSoundInfos)
    list.append(sound.get());
  return list;
}

THWSoundInfo *THWCheckRET::GetHWSoundInfo(const QList<int> &ByHWSoundMakeup, bool AddIfNotFind) {
  THWSoundInfo *found = FindHWSoundByMakeup(ByHWSoundMakeup);
  if (!found && AddIfNotFind)
    found = AddHWSoundInfo(ByHWSoundMakeup);
  return found;
}

THWSoundInfo *THWCheckRET::FindHWSoundByMakeup(const QList<int> &makeup) const {
  return m_soundByMakeup.value(makeup, nullptr);
}

THWSoundInfo *THWCheckRET::AddHWSoundInfo(const QList<int> &makeup) {
  auto sound = std::make_unique<THWSoundInfo>();
  sound->HWCheckRET = this;
  sound->HWSoundMakeup = makeup;
  THWSoundInfo *p = sound.get();
  FHWSoundInfos.push_back(std::move(sound));
  // A makeup with -1 stays out of the hash, so no lookup can find it. Otherwise two different
  // unknown readings, both [-1], would be merged.
  if (!makeup.contains(-1))
    m_soundByMakeup.insert(makeup, p);
  return p;
}

void THWCheckRET::FillHWSoundMakeupByHWYinMakeup(const QList<int> &yinMakeup,
                                                 QList<int> &soundMakeup) const {
  // Appends without clearing, so the caller passes an empty list.
  for (int j : yinMakeup)
    soundMakeup.append(m_dict.GetSoundOfHCYin(j));
}

QList<int> THWSoundInfo::ToItemIndexArray() const {
  QList<int> indexes;
  indexes.reserve(Items.size());
  for (const THWCheckRET::TItem *item : Items)
    indexes.append(item->Index);
  return indexes;
}
