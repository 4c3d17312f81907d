/*
 * Holds the current-task pointer and carries one task through its life: its classes, head
 * teachers, students and derived parts, the names they share and the preset texts that refer to
 * them. Factories in other units build into the current task, so methods that call them open a
 * TCurrentInstScope; SetBans opens none and relies on its caller. Classes come first, since head
 * teachers and preset texts look them up, and DoAfterStudentsLoaded derives totals once the
 * students are in. The destructor takes dependent parts down before what they refer to.
 */
#include "model/inst.h"

#include "foundation/gx.h"
#include "foundation/kwcommon.h"
#include "foundation/kwerror.h"
#include "foundation/textrules.h"
#include "model/kubject.h"
#include "model/kun.h"
#include "model/mubjects.h"
#include "model/note.h"
#include "model/san.h"
#include "model/stvield.h"
#include "service/clientuser.h"
#include "service/cuclasses.h"
#include "service/scunit.h"

#include <QJsonValue>

namespace {
// These three references own nothing. SetCurrentInst moves them together; the evaluation and the
// guide can also be set by themselves.
TInst *g_currentInst = nullptr;
TEVO *g_currentEVO = nullptr;
TRetColGuide *g_currentGuide = nullptr;

void noLayout(const TInst &, TStudentLayout &) {}

// Largest number of classes a task may have (class indexes are 8-bit signed).
constexpr int kMaxBans = 127;
} // namespace

void (*TInst::StudentLayoutHook)(const TInst &, TStudentLayout &) = noLayout;

TInst *CurrentInst() {
  return g_currentInst;
}

void SetCurrentInst(TInst *inst) {
  g_currentInst = inst;
  g_currentEVO = inst ? inst->ObjEV() : nullptr;
  g_currentGuide = inst ? inst->ObjRetColGuide() : nullptr;
}

TEVO *CurrentEVO() {
  return g_currentEVO;
}
void SetCurrentEVO(TEVO *evo) {
  g_currentEVO = evo;
}
TRetColGuide *CurrentRetColGuide() {
  return g_currentGuide;
}
void SetCurrentRetColGuide(TRetColGuide *guide) {
  g_currentGuide = guide;
}

// When inst is current already, nothing is set, so an evaluation or guide chosen separately
// survives. Otherwise the way back takes the previous task's own parts, not a separately chosen
// one.
TCurrentInstScope::TCurrentInstScope(TInst *inst)
    : FPrevious(CurrentInst()), FChanged(inst != FPrevious) {
  if (FChanged)
    SetCurrentInst(inst);
}

TCurrentInstScope::~TCurrentInstScope() {
  if (FChanged)
    SetCurrentInst(FPrevious);
}

// ---------------------------------------------------------------------------------------

TInst::TInst()
    : FStudents(std::make_unique<TStudents>(this)), FBzrs(std::make_unique<TBzrs>(this)) {
  // Mubjects is not made here, unlike these parts, so users of it have to test for null.
  Kubjects = MakeInstOwned<TKubjects>(this);
  Notes = MakeInstOwned<TNotes>(this);
  Kuns = MakeInstOwned<TKuns>(this);
  Sans = MakeInstOwned<TSans>(this);
  Stvields = MakeInstOwned<TStvields>(this);
}

// The new task becomes current and stays so after the return, until another is set or it is
// destroyed.
std::unique_ptr<TInst> TInst::CreateAsNewTask() {
  std::unique_ptr<TInst> inst(new TInst());
  SetCurrentInst(inst.get());
  const TClientUser &profile = ClientUser();
  inst->Living = true;
  inst->ZeroNeglect = profile.ZeroNeglect;
  inst->PBStyle = profile.PBStyle;
  inst->PVStyleZK = TPVStyle::pvs计数;
  inst->MexpPreDefinedInfos = profile.MexpPreDefinedInfos;
  inst->生师ExecTogether = profile.生师ExecTogether;
  inst->PC0EBook = TPC0EBook::CreateAsNew(static_cast<int>(inst->MexpPreDefinedInfos.size()));
  inst->生Execinfo = TExecinfo::Create(profile.生llTimes, profile.生试抽真假, false);
  inst->师Execinfo = TExecinfo::Create(profile.师llTimes, profile.师试抽真假, false);
  // 试抽真假 concerns trial runs, which need a limit; without one it is set to 0, not applicable.
  if (!inst->生Execinfo.LimitLock())
    inst->生Execinfo.试抽真假 = 0;
  if (!inst->师Execinfo.LimitLock())
    inst->师Execinfo.试抽真假 = 0;
  return inst;
}

