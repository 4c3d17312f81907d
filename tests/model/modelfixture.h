#pragma once
// A task with classes, head teachers and students built the way the program builds them.

#include "model/instmanager.h"

#include <gtest/gtest.h>

#include <QJsonObject>

class ModelFixture : public ::testing::Test {
protected:
  void SetUp() override { inst = manager.NewTask(); }

  // Classes from class texts ("1班", "2班:45").
  void bans(const QStringList &texts) { inst->SetBans(texts); }
  TBan *ban(const QString &name) const { return inst->Bans()->GetBanByName(name); }
  TStudent *student(const QString &name, const QString &preset = QString()) {
    QJsonObject jo{{QStringLiteral("姓名"), name}};
    if (!preset.isEmpty())
      jo.insert(QStringLiteral("预涉"), preset);
    return TStudent::CreateFromJosn(jo);
  }
  void students(int n) {
    for (int i = 0; i < n; ++i)
      student(QStringLiteral("学生%1").arg(i + 1));
  }
  // Places n dummy students into a class (only its placed list; enough for the counts).
  void place(TBan *b, int n) {
    for (int i = 0; i < n; ++i)
      b->SettledStudents.append(nullptr);
  }

  TInstManager manager;
  TInst *inst = nullptr;
};

// The message of the KwError that fn raises; fails the test when it raises none.
template <class Fn> QString errorOf(Fn fn) {
  try {
    fn();
  } catch (const KwError &e) {
    return e.message();
  }
  ADD_FAILURE() << "no KwError raised";
  return QString();
}
