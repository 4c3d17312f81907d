#pragma once
// The pinyin dictionary: the built-in tables (engine/hanyin.h) as indexed lists, the makeup
// of words and readings, the readings of a word, and the sound model that the same-sound
// checker compares readings with.
//
// Sounds: every initial has one initial sound, its own (sk单) or the one shared by its
// confusable group (sk混); finals likewise. A syllable's sound is the pair (initial sound,
// final sound), -1 for a missing part. Two syllables sound alike exactly when their pairs are
// equal. Every syllable's sound is computed once, when the dictionary is built; afterwards the
// dictionary never changes, so one instance serves every thread.

#include "engine/xmsoundsdefine.h"

#include <QChar>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

enum class TSoundKind { sk单, sk混 };

struct TSMYinInfo {
  int SoundIndex = -1;
};
struct TYMYinInfo {
  int SoundIndex = -1;
};
struct TSMSoundInfo {
  TSoundKind SoundKind = TSoundKind::sk单;
  QList<int> YinIndexes; // the initials with this sound
};
struct TYMSoundInfo {
  TSoundKind SoundKind = TSoundKind::sk单;
  QList<int> YinIndexes; // the finals with this sound
};
struct THCInfo {
  QList<int> YinIndexes; // positions of the character's syllables, in table order
};
struct THCYinInfo {
  int SMYinIndex = -1;  // position of the initial, -1 for none
  int YMYinIndex = -1;  // position of the final, -1 for none
  int SoundIndex = -1;  // position of the syllable's sound in HCSoundInfoList()
  QList<int> HCIndexes; // positions of the syllable's characters, in table order
};
struct THCSoundInfo {
  int SMSoundIndex = -1;
  int YMSoundIndex = -1;
  QList<int> HCYinIndexes; // the syllables with this sound, each once
};

class THanDict {
public:
  // Loads the built-in tables and prepares the sounds with the program-wide definitions.
  THanDict();
  // The same with other confusable-sound definitions. Raises "Check混SMSoundsDefine" or
  // "Check混YMSoundsDefine" when a definition is invalid.
  THanDict(const TXMSoundsDefine &smDefine, const TXMSoundsDefine &ymDefine);

  const QStringList &SMYinList() const { return FSMYinList; }
  const QStringList &YMYinList() const { return FYMYinList; }
  const QList<QChar> &HCList() const { return FHCList; }
  const QStringList &HCYinList() const { return FHCYinList; }
  const QList<TSMYinInfo> &SMYinInfoList() const { return FSMYinInfoList; }
  const QList<TYMYinInfo> &YMYinInfoList() const { return FYMYinInfoList; }
  const QList<TSMSoundInfo> &SMSoundInfoList() const { return FSMSoundInfoList; }
  const QList<TYMSoundInfo> &YMSoundInfoList() const { return FYMSoundInfoList; }
  const QList<THCInfo> &HCInfoList() const { return FHCInfoList; }
  const QList<THCYinInfo> &HCYinInfoList() const { return FHCYinInfoList; }
  const QList<THCSoundInfo> &HCSoundInfoList() const { return FHCSoundInfoList; }

  // Position of a character in HCList(), or -1.
  int IndexOfHC(QChar hc) const { return m_hcIndex.value(hc, -1); }
  // Position of a syllable text (exact, case-sensitive) in HCYinList(), or -1.
  int IndexOfHCYin(const QString &yin) const { return m_yinIndex.value(yin, -1); }

  // Appends the position of each character of HW that the dictionary knows, in order; other
  // characters (letters, digits, blanks, characters outside the tables) are skipped.
  void GetMakeupOfHW(const QString &HW, QList<int> &HWMakeup) const;
  // Splits a reading at blanks (runs count as one, leading and trailing ones are ignored) and
  // appends for each part the position of the equal syllable text, or -1.
  void GetMakeupOfHWYin(const QString &HWYin, QList<int> &Makeup) const;
  // The syllables at the given positions joined by single blanks. Raises
  // "THanDict.MakeupToHWYin" for a position outside the syllable list.
  QString MakeupToHWYin(const QList<int> &Makeup) const;
  // Appends every reading of the word: the combinations of its known characters' syllables,
  // the earlier characters varying fastest (a1 b1, a2 b1, a1 b2, a2 b2).
  void GetYinsOfHW(const QString &HW, QStringList &HWYins) const;

  // The position of syllable HCYinIndex's sound in HCSoundInfoList(); -1 for a position
  // outside the syllable list.
  int GetSoundOfHCYin(int HCYinIndex) const;
  // The sound record with the given pair, if there is one.
  bool FindHCSound(int SMSoundIndex, int YMSoundIndex, int &AHCSoundIndex) const;

private:
  void LoadConsts();
  void SoundPrepare(const TXMSoundsDefine &smDefine, const TXMSoundsDefine &ymDefine);
  int AddHCSound(int SMSoundIndex, int YMSoundIndex);

  QStringList FSMYinList;
  QStringList FYMYinList;
  QList<QChar> FHCList;
  QStringList FHCYinList;
  QList<TSMYinInfo> FSMYinInfoList;
  QList<TYMYinInfo> FYMYinInfoList;
  QList<TSMSoundInfo> FSMSoundInfoList;
  QList<TYMSoundInfo> FYMSoundInfoList;
  QList<THCInfo> FHCInfoList;
  QList<THCYinInfo> FHCYinInfoList;
  QList<THCSoundInfo> FHCSoundInfoList;

  QHash<QChar, int> m_hcIndex;
  QHash<QString, int> m_yinIndex;
  QHash<QPair<int, int>, int> m_soundIndex;
};

// The first letter of each blank-separated syllable of a reading ("ZHang San" -> "ZS").
QString HWYinToPYM(const QString &HWYin);

// The program-wide dictionary, built on first use with the built-in definitions.
const THanDict &HanDict();