QString TInst::XName() const {
  return InstXName(存储位置, Name, ClientUser().存储位置);
}

const TMexpPreDefinedInfo &TInst::GetMexpPreDefinedInfo(int Index) const {
  if (Index < 0 || Index >= MexpPreDefinedInfos.size())
    kwRaise(QStringLiteral("TInst.GetMexpPreDefinedInfo(%1)").arg(Index));
  return MexpPreDefinedInfos.at(Index);
}

// Null when no entry has the name. The pointer leads into MexpPreDefinedInfos, so do not keep it
// across changes to that list.
const TMexpPreDefinedInfo *TInst::GetMexpPreDefinedInfo(const QString &MexpName) const {
  for (const TMexpPreDefinedInfo &info : MexpPreDefinedInfos)
    if (info.Name == MexpName)
      return &info;
  return nullptr;
}

TInst::~TInst() {
  // Set first: ~TBzr tests for teardown and then skips unlinking from objects that may be gone.
  FTearingDown = true;
  FreeNiObjEV();
  FreeNilObjRetColGuide();
  // Parts that refer to students, subjects or attributes go first.
  Sans.reset();
  Kuns.reset();
  Stvields.reset();
  Notes.reset();
  Kubjects.reset();
  OMubject = nullptr;
  Mubjects.reset();
  // Both lists are emptied now but freed after the classes, so code run by the class destructors
  // still finds them.
  FStudents->ClearItems();
  FBzrs->ClearItems();
  // Candidate groups only list classes: they go before the base group frees them.
  for (auto it = FBanGroups.rbegin(); it != FBanGroups.rend(); ++it)
    if (it->get() != FBans)
      it->reset();
  // Frees the base group, with FBans still set so that it counts as base while freeing its
  // classes.
  FBanGroups.clear();
  FBans = nullptr;
  FStudents.reset();
  FBzrs.reset();
  // Comes after the objects are gone, because they remove their own names on destruction.
  FSBBDict.clear();
  if (g_currentInst == this)
    SetCurrentInst(nullptr);
}

// --- classes -----------------------------------------------------------------------------

QList<TBanGroup *> TInst::BanGroups() const {
  return RawPointers(FBanGroups);
}

TBanGroup *TInst::adoptGroup(std::unique_ptr<TBanGroup> group) {
  TBanGroup *raw = group.get();
  FBanGroups.push_back(std::move(group));
  return raw;
}

void TInst::freeBase() noexcept {
  if (!FBans)
    return;
  // The group frees its classes while it is still the base group.
  FreeOwned(FBanGroups, FBans);
  FBans = nullptr;
}

void TInst::FreeBanGroup(TBanGroup *group) {
  // The base group takes its own path so that FBans is reset too; a group the task does not own
  // raises.
  if (group == FBans)
    freeBase();
  else if (!FreeOwned(FBanGroups, group))
    kwRaise(QStringLiteral("TInst.FreeBanGroup"));
}

void TInst::SetBans(const QList<TBanPair> &PairArray) {
  // The checks run before freeBase(), so refused input leaves the old classes in place. 0 or 128
  // classes raise; a size of 40 or -1 passes, 0 or -2 raises.
  if (PairArray.isEmpty() || PairArray.size() > kMaxBans)
    kwRaise(QStringLiteral("班级数必须在 1 到 %1 之间（现为 %2）。")
                .arg(kMaxBans)
                .arg(PairArray.size()));
  for (const TBanPair &pair : PairArray)
    if (pair.second != -1 && pair.second <= 0)
      kwRaise(QStringLiteral("班级“%1”的指定班额 %2 无效：应为正整数或 -1。")
                  .arg(pair.first)
                  .arg(pair.second));
  // Candidate groups hold plain pointers to the classes about to be freed. One group is allowed if
  // it is the base; without a base, none.
  if (FBanGroups.size() > (FBans ? 1u : 0u))
    kwRaise(QStringLiteral("TInst.SetBans"));
  freeBase();
  // Stays 0 if CreateAsBase raises, which leaves the task without classes.
  TrackCount = 0;
  TBanGroup::CreateAsBase(PairArray);
  TrackCount = static_cast<int>(PairArray.size());
}

