#pragma once
// The confusable-sound definitions: groups of initials (or of finals) that many speakers mix
// up when names are called out. A syllable's sound treats the members of one group as equal.

#include <QList>
#include <QStringList>

class TXMSoundsDefine {
public:
  // Each group lists its member texts in order.
  QList<QStringList> Items;

  // Appends one group per ";"-separated part of text, holding that part's ","-separated
  // members in order ("N,L,R;Z,ZH").
  void LoadItemsFromText(const QString &text);
};

// The built-in texts of the two definitions.
inline constexpr char16_t kXMSMSoundsDefineText[] = u"N,L,R;Z,ZH;C,CH;S,SH;F,H";
inline constexpr char16_t kXMYMSoundsDefineText[] = u"an,ang;en,eng;in,ing;uan,uang;ian,iang";

// The program-wide definitions of initials and finals, built from the texts above.
const TXMSoundsDefine &XMSMSoundsDefine();
const TXMSoundsDefine &XMYMSoundsDefine();
