#pragma once
// A small task with classes, subjects and students' marks for the tests of subjects,
// segments and their generators. Mark texts: "" is a missing mark.

#include "model/inst.h"
#include "model/mubject.h"
#include "model/mubjects.h"
#include "model/student.h"

#include <QStringList>
#include <memory>

class MarkTask {
public:
  // classCount classes "1班", "2班", ...; direct subjects in the given order.
  MarkTask(int classCount, const QStringList &subjects) : inst(TInst::CreateAsNewTask()) {
    QStringList bans;
    for (int i = 1; i <= classCount; ++i)
      bans.append(QString::number(i) + QStringLiteral("班"));
    inst->SetBans(bans);
    for (const QString &s : subjects)
      TMubjects::Of(inst.get()).NewItemDM(s);
  }
  ~MarkTask() { SetCurrentInst(inst.get()); }

  TMubjects &mubjects() { return TMubjects::Of(inst.get()); }
  TMubject *mubject(int i) { return mubjects().Item(i); }

  // One student per row of mark texts (one text per direct subject).
  void addStudent(const QStringList &marks, bool zeroNeglect = false) {
    TStudent::TRow row;
    row.Xingming = QStringLiteral("生%1").arg(inst->Students().size() + 1);
    row.DMarks = marks;
    TStudent::CreateFromRow(row, zeroNeglect);
  }
  // One student per mark of a one-subject task.
  void addMarks(const QList<double> &marks) {
    for (double m : marks)
      addStudent({QString::number(m, 'g', 17)});
  }
  void derive() { inst->DoAfterStudentsLoaded(); }

  std::unique_ptr<TInst> inst;
};
