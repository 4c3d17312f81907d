#pragma once
// Short forms of the wizard tests' data: rows "a|b;c|d", mapping rows "header:kind:name;...",
// and the texts a scripted prompter showed.

#include "foundation/smallrecords.h"
#include "support/scriptedprompter.h"
#include "ui/wizard/cuimportfields.h"

#include <QList>
#include <QString>
#include <QStringList>

// "a|b;c|d" -> rows {a,b},{c,d}; the empty text gives no rows.
inline QList<QStringList> rowsOf(const QString &text) {
  QList<QStringList> rows;
  if (!text.isEmpty())
    for (const QString &r : text.split(u';'))
      rows.append(r.split(u'|'));
  return rows;
}

inline TVarnData table(const QString &text) {
  TVarnData d;
  d.aa = rowsOf(text);
  return d;
}

// "header:kind:name;..." -> mapping rows.
inline TMColumns mapping(const QString &text) {
  TMColumns cols;
  for (const QString &r : text.split(u';')) {
    const QStringList p = r.split(u':');
    cols.append({p.value(0), p.value(1), p.value(2)});
  }
  return cols;
}

// The class sheet ("目标班级": three classes, 20 + 20 + the rest) and the head-teacher sheet
// ("班主任", with class presets) of the sample school's workbooks.
inline const QList<QList<QString>> kBans{{QStringLiteral("名称"), QStringLiteral("班额指定")},
                                         {QStringLiteral("1班"), QStringLiteral("20")},
                                         {QStringLiteral("2班"), QStringLiteral("20")},
                                         {QStringLiteral("3班")}};
inline const QList<QList<QString>> kBzrs{{QStringLiteral("名称"), QStringLiteral("预设班级")},
                                         {QStringLiteral("王老师"), QStringLiteral("1班")},
                                         {QStringLiteral("李老师")},
                                         {QStringLiteral("张老师"), QStringLiteral("-1班,-2班")}};

inline QStringList texts(const ScriptedPrompter &p) {
  QStringList out;
  for (const ShownPrompt &s : p.shown())
    out.append(s.text);
  return out;
}
