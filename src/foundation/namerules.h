#pragma once
// The rules for the names that the program writes into stored text: classes, head teachers,
// same-class bundles, scatter groups and tasks. Every way a name comes in (the new-task
// wizard's class and head-teacher tables, the model's constructors, the task document)
// asks these rules, so an accepted name reads back identical.
//
// Where each name is written, and what that forbids:
// - a class: the class text "name" or "name:size" (no ":"); student and head-teacher preset
//   texts, where a leading "-" is the must-not mark (no leading "-"); the stored
//   "SettledBan" of students and head teachers, where an empty text means "no class" (not
//   empty);
// - a head teacher: the students' preset texts (not empty, no leading "-");
// - a bundle or a scatter group: its text form name(12,13), read up to the first "(" (no
//   "("); an unnamed group (empty name) is written "(12,13)";
// - a task: the name of its local task file (not empty, word characters and "(" ")" only).
// Preset texts quote an item that holds blanks, commas or quotes, and JSON keeps any text,
// so blanks, commas, quotes, ")" and a "-" inside a name are all allowed. A new name is at
// most MaxNameLength characters (UTF-16 units); the limits guard what is typed or imported,
// so a task that holds longer names (stored before the limits) still opens, shows and saves
// (TStoredNamesScope).
//
// Classes and head teachers share one dictionary of the task: two of them whose names are
// equal once A-Z is folded are refused (the task checks that). A look-up by name compares
// the text exactly first and folds A-Z only when no name matches exactly (MatchName), so a
// text the program wrote always finds the object it was written from, and a typed "a班"
// still finds "A班".

#include <QString>

enum class TNameKind { Ban, Bzr, Kun, San, Task };

// The longest name of a kind: 100 characters for classes, head teachers and groups, 80 for
// a task (its file name, with ".jsz" and a number suffix "(n)", stays within 255 bytes).
int MaxNameLength(TNameKind kind);
// The operator's word for the kind: "班级", "班主任", "同班捆绑", "互斥分散组", "任务".
QString NameKindTitle(TNameKind kind);
// Why name cannot be a name of that kind, as a message for the operator
// ("班级名称不能为空。"); empty when it can.
QString NameProblem(TNameKind kind, const QString &name);
inline bool IsValidName(TNameKind kind, const QString &name) {
  return NameProblem(kind, name).isEmpty();
}
// Raises a KwError with NameProblem when the name is refused.
void CheckName(TNameKind kind, const QString &name);

// While one lives on the calling thread (the task loader reading a stored task), the length
// limits are not applied; every other rule is.
class TStoredNamesScope {
public:
  TStoredNamesScope();
  ~TStoredNamesScope();
  TStoredNamesScope(const TStoredNamesScope &) = delete;
  TStoredNamesScope &operator=(const TStoredNamesScope &) = delete;
};
// NameProblem without the length limit: what a stored name must still keep to.
QString StoredNameProblem(TNameKind kind, const QString &name);

// How a look-up text matches a name: exactly, only once A-Z is folded, or not at all.
enum class TNameMatch { None, Folded, Exact };
TNameMatch MatchName(const QString &name, const QString &text);

// Position of the name that text looks up among the items' Name(): the first exact match,
// else the first match once A-Z is folded; -1 when none.
template <class List> int IndexOfName(const List &items, const QString &text) {
  int folded = -1;
  for (int i = 0; i < int(items.size()); ++i) {
    const TNameMatch m = MatchName(items.at(i)->Name(), text);
    if (m == TNameMatch::Exact)
      return i;
    if (m == TNameMatch::Folded && folded < 0)
      folded = i;
  }
  return folded;
}
