/*
 * Manages the note columns and the flag on those whose values look like marks. A student's Notes
 * array runs parallel to the list: NewItem appends to both, RemoveItem takes the same position out
 * of both, and a note finds its values through Index().
 */
#include "model/note.h"

#include "foundation/textrules.h"
#include "model/inst.h"
#include "model/student.h"

#include <QSet>
#include <algorithm>

int TNote::Index() const {
  return Collection->IndexOf(this);
}

void TNote::CalcLikeM() {
  const TStudents &students = Collection->Inst->Students();
  const qsizetype n = students.size();
  if (n == 0)
    return;
  const int position = Index();
  // With 50 students, 40 fitting numbers are too few (200 > 200 fails) and 41 are enough (205 >
  // 200). Since 26 distinct numbers are needed, a task with 25 students or fewer is not flagged.
  qsizetype counted = 0;
  QSet<double> distinct;
  for (const TStudent *s : students) {
    double v = 0;
    if (position < s->Notes.size() && tryParseNumber(s->Notes[position].Value, v) && v > 10 &&
        v < 1000) {
      ++counted;
      distinct.insert(v);
    }
  }
  // counted / n > 0.8, in integers.
  LikeM = counted * 5 > n * 4 && distinct.size() > 25;
}

int TNote::GetMaxLengthOfValues() const {
  const int position = Index();
  int longest = 2;
  for (const TStudent *s : Collection->Inst->Students())
    if (position < s->Notes.size())
      longest = std::max(longest, int(s->Notes[position].Value.size()));
  return longest;
}

TNotes::~TNotes() {
  ClearItems();
}

TNote *TNotes::NewItem(const QString &name) {
  TNote *note = insertAt(-1, std::make_unique<TNote>(this, name));
  for (TStudent *s : Inst->Students())
    s->Notes.append(TStudentNote{});
  return note;
}

void TNotes::RemoveItem(TNote *note) {
  const int position = IndexOf(note);
  if (position < 0)
    return;
  // During the teardown of the task the students are left alone and only the note is freed.
  if (!Inst->TearingDown())
    for (TStudent *s : Inst->Students())
      if (position < s->Notes.size())
        s->Notes.removeAt(position);
  eraseAt(position);
}

void TNotes::ClearItems() {
  // Taking the last note each time means no later values have to shift.
  while (!FItems.empty())
    RemoveItem(FItems.back().get());
}

QString TNotes::GetText() const {
  QStringList names;
  for (const auto &n : FItems)
    names.append(n->Name);
  return names.join(QLatin1Char(','));
}

int TNotes::Calc疑似分值项数() const {
  return int(std::count_if(FItems.begin(), FItems.end(), [](const auto &n) { return n->LikeM; }));
}

void TNotes::CalcLikeMs() {
  if (Inst->Students().isEmpty())
    return;
  for (const auto &n : FItems)
    n->CalcLikeM();
}
