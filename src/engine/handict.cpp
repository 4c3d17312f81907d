/*
 * Builds all lookup tables in the constructor and afterwards only reads them. LoadConsts numbers
 * the initials, finals, syllables and characters; SoundPrepare then assigns sounds to those
 * numbers, so it has to run second. The query methods turn text into positions through the hashes
 * and work on the positions from there. Name lists and info lists run in parallel: the same index
 * means the same part, syllable or character in both.
 */
#include "engine/handict.h"

#include "engine/hanyin.h"
#include "foundation/kwerror.h"
#include "foundation/prompter.h"

#include <QSet>

THanDict::THanDict() : THanDict(XMSMSoundsDefine(), XMYMSoundsDefine()) {}

THanDict::THanDict(const TXMSoundsDefine &smDefine, const TXMSoundsDefine &ymDefine) {
  LoadConsts();
  SoundPrepare(smDefine, ymDefine);
}

void THanDict::LoadConsts() {
  FSMYinList = HanYin::initials();
  FSMYinInfoList.resize(FSMYinList.size());
  FYMYinList = HanYin::finals();
  FYMYinInfoList.resize(FYMYinList.size());

  const int count = HanYin::syllableCount();
  FHCYinList.reserve(count);
  FHCYinInfoList.reserve(count);
  for (int j = 0; j < count; ++j) {
    // The string needs a name of its own because sm and ym are views into it and are used until
    // the end of the loop body.
    const QString yin = HanYin::syllable(j).toString();
    const auto [sm, ym] = HanYin::splitSyllable(yin);
    THCYinInfo info;
    if (!sm.isEmpty()) {
      info.SMYinIndex = FSMYinList.indexOf(sm);
      // An initial missing from the list is reported but the syllable is still appended, with the
      // index left at -1. Skipping it would shift later positions away from the table rows, which
      // the second loop relies on.
      if (info.SMYinIndex < 0)
        prompter().inform(sm.toString(), QString(), PromptIcon::None);
    }
    if (!ym.isEmpty()) {
      info.YMYinIndex = FYMYinList.indexOf(ym);
      if (info.YMYinIndex < 0)
        prompter().inform(ym.toString(), QString(), PromptIcon::None);
    }
    if (sm.isEmpty() && ym.isEmpty())
      prompter().inform(yin, QString(), PromptIcon::None);
    FHCYinInfoList.append(info);
    FHCYinList.append(yin);
    m_yinIndex.insert(yin, j);
  }

  for (int j = 0; j < count; ++j) {
    for (QChar hc : HanYin::characters(j)) {
      // A character gets one entry, made when it is first met; later syllables only extend its
      // YinIndexes. Listed in rows 4 and 9, it ends with the positions 4 and 9.
      int i = m_hcIndex.value(hc, -1);
      if (i < 0) {
        i = FHCList.size();
        FHCList.append(hc);
        FHCInfoList.append(THCInfo());
        m_hcIndex.insert(hc, i);
      }
      FHCYinInfoList[j].HCIndexes.append(i);
      FHCInfoList[i].YinIndexes.append(j);
    }
  }
}

// A definition is valid when it holds at least one group, every group holds at least one
// member, every member is one of parts, and no member occurs twice.
static bool definitionIsValid(const TXMSoundsDefine &d, const QStringList &parts) {
  if (d.Items.isEmpty())
    return false;
  // One set serves all groups, so a member repeated in another group is refused too. Otherwise
  // buildSounds would overwrite its SoundIndex with the later group's.
  QSet<QString> seen;
  for (const QStringList &group : d.Items) {
    if (group.isEmpty())
      return false;
    for (const QString &member : group) {
      if (!parts.contains(member) || seen.contains(member))
        return false;
      seen.insert(member);
    }
  }
  return true;
}

// Gives every part its sound: first one single sound per part outside the groups, in part
// order, then one shared sound per group, in group order.
template <typename YinInfo, typename SoundInfo>
static void buildSounds(const TXMSoundsDefine &d, const QStringList &parts,
                        QList<YinInfo> &yinInfos, QList<SoundInfo> &sounds) {
  // With the parts B, P, M and one group of B and M, P gets sound 0 and B and M share sound 1.
  QSet<QString> grouped;
  for (const QStringList &group : d.Items)
    for (const QString &member : group)
      grouped.insert(member);
  for (int i = 0; i < parts.size(); ++i) {
    if (grouped.contains(parts[i]))
      continue;
    SoundInfo s;
    s.SoundKind = TSoundKind::sk单;
    s.YinIndexes.append(i);
    yinInfos[i].SoundIndex = sounds.size();
    sounds.append(s);
  }
  for (const QStringList &group : d.Items) {
    SoundInfo s;
    s.SoundKind = TSoundKind::sk混;
    for (const QString &member : group) {
      const int i = parts.indexOf(member);
      s.YinIndexes.append(i);
      // The group's record is appended only after this loop, so the current size is the position
      // it will take, the same for each member.
      yinInfos[i].SoundIndex = sounds.size();
    }
    sounds.append(s);
  }
}