void TInst::SetBans(const QStringList &BanNameArray) {
  QList<TBanPair> pairs;
  for (const QString &text : BanNameArray) {
    // “1班:45” gives (1班, 45) and “2班” gives (2班, -1). Class names cannot hold a colon, so the
    // first one ends the name.
    const int colon = text.indexOf(u':');
    if (colon < 0) {
      pairs.append({text, -1});
      continue;
    }
    pairs.append({text.left(colon), parseInteger(text.mid(colon + 1))});
  }
  SetBans(pairs);
}

void TInst::SetBans(const QJsonArray &joArray) {
  TStrArrayRecord texts;
  texts.JoFNSArrayTo(joArray);
  SetBans(texts.Items);
}

bool TInst::FindBanGroup(const QList<TBan *> &BanArray, TBanGroup *&aBanGroup) const {
  for (const auto &g : FBanGroups) {
    if (TGX::SameItemsAsList<TBan *>(BanArray, g->Items())) {
      aBanGroup = g.get();
      return true;
    }
  }
  return false;
}

TBanGroup *TInst::GetBanGroup(const QList<TBan *> &BanArray, bool CreateIfNotFind) {
  TBanGroup *group = nullptr;
  if (FindBanGroup(BanArray, group))
    return group;
  if (!CreateIfNotFind)
    kwRaise(QStringLiteral("TInst.GetBanGroup"));
  // CreateNotAll appends to the current task, which must be this one. The new group is owned by
  // the task and can be found by later calls.
  TCurrentInstScope scope(this);
  return TBanGroup::CreateNotAll(BanArray);
}

QList<TBan *> TInst::Get反集BanArrayOf(const QList<TBan *> &ary) const {
  return FBans ? TGX::ListSubtract<TBan *>(FBans->Items(), ary) : QList<TBan *>();
}

// --- head teachers ------------------------------------------------------------------------

void TInst::SetBzrs_When新建任务(const QList<std::pair<QString, QString>> &BzrAAStrs) {
  TCurrentInstScope scope(this);
  // The empty class name leaves them unsettled. Their number is not checked here; BzrsHaved()
  // raises if it is neither 0 nor the class count.
  for (const auto &pair : BzrAAStrs)
    FBzrs->AddItem(pair.first, QString(), pair.second);
}

bool TInst::BzrsHaved() const {
  return FBzrs->CheckOnePerClass(QStringLiteral("TInst.GetBzrsHaved"));
}

bool TInst::Check任务存在生师关联() const {
  for (TBzr *bzr : FBzrs->Items())
    if (bzr->预涉Students.Haved())
      return true;
  return false;
}

// --- look-ups -------------------------------------------------------------------------------

namespace {
// A name that is a class, another kind of object, or both. When both match, the one whose
// name equals the text exactly is taken (names are accepted as they are written, so a
// written text finds what it was written from); two matches of the same kind raise clash.
bool pickBanOrOther(TBan *ban, void *other, TNameMatch banMatch, TNameMatch otherMatch,
                    T生师班 otherKind, const char *clash, T生师班 &kind, void *&item) {
  // Example: for the text “3A” with a class “3a” and a student key “3A”, the class match is folded
  // and the student's exact, so the class is dropped. Equal matches leave no way to choose and
  // raise.
  if (ban && other) {
    if (banMatch == otherMatch)
      kwRaise(QString::fromUtf8(clash));
    if (banMatch == TNameMatch::Exact)
      other = nullptr;
    else
      ban = nullptr;
  }
  if (!ban && !other)
    return false;
  kind = other ? otherKind : T生师班::班;
  item = other ? other : static_cast<void *>(ban);
  return true;
}

// The items of a preset text, each looked up by find: the objects of otherKind and the
// classes in two arrays, each in text order. False (outputs untouched) on an empty item or
// a name found nowhere.
template <class TOther, class Finder>
bool readPresetItems(const QString &Text, Finder find, T生师班 otherKind,
                     QList<T预涉Pair<TOther>> &otherPairs, QList<T预涉Pair<TBan>> &banPairs) {
  QList<T预涉Pair<TOther>> others;
  QList<T预涉Pair<TBan>> bans;
  for (const QString &raw : SplitDelimitedText(Text, u',')) {
    if (raw.isEmpty())
      return false;
    // A leading “-” is the sign, not part of the name: “-1班,2班” gives 1班 with -1 and 2班 with 1.
    // Class names cannot begin with it, so the reading is unambiguous.
    const bool negative = raw.startsWith(u'-');
    const T负正 fz = negative ? -1 : 1;
    T生师班 kind{};
    void *obj = nullptr;
    if (!find(negative ? raw.mid(1) : raw, kind, obj))
      return false;
    if (kind == otherKind)
      others.append({static_cast<TOther *>(obj), fz});
    else
      bans.append({static_cast<TBan *>(obj), fz});
  }
  otherPairs = others;
  banPairs = bans;
  return true;
}
} // namespace

