#pragma once
// Students (TStudent): one row of the imported student list with its marks, attribute
// values, notes, presets, group memberships, candidate classes and placed class.
// TStudentList is a plain list with the look-ups by sequence number and SN1Xingming;
// TStudents is the task's owning list, in sequence-number order.

#include "model/presets.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

class TInst;
class TBan;
class TBanGroup;
class TBzr;
class TKun;
class TSan;
class TMarkItem;
struct TDivisinfo;
class TDivisitem;
class TKubject;
class TStimb;

// One record of a view grid: field name -> value; a cleared field is absent.
using TViewRecord = QHash<QString, QVariant>;
// The records of a view grid, in order.
using TViewDataSet = QList<TViewRecord>;

// A student's mark in one subject.
struct TStudentMubject {
  bool MarkIsNull = false;
  double MarkValue = 0;
  TMarkItem *MarkItem = nullptr;
};
// A student's value of one category attribute (filled by the attributes' unit).
struct TStudentKubject {
  QString Divistring;
  TDivisinfo *Divisinfo = nullptr;
  TDivisitem *Divisitem = nullptr;
};
// A student's text in one note column.
struct TStudentNote {
  QString Value;
};
// Whether the student is a member of one scatter group.
struct TStudentSan {
  bool Agree = false;
};

// A non-owning list of students.
class TStudentList : public QList<TStudent *> {
public:
  using QList<TStudent *>::QList;
  bool FindBySN1(int SN1, TStudent *&aItem) const;
  // Raises "TStudentList.GetBySN1" when no student has the number.
  TStudent *GetBySN1(int SN1) const;
  bool FindBySN1Xingming(const QString &SN1Xingming, TStudent *&aItem) const;
  // Raises "TStudentList.GetBySN1Xingming" when no student has the text.
  TStudent *GetBySN1Xingming(const QString &SN1Xingming) const;
  // The students' SN1Xingming texts joined by ",".
  QString GetSS_SN1Xingming() const;
};

class TStudent {
public:
  // Builds a student of the current task from a task-document object and appends it to
  // the task's Students. The name, presets, marks and "Visible" are read and checked
  // before anything is registered: a failure raises and leaves the task unchanged.
  static TStudent *CreateFromJosn(const QJsonObject &jo);
  // Builds a visible student from a name, reading, mark texts (per direct subject, in
  // subject order; empty = missing) and preset text: the common part of the import path.
  struct TRow {
    QString Xingming;
    QString XingmingYin;
    QString 预涉Text;
    QStringList DMarks;
    QStringList Divistrings;
    QStringList Notes;
    bool Visible = true;
  };
  static TStudent *CreateFromRow(const TRow &row, bool _零分忽略);
  // The current row of the imported-row table (marks of the direct subjects in subject
  // order, with the zero-mark option).
  static TStudent *CreateFromStimbRecord(const TStimb &Stimb, bool _零分忽略, bool _Visible);
  // Removes the student from its attribute values and frees it; called by TStudents only.
  ~TStudent();
  TStudent(const TStudent &) = delete;
  TStudent &operator=(const TStudent &) = delete;

  QJsonObject SaveToJosn() const;

  TInst *Inst() const { return FInst; }
  const QString &Xingming() const { return FXingming; }
  const QString &XingmingYin() const { return FXingmingYin; }
  const QString &PYM() const { return FPYM; }
  int Index() const { return FIndex; }
  int SN0() const { return FIndex; }
  int SN1() const { return FIndex + 1; }
  QString SN1Xingming() const;

  // Presets (both sides of each link are kept in step).
  void 预涉BanAdd(TBan *ban, T负正 fz);
  void 预涉BanRemove(TBan *ban);
  void 预涉BzrAdd(TBzr *bzr, T负正 fz, bool 师联动);
  void 预涉BzrRemove(TBzr *bzr, bool 对方联动);
  // Parses a student preset text and applies it (classes and head teachers linked on both
  // sides), in text order.
  void 预涉ItemsGetFromText(const QString &text);
  // Applies a preset text to a student without presets; raises "TStudent.预涉Get" when
  // the text does not parse or the student has presets already.
  void 预涉Get(const QString &Text, bool 师联动);
  void 预涉Get(const QList<T预涉Pair<TBzr>> &bzrAry, const QList<T预涉Pair<TBan>> &banAry,
               bool 师联动);
  void 预涉Clear(bool 师联动);
  QString GetTextOf预涉() const;
  bool 预涉Haved() const { return 预涉Bans.Haved() || 预涉Bzrs.Haved(); }
  bool 预涉SameToAnother(const TStudent *Another) const;
  // Trial-draw backup of the preset text.
  void 预涉Backup();
  void 预涉ClearAndthenRestore();