void THanDict::SoundPrepare(const TXMSoundsDefine &smDefine, const TXMSoundsDefine &ymDefine) {
  // Both definitions are checked before any sound is built, since buildSounds uses the result of
  // indexOf as a list index without testing for -1.
  if (!definitionIsValid(smDefine, FSMYinList))
    kwRaise(QStringLiteral("Check混SMSoundsDefine"));
  if (!definitionIsValid(ymDefine, FYMYinList))
    kwRaise(QStringLiteral("Check混YMSoundsDefine"));
  buildSounds(smDefine, FSMYinList, FSMYinInfoList, FSMSoundInfoList);
  buildSounds(ymDefine, FYMYinList, FYMYinInfoList, FYMSoundInfoList);

  // Every syllable's sound, once.
  for (int j = 0; j < FHCYinInfoList.size(); ++j) {
    THCYinInfo &info = FHCYinInfoList[j];
    const int sm = info.SMYinIndex < 0 ? -1 : FSMYinInfoList[info.SMYinIndex].SoundIndex;
    const int ym = info.YMYinIndex < 0 ? -1 : FYMYinInfoList[info.YMYinIndex].SoundIndex;
    int k = -1;
    // The first syllable with a given pair creates the record and later ones join it. If Z and ZH
    // share an initial sound, Za and ZHa get the same k.
    if (!FindHCSound(sm, ym, k))
      k = AddHCSound(sm, ym);
    FHCSoundInfoList[k].HCYinIndexes.append(j);
    info.SoundIndex = k;
  }
}

bool THanDict::FindHCSound(int SMSoundIndex, int YMSoundIndex, int &AHCSoundIndex) const {
  AHCSoundIndex = m_soundIndex.value(qMakePair(SMSoundIndex, YMSoundIndex), -1);
  return AHCSoundIndex >= 0;
}

// Expects that FindHCSound has just failed for this pair: a second record for it would take over
// the hash entry and split the syllables between two sounds.
int THanDict::AddHCSound(int SMSoundIndex, int YMSoundIndex) {
  THCSoundInfo s;
  s.SMSoundIndex = SMSoundIndex;
  s.YMSoundIndex = YMSoundIndex;
  const int k = FHCSoundInfoList.size();
  FHCSoundInfoList.append(s);
  m_soundIndex.insert(qMakePair(SMSoundIndex, YMSoundIndex), k);
  return k;
}

int THanDict::GetSoundOfHCYin(int HCYinIndex) const {
  if (HCYinIndex < 0 || HCYinIndex >= FHCYinInfoList.size())
    return -1;
  return FHCYinInfoList[HCYinIndex].SoundIndex;
}

void THanDict::GetMakeupOfHW(const QString &HW, QList<int> &HWMakeup) const {
  for (QChar hc : HW) {
    const int i = IndexOfHC(hc);
    if (i >= 0)
      HWMakeup.append(i);
  }
}

void THanDict::GetMakeupOfHWYin(const QString &HWYin, QList<int> &Makeup) const {
  const QStringList parts = HWYin.split(QLatin1Char(' '), Qt::SkipEmptyParts);
  // Unknown parts keep their place as -1, so entries line up with the parts. MakeupToHWYin raises
  // on such an entry.
  for (const QString &part : parts)
    Makeup.append(IndexOfHCYin(part));
}

QString THanDict::MakeupToHWYin(const QList<int> &Makeup) const {
  QStringList yins;
  for (int j : Makeup) {
    if (j < 0 || j >= FHCYinList.size())
      kwRaise(QStringLiteral("THanDict.MakeupToHWYin"));
    yins.append(FHCYinList[j]);
  }
  return yins.join(QLatin1Char(' '));
}

// The number of readings is the product of the syllable counts: known characters with 2, 3 and 2
// syllables give 12. A word without known characters appends nothing.
void THanDict::GetYinsOfHW(const QString &HW, QStringList &HWYins) const {
  QList<int> makeup;
  GetMakeupOfHW(HW, makeup);
  if (makeup.isEmpty())
    return;
  QStringList readings;
  for (int j : FHCInfoList[makeup[0]].YinIndexes)
    readings.append(FHCYinList[j]);
  for (int c = 1; c < makeup.size(); ++c) {
    const QList<int> &yins = FHCInfoList[makeup[c]].YinIndexes;
    QStringList next;
    next.reserve(readings.size() * yins.size());
    for (int j : yins)
      for (const QString &r : std::as_const(readings))
        next.append(r + QLatin1Char(' ') + FHCYinList[j]);
    readings = next;
  }
  HWYins.append(readings);
}

QString HWYinToPYM(const QString &HWYin) {
  QString pym;
  const QStringList parts = HWYin.split(QLatin1Char(' '), Qt::SkipEmptyParts);
  // Skipping empty parts above guarantees that front() has a character to take.
  for (const QString &part : parts)
    pym.append(part.front());
  return pym;
}

const THanDict &HanDict() {
  // A function-local static is initialised once even when several threads make the first call
  // together.
  static const THanDict dict;
  return dict;
}