bool TInst::Find师班ObjByName(const QString &name, T生师班 &bb, void *&item) const {
  TBan *ban = nullptr;
  TBzr *bzr = nullptr;
  if (FBans)
    FBans->FindBanByName(name, ban);
  FBzrs->FindItemByName(name, bzr);
  return pickBanOrOther(ban, bzr, ban ? MatchName(ban->Name(), name) : TNameMatch::None,
                        bzr ? MatchName(bzr->Name(), name) : TNameMatch::None, T生师班::师,
                        "TInst.Find师班ObjByName", bb, item);
}

bool TInst::Find生班ObjByName(const QString &name, T生师班 &sb, void *&item) const {
  TBan *ban = nullptr;
  TStudent *student = nullptr;
  if (FBans)
    FBans->FindBanByName(name, ban);
  student = FStudents->FindByKey(name);
  // Students are found by their exact SN1Xingming only.
  return pickBanOrOther(ban, student, ban ? MatchName(ban->Name(), name) : TNameMatch::None,
                        TNameMatch::Exact, T生师班::生, "TInst.Find生班ObjByName", sb, item);
}

// --- preset texts ---------------------------------------------------------------------------

bool TInst::Try预涉BBTextToPairArray(const QString &Text, QList<T预涉Pair<TBzr>> &bzrPairArray,
                                     QList<T预涉Pair<TBan>> &banPairArray) const {
  auto find = [this](const QString &name, T生师班 &kind, void *&obj) {
    return Find师班ObjByName(name, kind, obj);
  };
  return readPresetItems(Text, find, T生师班::师, bzrPairArray, banPairArray);
}

void TInst::预涉BBTextToPairArray(const QString &Text, QList<T预涉Pair<TBzr>> &bzrPairArray,
                                  QList<T预涉Pair<TBan>> &banPairArray) const {
  if (!Try预涉BBTextToPairArray(Text, bzrPairArray, banPairArray))
    kwRaise(QStringLiteral("TInst.预涉BBTextToPairArray"));
}

bool TInst::Try生班预涉TextToPairArray(const QString &Text,
                                       QList<T预涉Pair<TStudent>> &stuPairArray,
                                       QList<T预涉Pair<TBan>> &banPairArray) const {
  auto find = [this](const QString &name, T生师班 &kind, void *&obj) {
    return Find生班ObjByName(name, kind, obj);
  };
  return readPresetItems(Text, find, T生师班::生, stuPairArray, banPairArray);
}

QList<T预涉Pair<TBan>> TInst::预涉班TextToPairArray(const QString &Text) const {
  QList<T预涉Pair<TBan>> result;
  for (const QString &raw : SplitDelimitedText(Text, u',')) {
    const bool negative = raw.startsWith(u'-');
    const QString name = negative ? raw.mid(1) : raw;
    // Tested per item, so a text that splits into no items gives an empty list even without
    // classes. Unlike the Try methods, this one raises.
    if (!FBans)
      kwRaise(QStringLiteral("TBanGroup.GetBanIndexByName(%1)").arg(name));
    result.append({FBans->GetBanByName(name), negative ? -1 : 1});
  }
  return result;
}

bool TInst::Try预涉BBText语法Ok(const QString &Text) const {
  QList<T预涉Pair<TBzr>> bzrs;
  QList<T预涉Pair<TBan>> bans;
  // Head teachers and classes are judged apart: “-T1,1班” passes with T1 a head teacher, while
  // “-1班,2班” fails because two classes differ in sign.
  return Try预涉BBTextToPairArray(Text, bzrs, bans) && TGX::SameSign<TBzr *>(bzrs) &&
         TGX::SameSign<TBan *>(bans) && NoDuplicatePairs(bzrs) && NoDuplicatePairs(bans);
}

// --- name dictionary ------------------------------------------------------------------------

