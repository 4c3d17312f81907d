#pragma once
// The manager of character readings: every character's syllables from the built-in tables,
// and the usual surname and given-name readings of the polyphonic characters, which the login
// reply supplies ("多音字常用音"). It proposes the default reading of a student's name.

#include <QChar>
#include <QHash>
#include <QJsonArray>
#include <QMap>
#include <QString>
#include <QStringList>

struct T多音字常用音 {
  QString 作姓常用音; // usual reading as a surname
  QString 作名常用音; // usual reading inside a given name
};

class T字音Manager {
public:
  // Builds HC_Yins from the tables and an empty record for every polyphonic character.
  T字音Manager();

  // Each character of the tables with its syllable texts, in table order.
  QHash<QChar, QStringList> HC_Yins;
  // Each polyphonic character (two or more syllables) with its usual readings.
  QMap<QChar, T多音字常用音> 多音字_常用音;

  // For each element {"HC", "作姓常用音", "作名常用音"} in order: the first character of "HC"
  // gets the two readings (a missing key gives the empty text); later elements overwrite
  // earlier ones. Raises "T字音Manager.Load多音字常用音FromJoArray(HC)" at an element whose
  // "HC" is empty or names no polyphonic character; the elements before it stay applied.
  void Load多音字常用音FromJoArray(const QJsonArray &ja);

  // The default reading of a name: per character, its only syllable, or for a polyphonic
  // character its usual surname reading (first character, when not empty) or given-name
  // reading; characters outside the tables and empty readings give nothing. Joined by blanks.
  QString Get姓名默认读音(const QString &姓名) const;
};

// The program-wide manager, built on first use; the login loads the usual readings into it.
T字音Manager &字音Manager();
