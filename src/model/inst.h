#pragma once
// One division task (TInst): its classes, students, head teachers, subjects, attributes,
// notes, columns, groups, weights and draw-count states, with the name dictionary and the
// look-ups by name. The program-wide current task (CurrentInst) is where new objects
// register themselves and what the engine works on; every object also remembers its own
// task, so its answers (IsBase, Index, ...) never depend on which task happens to be
// current.

#include "foundation/namerules.h"
#include "foundation/smallrecords.h"
#include "foundation/textrules.h"
#include "model/ban.h"
#include "model/bzr.h"
#include "model/execinfo.h"
#include "model/pc0ebook.h"
#include "model/presets.h"
#include "model/student.h"
#include "service/scunit.h"

#include <QChar>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class TInst;
class TMubjects;
class TMubject;
class TKubjects;
class TKubject;
class TNotes;
class TStvields;
class TKuns;
class TSans;
class TEVO;
class TRetColGuide;

// The current task, or none.
TInst *CurrentInst();
// Makes a task current (or none) and publishes its evaluation aggregate and result-column
// guide as the current ones.
void SetCurrentInst(TInst *inst);
// The current evaluation aggregate and result-column guide (published by SetCurrentInst,
// and by TEVO / TRetColGuide themselves when they are made and freed).
TEVO *CurrentEVO();
void SetCurrentEVO(TEVO *evo);
TRetColGuide *CurrentRetColGuide();
void SetCurrentRetColGuide(TRetColGuide *guide);

// Makes a task current for the life of a scope and restores the previous one afterwards.
// When the task is current already nothing changes (the current evaluation aggregate and
// guide are left as they are).
class TCurrentInstScope {
public:
  explicit TCurrentInstScope(TInst *inst);
  ~TCurrentInstScope();
  TCurrentInstScope(const TCurrentInstScope &) = delete;
  TCurrentInstScope &operator=(const TCurrentInstScope &) = delete;

private:
  TInst *FPrevious;
  bool FChanged;
};

// Makes room for one more element with geometric growth, so that the append that follows
// cannot fail and a long series of appends stays linear.
template <class C> void ReserveOneMore(C &c) {
  if (c.capacity() <= static_cast<decltype(c.capacity())>(c.size()))
    c.reserve(c.size() * 2 + 8);
}

// The objects held by an owning vector, in order.
template <class T> QList<T *> RawPointers(const std::vector<std::unique_ptr<T>> &owned) {
  QList<T *> result;
  result.reserve(static_cast<qsizetype>(owned.size()));
  for (const auto &p : owned)
    result.append(p.get());
  return result;
}

// Takes an object out of an owning vector and frees it once it has left the vector; false
// when the vector does not hold it.
template <class T> bool FreeOwned(std::vector<std::unique_ptr<T>> &owned, const T *item) {
  for (auto it = owned.begin(); it != owned.end(); ++it) {
    if (it->get() == item) {
      std::unique_ptr<T> taken = std::move(*it);
      owned.erase(it);
      return true;
    }
  }
  return false;
}

// A part of the task whose type is completed by its own unit: the unit that makes the part
// supplies the function that frees it (MakeInstOwned does both where T is complete).
template <class T> using TInstOwned = std::unique_ptr<T, void (*)(T *)>;
template <class T, class... A> TInstOwned<T> MakeInstOwned(A &&...args) {
  return TInstOwned<T>(new T(std::forward<A>(args)...), [](T *p) { delete p; });
}

// What a student row holds besides its name, in the task's order: the subjects (direct
// ones are read from documents and imported rows, composite ones computed), the
// attributes and the notes.
struct TStudentLayout {
  QStringList MubjectNames;
  // Per subject: true for a composite subject (computed, not read).
  QList<bool> MubjectComposite;
  QStringList KubjectNames;
  QStringList NoteNames;
};

class TInst {
public:
  // A new, empty task; it becomes current at once (before any of its objects exists).
  // Owned by the caller (TInstManager).
  static std::unique_ptr<TInst> CreateAsNewTask();
  // Frees everything the task owns, parts that refer to others first; the task must not be
  // reached through CurrentInst afterwards (the current references are cleared when they
  // are this task's). Never throws.
  ~TInst();
  TInst(const TInst &) = delete;
  TInst &operator=(const TInst &) = delete;

