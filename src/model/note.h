#pragma once
// Note columns (TNote): free texts that are only carried along with the students. Each
// student holds one value per note, in note order. A note whose values look like marks is
// flagged (LikeM) so that the operator can be warned that a subject may have been imported
// as a note.

#include "model/ownedlist.h"

#include <QList>
#include <QString>
#include <memory>
#include <vector>

class TInst;
class TNotes;

class TNote {
public:
  TNote(TNotes *collection, const QString &name) : Collection(collection), Name(name) {}

  TNotes *Collection;
  QString Name;
  bool LikeM = false;

  int Index() const;
  // LikeM := more than 80 % of the task's students hold a number strictly between 10 and
  // 1000 here, with more than 25 distinct numbers among them. Without students it stays.
  void CalcLikeM();
  // The length of the longest value over the task's students, at least 2 (a column width).
  int GetMaxLengthOfValues() const;
};

class TNotes : public TOwnedList<TNote> {
public:
  explicit TNotes(TInst *inst) : Inst(inst) {}
  ~TNotes();
  TNotes(const TNotes &) = delete;
  TNotes &operator=(const TNotes &) = delete;

  TInst *Inst;

  // Creates a note, appends it and gives every student an empty value for it.
  TNote *NewItem(const QString &name);
  // Removes the note and its value from every student.
  void RemoveItem(TNote *note);
  // Removes every note, last first.
  void ClearItems();
  // The names joined by ",".
  QString GetText() const;
  // The number of notes with LikeM.
  int Calc疑似分值项数() const;
  // Runs CalcLikeM on every note when the task has students.
  void CalcLikeMs();
};
