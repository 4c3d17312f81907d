#pragma once
// The task document: one JSON object holding a whole task (settings, draw-count states,
// weights, classes, head teachers, columns, students, bundles, scatter groups, segment
// lists and, once the students are divided, each student's class), and the task file
// (".jsz"), the document in the attachment codec's byte form. Each kind of object writes and
// reads its own JSON form; this unit assembles them: the keys, what is required, the order
// of reading (objects register in the current task and later parts look earlier ones up by
// name), older documents and the refusals.
//
// A document that cannot be read builds nothing: the partly built task is freed, the task
// that was current before is current again and the reader raises a KwError.

#include <QChar>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <memory>

class TInst;
class TInstManager;

// What a task may hold so that its document can be read back (the reader takes at most
// kMaxJsonValues values). A student takes at most one value per column of the task, its
// object, its visibility and a share of the same-sound groups; each bundle and scatter group
// is one text; kTaskDocumentReserve is left for the classes, head teachers, weights and
// segment lists.
constexpr qint64 kTaskDocumentReserve = 65536;
// The values of a task of students students, columns task columns and groups groups at most.
qint64 TaskDocumentValuesBound(qint64 students, qint64 columns, qint64 groups);
// The most students a task of columns columns may hold (without groups).
qint64 TaskStudentCapacity(qint64 columns);
// The operator's refusal of a list of students rows under columns task columns with groups
// groups when its task would be beyond the bound; empty when it fits.
QString TaskTooLargeText(qint64 students, qint64 columns, qint64 groups);

class TInstDocument {
public:
  // TInst.SaveToJosn: the document of the task (made current while it is assembled, then
  // the previous current task is restored). Refuses (KwError, nothing written) a task whose
  // student division is marked as executed while some student has no class.
  static QJsonObject SaveToJosn(TInst &inst);
  // TInst.CreateFromJosn: a new task from a document, current on return. Storage place,
  // name and live flag come from the caller. Raises a KwError when the document cannot be
  // read; the previous current task is then current again and nothing is left behind.
  static std::unique_ptr<TInst> CreateFromJosn(const QJsonObject &jo, QChar _存储位置,
                                               const QString &_Name, bool _Living);
  // TInstManager.LoadInstFromJosn: CreateFromJosn, the task appended to the manager's open
  // tasks and current.
  static TInst *LoadInstFromJosn(TInstManager &manager, const QJsonObject &jo, QChar _存储位置,
                                 const QString &_Name, bool _Living);
  // TInst.SaveJSZFileToDisk: the document in the attachment byte form, written whole or not
  // at all (the folder created when missing). Raises a KwError when it cannot be written.
  static void SaveJSZFileToDisk(TInst &inst, const QString &fullFileName);
};