  // --- settings
  // '-' not stored, '地' a local task file, '网' on the service.
  QChar 存储位置;
  QString Name;
  bool Living = true;
  int TrackCount = 0;
  bool ZeroNeglect = false;
  TPBStyle PBStyle = TPBStyle::pbs分值;
  TPVStyle PVStyleZK = TPVStyle::pvs计数;
  QList<TMexpPreDefinedInfo> MexpPreDefinedInfos;
  double 均额班均额 = 0;
  int NOS预涉 = 0;
  bool 生师ExecTogether = false;
  TPC0EBook PC0EBook;
  TExecinfo 生Execinfo;
  TExecinfo 师Execinfo;
  int PublishedMexparaCount = 0;
  void Set存储位置(QChar value) { 存储位置 = value; }
  void SetName(const QString &_Name) { Name = _Name; }
  void SetPVStyleZK(TPVStyle PVS) { PVStyleZK = PVS; }
  // The display name (storage mark and name, by the account's storage places).
  QString XName() const;
  // The predefined definition at a position, or the first of that exact name (none: null).
  const TMexpPreDefinedInfo &GetMexpPreDefinedInfo(int Index) const;
  const TMexpPreDefinedInfo *GetMexpPreDefinedInfo(const QString &MexpName) const;

  // --- classes
  // The base group (all classes, in order), or none before SetBans.
  TBanGroup *Bans() const { return FBans; }
  // Every class group, the base group first.
  QList<TBanGroup *> BanGroups() const;
  // Replaces the base group (freeing the old one with its classes) by classes from
  // (name, size) pairs, from class texts ("name" or "name:size") or from a JSON array of
  // class texts. Refuses 0 or more than 127 classes, a size other than -1 or a positive
  // number, a name with ":" and names equal once A-Z is folded; on failure the task is
  // left without classes.
  void SetBans(const QList<TBanPair> &PairArray);
  void SetBans(const QStringList &BanNameArray);
  void SetBans(const QJsonArray &joArray);
  // The first group (base included) that holds exactly these classes as a set.
  bool FindBanGroup(const QList<TBan *> &BanArray, TBanGroup *&aBanGroup) const;
  // That group; else a new candidate group when CreateIfNotFind, else raises
  // "TInst.GetBanGroup".
  TBanGroup *GetBanGroup(const QList<TBan *> &BanArray, bool CreateIfNotFind);
  // Frees a candidate group (the base group is freed only with the task or by SetBans).
  void FreeBanGroup(TBanGroup *group);
  // The classes of the base group not in ary, in class order.
  QList<TBan *> Get反集BanArrayOf(const QList<TBan *> &ary) const;

  // --- students and head teachers
  TStudents &Students() { return *FStudents; }
  const TStudents &Students() const { return *FStudents; }
  TBzrs &Bzrs() { return *FBzrs; }
  const TBzrs &Bzrs() const { return *FBzrs; }
  // For each (name, class preset text) pair, a head teacher without class.
  void SetBzrs_When新建任务(const QList<std::pair<QString, QString>> &BzrAAStrs);
  // True with head teachers, false without; raises "TInst.GetBzrsHaved" for a count that
  // is neither 0 nor the class count.
  bool BzrsHaved() const;
  // Some head teacher has student presets.
  bool Check任务存在生师关联() const;

  // --- look-ups by name
  // Preset texts look their items up here, comparing names as they were accepted: a name
  // equal to the text exactly wins; A-Z is folded only for classes and head teachers and
  // only when nothing matches exactly (see foundation/namerules.h).
  // A class or a head teacher; two folded matches raise "TInst.Find师班ObjByName".
  bool Find师班ObjByName(const QString &name, T生师班 &bb, void *&item) const;
  // A class or a student (SN1Xingming, exactly): a class matching only once A-Z is folded
  // gives way to a student of that exact key ("1a" beside "1A").
  bool Find生班ObjByName(const QString &name, T生师班 &sb, void *&item) const;

  // --- preset texts
  // Class and head-teacher items of a student preset text, in text order (each side in
  // its own array). False on an empty item or a name found nowhere; outputs untouched.
  bool Try预涉BBTextToPairArray(const QString &Text, QList<T预涉Pair<TBzr>> &bzrPairArray,
                                QList<T预涉Pair<TBan>> &banPairArray) const;
  // Raising form: "TInst.预涉BBTextToPairArray".
  void 预涉BBTextToPairArray(const QString &Text, QList<T预涉Pair<TBzr>> &bzrPairArray,
                             QList<T预涉Pair<TBan>> &banPairArray) const;
  // Student (SN1Xingming) and class items of a head-teacher preset text.
  bool Try生班预涉TextToPairArray(const QString &Text, QList<T预涉Pair<TStudent>> &stuPairArray,
                                  QList<T预涉Pair<TBan>> &banPairArray) const;
  // Class items only; a name that is no class raises "TBanGroup.GetBanIndexByName(%s)".
  QList<T预涉Pair<TBan>> 预涉班TextToPairArray(const QString &Text) const;
  // The text parses, and neither its head-teacher items nor its class items carry both
  // signs.
  bool Try预涉BBText语法Ok(const QString &Text) const;

