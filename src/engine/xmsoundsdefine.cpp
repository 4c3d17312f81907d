/*
 * Parses each of the two built-in definition texts once, on the first call of its accessor, and
 * hands out that same read-only object from then on; a text is split into groups first, then each
 * group into members.
 */
#include "engine/xmsoundsdefine.h"

void TXMSoundsDefine::LoadItemsFromText(const QString &text) {
  const QStringList groups = text.split(QLatin1Char(';'));
  for (const QString &group : groups)
    Items.append(group.split(QLatin1Char(',')));
}

static TXMSoundsDefine definitionFromText(const char16_t *text) {
  TXMSoundsDefine d;
  d.LoadItemsFromText(QString::fromUtf16(text));
  return d;
}

const TXMSoundsDefine &XMSMSoundsDefine() {
  static const TXMSoundsDefine d = definitionFromText(kXMSMSoundsDefineText);
  return d;
}

const TXMSoundsDefine &XMYMSoundsDefine() {
  static const TXMSoundsDefine d = definitionFromText(kXMYMSoundsDefineText);
  return d;
}