  // Candidate classes of a division run.
  void KwingShortListGet();
  void KwingShortListClear();
  // The classes the presets allow, before they are turned into a shared group.
  QList<TBan *> CalcKwingBans() const;
  bool KwingIsFixed() const;
  TBan *KwingFixedBan() const;
  bool Kwing非定死无捆绑() const;

  void SetBan(TBan *ABan) { SettledBan = ABan; }

  // Scatter groups and attributes (called by their units).
  void RemoveSan(TSan *San);
  void AddKubject(int position) { Kubjects.insert(position, TStudentKubject{}); }
  void RemoveKubject(int position) { Kubjects.removeAt(position); }
  void DoOnJoinKun(TKun *k) { Kun = k; }
  void DoOnQuitKun() { Kun = nullptr; }

  // View records.
  void ViewRecord_全纪录填写(TViewRecord &DBRecord, bool 填写录取班级) const;
  void ViewDBRecord_局部字段填写_录取班级(TViewRecord &DBRecord) const;
  // Sets subject + "|Mark" and subject + "|OrderHL" for the given subject positions from the
  // student's mark item, or clears both without a mark item.
  void ViewDBRecord_局部字段填写_分值(TViewRecord &DBRecord, const QList<int> &mubjects) const;

  T预涉Items<TBan> 预涉Bans;
  T预涉Items<TBzr> 预涉Bzrs;
  QString 预涉TextBak;
  TBan *SettledBan = nullptr;
  TKun *Kun = nullptr;
  QList<TStudentMubject> Mubjects;
  QList<TStudentKubject> Kubjects;
  QList<TSan *> Sans;
  // The groups the student has been a member of (Agree: still is). A group the student never
  // joined has no entry: a task of many groups costs memory by members, not by students.
  QHash<TSan *, TStudentSan> Sans_;
  QList<TStudentNote> Notes;
  bool Visible = true;
  TBanGroup *KwingShortList = nullptr;

private:
  friend class TStudents;
  TStudent(TInst *inst, int index, const QString &xingming, const QString &yin);
  static TStudent *registerNew(std::unique_ptr<TStudent> student,
                               const QList<T预涉Pair<TBan>> &bans,
                               const QList<T预涉Pair<TBzr>> &bzrs);

  TInst *FInst;
  int FIndex;
  QString FXingming;
  QString FXingmingYin;
  QString FPYM;
};

// The task's students, in sequence-number order; owns them.
class TStudents : public TStudentList {
public:
  explicit TStudents(TInst *inst) : FInst(inst) {}
  ~TStudents();
  TStudents(const TStudents &) = delete;
  TStudents &operator=(const TStudents &) = delete;

  // Frees every student, last first.
  void ClearItems();
  // The student whose SN1Xingming() is key (its SN1 in decimal, then its name), found
  // through the number it starts with (a student's SN1 is its place + 1); null when none.
  TStudent *FindByKey(QStringView key) const;
  void LoadFromJosn(const QJsonArray &joArray);
  // One visible student per row of the table, in row order; a row that cannot be made
  // raises and the students made by this call are freed again.
  void LoadFromStimb(TStimb &Stimb, bool 零分忽略);
  QJsonArray SaveToJosnArray() const;
  int GetNOS预涉() const;
  TStudentList GetArrayStudents预涉Haved() const;
  TStudentList GetArrayStudents_Kwing固定死非捆个项() const;
  TStudentList GetArrayStudents_Kwing非定死非捆个项() const;
  void ViewDataSet_全纪录填写(TViewDataSet &ViewDataSet, bool 填写录取班级) const;

private:
  friend class TStudent;
  // Frees the students appended after the first `count`, last first.
  void truncate(qsizetype count);
  TInst *FInst;
  std::vector<std::unique_ptr<TStudent>> FOwned;
};

// Conversions between student arrays and texts, over the current task's students.
bool SameSettledBan(const QList<TStudent *> &students);
// Positions out of range raise.
QList<TStudent *> IndexesToStudents(const QList<int> &positions);
QList<TStudent *> ShortIndexesToStudents(const QList<qint16> &positions);
QList<TStudent *> SN1sToStudents(const QList<int> &numbers);
QList<int> StudentsToSN1s(const QList<TStudent *> &students);
QList<TStudent *> SN1TextToStudents(const QString &text);
QString StudentsToSN1Text(const QList<TStudent *> &students);
QString StudentsToSN1XingmingText(const QList<TStudent *> &students);