void TInst::checkBanOrBzrName(TNameKind kind, const QString &name) const {
  // The tests go from the name rules to exact and then folded equality. With “1A” taken by a
  // class, “1a” passes the dictionary but is refused by clash. Student keys take part in the exact
  // test only, which is why pickBanOrOther may have to choose.
  CheckName(kind, name);
  const QString what = NameKindTitle(kind);
  if (SBBContains(name))
    kwRaise(QStringLiteral("%1名称“%2”已被使用。").arg(what, name));
  auto clash = [&](const QString &other) {
    if (sameText(name, other))
      kwRaise(QStringLiteral("%1名称“%2”与“%3”仅字母大小写不同，请改用可区分的名称。")
                  .arg(what, name, other));
  };
  if (FBans)
    for (TBan *ban : FBans->Items())
      clash(ban->Name());
  for (TBzr *bzr : FBzrs->Items())
    clash(bzr->Name());
}

bool TInst::SBBContains(const QString &key) const {
  // Student keys live in FStudents, not in the dictionary, yet share the same name space.
  // FStudents is tested because it is null late in the destructor.
  return FSBBDict.contains(key) || (FStudents && FStudents->FindByKey(key));
}

int TInst::SBBCount() const {
  return int(FSBBDict.size() + (FStudents ? FStudents->size() : 0));
}

void TInst::sbbAdd(const QString &key, const void *obj) {
  if (SBBContains(key))
    kwRaise(QStringLiteral("名称“%1”已被使用。").arg(key));
  FSBBDict.insert(key, obj);
}

// Removes by key without asking who holds it, so call it just for a name the caller registered.
void TInst::sbbRemove(const QString &key) noexcept {
  FSBBDict.remove(key);
}

// --- derivation -----------------------------------------------------------------------------

void TInst::DoAfterStudentsLoaded() {
  TCurrentInstScope scope(this);
  if (FBans) {
    // Example: 100 students, 40 places in fixed-size classes and 3 equal-share classes give 60 and
    // a share of 20. Without equal-share classes 均额班均额 keeps its value.
    FBans->均额班总额Ideal = FStudents->size() - FBans->定额班总额;
    if (FBans->F均额班Count > 0)
      均额班均额 = FBans->均额班总额Ideal / FBans->F均额班Count;
  }
  NOS预涉 = FStudents->GetNOS预涉();
  TMubjects::DoAfterStudentsLoaded(*this);
  Kubjects->BuildDIVISs(ClientUser().DivisionThreshold);
  if (!FStudents->isEmpty())
    Notes->CalcLikeMs();
}

TStudentLayout TInst::StudentLayout() const {
  TStudentLayout layout;
  TMubjects::FillStudentLayout(*this, layout);
  for (const TKubject *k : Kubjects->ToList())
    layout.KubjectNames.append(k->Name);
  for (const TNote *n : Notes->ToList())
    layout.NoteNames.append(n->Name);
  // Runs last, so the hook receives a layout with subjects, attributes and notes filled in.
  StudentLayoutHook(*this, layout);
  return layout;
}

void TInst::doStvieldsAndMKNObjs(const QStringList &StvieldFNSs) {
  TCurrentInstScope scope(this);
  BuildStvieldsAndMKNObjs(*this, StvieldFNSs);
}

TKubject *TInst::Kubject性别() const {
  TKubject *k = nullptr;
  if (Kubjects)
    Kubjects->FindKubject(QStringLiteral("性别"), k);
  return k;
}

bool TInst::TryDecideOMubject() {
  return TMubjects::TryDecideOMubject(*this);
}

// --- evaluation aggregate and guide ---------------------------------------------------------

void TInst::SetObjEV(TEVO *evo, void (*freeFn)(TEVO *)) {
  // The current evaluation is not changed here; SetCurrentInst or SetCurrentEVO does that. The
  // maker of the object supplies freeFn to free it.
  FObjEV = TInstOwned<TEVO>(evo, freeFn);
}

namespace {
// Frees a part made by another unit and clears the current reference when it is that part.
template <class T> void freePart(TInstOwned<T> &part, T *&current) {
  // The address is kept for comparison and not dereferenced after the reset. A current reference
  // to another task's part stays.
  T *raw = part.get();
  part.reset();
  if (raw && current == raw)
    current = nullptr;
}
} // namespace

void TInst::FreeNiObjEV() {
  freePart(FObjEV, g_currentEVO);
}

void TInst::SetObjRetColGuide(TRetColGuide *guide, void (*freeFn)(TRetColGuide *)) {
  FObjRetColGuide = TInstOwned<TRetColGuide>(guide, freeFn);
}

void TInst::FreeNilObjRetColGuide() {
  freePart(FObjRetColGuide, g_currentGuide);
}