  // --- name dictionary (students under SN1Xingming, classes and head teachers by name).
  // Students are not copied into it: their key is looked up through the sequence number it
  // starts with, so a list of long names is not held twice.
  bool SBBContains(const QString &key) const;
  int SBBCount() const;

  // The task is being freed: its objects skip unlinking from one another.
  bool TearingDown() const { return FTearingDown; }

  // --- derivation after the students exist
  void DoAfterStudentsLoaded();

  // --- parts completed by other units
  // Subjects, attributes, notes, columns, bundles and scatter groups, freed before the
  // students in ~TInst. Attributes, notes, columns, bundles and scatter groups exist
  // (empty) from the task's creation on; the subjects are made by their unit (null until
  // then).
  TInstOwned<TSans> Sans{nullptr, nullptr};
  TInstOwned<TKuns> Kuns{nullptr, nullptr};
  TInstOwned<TNotes> Notes{nullptr, nullptr};
  TInstOwned<TKubjects> Kubjects{nullptr, nullptr};
  TInstOwned<TStvields> Stvields{nullptr, nullptr};
  TInstOwned<TMubjects> Mubjects{nullptr, nullptr};
  TMubject *OMubject = nullptr;
  // Chooses the ordering subject (none, the only subject, else the one named "总分") and
  // says whether there is one.
  bool TryDecideOMubject();
  // The attribute named "性别", or none.
  TKubject *Kubject性别() const;
  // Builds the columns with their subjects, attributes and notes from the columns' text
  // forms ("序号", "分值:数学", "自动分值:总分=1*语文+1*数学", "分类:性别", "备注:特长"), once, on
  // a task without students (see BuildStvieldsAndMKNObjs in model/stvield.h).
  void doStvieldsAndMKNObjs(const QStringList &StvieldFNSs);

  // --- the task document and task file (model/instdocument.h, which they call)
  QJsonObject SaveToJosn();
  void SaveJSZFileToDisk(const QString &fullfileName);
  // The names of a student row: the subjects, the attributes and the notes from the task's
  // lists, then what StudentLayoutHook adds (nothing; tests install names of their own).
  TStudentLayout StudentLayout() const;
  static void (*StudentLayoutHook)(const TInst &inst, TStudentLayout &layout);

  // The evaluation aggregate and result-column guide, owned by the task; their units make
  // them (and publish them as current) and hand them over with the function that frees
  // them.
  TEVO *ObjEV() const { return FObjEV.get(); }
  void SetObjEV(TEVO *evo, void (*freeFn)(TEVO *));
  void FreeNiObjEV();
  TRetColGuide *ObjRetColGuide() const { return FObjRetColGuide.get(); }
  void SetObjRetColGuide(TRetColGuide *guide, void (*freeFn)(TRetColGuide *));
  void FreeNilObjRetColGuide();

private:
  friend class TBan;
  friend class TBanGroup;
  friend class TStudent;
  friend class TBzr;
  TInst();
  // Refuses a class or head-teacher name that the name rules refuse (foundation/namerules.h),
  // that is registered already, or that equals another class's or head teacher's name once
  // A-Z is folded.
  void checkBanOrBzrName(TNameKind kind, const QString &name) const;
  void sbbAdd(const QString &key, const void *obj);
  void sbbRemove(const QString &key) noexcept;
  TBanGroup *adoptGroup(std::unique_ptr<TBanGroup> group);
  void freeBase() noexcept;

  bool FTearingDown = false;
  QHash<QString, const void *> FSBBDict;
  std::vector<std::unique_ptr<TBanGroup>> FBanGroups;
  TBanGroup *FBans = nullptr;
  std::unique_ptr<TStudents> FStudents;
  std::unique_ptr<TBzrs> FBzrs;
  TInstOwned<TEVO> FObjEV{nullptr, nullptr};
  TInstOwned<TRetColGuide> FObjRetColGuide{nullptr, nullptr};
};
