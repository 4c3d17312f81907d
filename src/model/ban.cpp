/*
 * Keeps the classes of a task, the groups they are put in and the running totals their target
 * sizes rest on. Create enters a class in the lists of the base group, FInst->Bans(), which owns
 * it; other groups only point to it. AddItem then counts the class in the totals, so adding by
 * name goes through both steps. The base group's totals set 均额班均额 in the TInst, which 目标班额 reads
 * for a 均额班. Destroying a class unhooks it from the students, TBzr objects and other groups that
 * point to it.
 */
#include "model/ban.h"

#include "foundation/basics.h"
#include "foundation/gx.h"
#include "foundation/kwerror.h"
#include "foundation/textrules.h"
#include "model/bzr.h"
#include "model/inst.h"
#include "model/student.h"

#include <algorithm>

TBan::TBan(TInst *inst, const QString &name, int size) : FInst(inst), FName(name), F指定班额(size) {
  Mubjects.resize(inst->StudentLayout().MubjectNames.size());
}

TBan *TBan::Create(const QString &_Name, int _定额) {
  TInst *inst = CurrentInst();
  if (!inst || !inst->Bans())
    kwRaise(QStringLiteral("TBan.Create"));
  inst->checkBanOrBzrName(TNameKind::Ban, _Name);
  std::unique_ptr<TBan> ban(new TBan(inst, _Name, _定额));
  TBanGroup *base = inst->Bans();
  // Both lists get their room before the name is registered, so the two appends below need no
  // memory that could be refused once the name is taken.
  ReserveOneMore(base->FOwned);
  ReserveOneMore(base->FItems);
  inst->sbbAdd(_Name, ban.get());
  TBan *raw = ban.get();
  base->FOwned.push_back(std::move(ban));
  base->FItems.append(raw);
  return raw;
}

TBan::~TBan() {
  // When the whole task goes, the links are left alone. Otherwise each is checked before it is
  // cut, as the other side may already point elsewhere.
  if (!FInst->TearingDown()) {
    for (const auto &[student, fz] : 预涉Students.Pairs())
      if (student->预涉Bans.Contains(this))
        student->预涉Bans.RemoveItem(this);
    for (const auto &[bzr, fz] : 预涉Bzrs.Pairs())
      if (bzr->预涉Bans.Contains(this))
        bzr->预涉Bans.RemoveItem(this);
    for (TStudent *student : SettledStudents)
      if (student->SettledBan == this)
        student->SettledBan = nullptr;
    if (SettledBzr && SettledBzr->SettledBan == this)
      SettledBzr->SettledBan = nullptr;
    for (TBzr *bzr : FInst->Bzrs().Items())
      if (bzr->SettledBanBak == this)
        bzr->SettledBanBak = nullptr;
    for (TBanGroup *group : FInst->BanGroups())
      if (group != FInst->Bans()) {
        group->FItems.removeAll(this);
        group->Bans定额班.removeAll(this);
      }
  }
  FInst->sbbRemove(FName);
}

int TBan::Index() const {
  return FInst->Bans() ? FInst->Bans()->IndexOf(this) : -1;
}

double TBan::目标班额() const {
  return Is均额班() ? FInst->均额班均额 : F指定班额;
}

QString TBan::GetTextOf指定班额() const {
  return Is均额班() ? QString() : QString::number(F指定班额);
}

QString TBan::GetText() const {
  return Is均额班() ? FName : FName + u':' + QString::number(F指定班额);
}

void TBan::SortListOfTheStudentsBySN() {
  std::sort(SettledStudents.begin(), SettledStudents.end(),
            [](const TStudent *a, const TStudent *b) { return a->Index() < b->Index(); });
}

void TBan::View_录取学生填写(TViewDataSet &ViewDataSet) const {
  for (TStudent *student : SettledStudents) {
    if (!student->Visible)
      continue;
    TViewRecord record;
    student->ViewRecord_全纪录填写(record, false);
    ViewDataSet.append(record);
  }
}

// ---------------------------------------------------------------------------------------

TBanGroup::TBanGroup(TInst *inst) : FInst(inst) {}

TBanGroup *TBanGroup::CreateAsBase(const QList<TBanPair> &PairArray) {
  TInst *inst = CurrentInst();
  if (!inst)
    kwRaise(QStringLiteral("TBanGroup.CreateAsBase"));
  if (inst->Bans())
    inst->freeBase();
  TBanGroup *group = inst->adoptGroup(std::unique_ptr<TBanGroup>(new TBanGroup(inst)));
  // The base group is the first of the task's groups.
  std::rotate(inst->FBanGroups.begin(), inst->FBanGroups.end() - 1, inst->FBanGroups.end());
  // Must be set before the loop: TBan::Create raises without a base group, and IsBase() decides
  // how AddItem counts.
  inst->FBans = group;
  try {
    for (const TBanPair &pair : PairArray)
      group->AddItem(pair.first, pair.second);
  } catch (...) {
    inst->freeBase();
    throw;
  }
  return group;
}

TBanGroup *TBanGroup::CreateNotAll(const QList<TBan *> &members) {
  TInst *inst = CurrentInst();
  if (!inst)
    kwRaise(QStringLiteral("TBanGroup.CreateNotAll"));
  std::unique_ptr<TBanGroup> group(new TBanGroup(inst));
  for (TBan *ban : members)
    group->AddItem(ban);
  return inst->adoptGroup(std::move(group));
}

void TBanGroup::Destroy() {
  FInst->FreeBanGroup(this);
}

TBanGroup::~TBanGroup() {
  if (FInst->TearingDown() && !FOwned.empty()) {
    // The whole task goes: free the classes last first without bookkeeping.
    while (!FOwned.empty())
      FOwned.pop_back();
    FItems.clear();
    return;
  }
  // Members are read while they are taken out of the totals, so the classes of a group must still
  // exist when it goes this way.
  ClearItems();
}

bool TBanGroup::IsBase() const {
  return FInst->Bans() == this;
}

// The base group is bgkAll even with a single class, and an empty group other than the base is
// bgkN.
TBanGroupKind TBanGroup::bgk() const {
  if (IsBase())
    return TBanGroupKind::bgkAll;
  return FItems.size() == 1 ? TBanGroupKind::bgk1 : TBanGroupKind::bgkN;
}

TBan *TBanGroup::AddItem(const QString &BanName, int 定额) {
  // TBan::Create takes its TInst from CurrentInst(), so FInst is made current for the call.
  TCurrentInstScope scope(FInst);
  TBan *ban = TBan::Create(BanName, 定额);
  AddItem(ban);
  return ban;
}

void TBanGroup::AddItem(TBan *Ban) {
  // In the base group Create has already appended the class, and a second append would list it
  // twice.
  if (!IsBase())
    FItems.append(Ban);
  addToTotals(Ban);
}

void TBanGroup::addToTotals(TBan *ban) {
  const bool base = IsBase();
  if (ban->Is定额班()) {
    Bans定额班.append(ban);
    定额班总额 += ban->指定班额();
    if (base)
      均额班总额Ideal -= ban->指定班额();
  } else {
    ++F均额班Count;
    // Another group adds the share as it stands at this moment, so the base group's totals must be
    // settled first.
    if (!base) {
      均额班总额Ideal += FInst->均额班均额;
      return;
    }
  }
  if (base)
    recomputeShare();
}

void TBanGroup::removeFromTotals(TBan *ban) {
  const bool base = IsBase();
  if (ban->Is定额班()) {
    Bans定额班.removeOne(ban);
    定额班总额 -= ban->指定班额();
    if (base)
      均额班总额Ideal += ban->指定班额();
  } else {
    --F均额班Count;
    if (!base)
      均额班总额Ideal -= FInst->均额班均额;
  }
  if (base)
    recomputeShare();
}

// With 均额班总额Ideal at 90 and two 均额班 the share is 45; a 定额班 of 30 then lowers the sum to 60 and the
// share to 30. Without a 均额班 the old share stays, which avoids a division by zero.
void TBanGroup::recomputeShare() {
  if (F均额班Count != 0)
    FInst->均额班均额 = 均额班总额Ideal / F均额班Count;
}

void TBanGroup::RemoveItem(TBan *Item) {
  const int pos = FItems.indexOf(Item);
  if (pos < 0)
    kwRaise(QStringLiteral("TBanGroup.RemoveItem"));
  // The totals read the class, so they are brought up to date before FreeOwned can destroy it.
  removeFromTotals(Item);
  FItems.removeAt(pos);
  FreeOwned(FOwned, Item);
}

void TBanGroup::ClearItems() {
  while (!FItems.isEmpty())
    RemoveItem(FItems.last());
  均额班总额Ideal = 0;
}

bool TBanGroup::FindBanIndexByName(const QString &BanName, int &index) const {
  const int found = IndexOfName(FItems, BanName);
  if (found >= 0)
    index = found;
  return found >= 0;
}

bool TBanGroup::FindBanByName(const QString &BanName, TBan *&ABan) const {
  int index = -1;
  if (!FindBanIndexByName(BanName, index))
    return false;
  ABan = FItems.at(index);
  return true;
}

int TBanGroup::GetBanIndexByName(const QString &BanName) const {
  int index = -1;
  if (!FindBanIndexByName(BanName, index))
    kwRaise(QStringLiteral("TBanGroup.GetBanIndexByName(%1)").arg(BanName));
  return index;
}

TBan *TBanGroup::GetBanByName(const QString &BanName) const {
  return FItems.at(GetBanIndexByName(BanName));
}

QString TBanGroup::GetText() const {
  QStringList names;
  for (TBan *ban : FItems)
    names.append(ban->Name());
  return names.join(u',');
}

QJsonArray TBanGroup::SaveToJosnArray() const {
  QJsonArray arr;
  for (TBan *ban : FItems)
    arr.append(ban->SaveToJosn());
  return arr;
}

QList<TBan *> TBanGroup::Get定额班中目标班额完成率最小班Array() const {
  QList<double> rates;
  // One rate per class in the order of Bans定额班 lets the positions found below serve for both
  // lists. A class with 20 of 40 and one with 25 of 50 tie at 0.5.
  for (TBan *ban : Bans定额班)
    rates.append(double(ban->SettledStudents.size()) / ban->指定班额());
  double minimum = 0;
  AIntegers positions;
  MinValueIndexes(rates, minimum, positions);
  QList<TBan *> result;
  for (int p : positions)
    result.append(Bans定额班.at(p));
  return result;
}

QList<TBan *> TBanGroup::Get最小均额班Array() const {
  QList<TBan *> result;
  qsizetype best = 0;
  for (TBan *ban : FItems) {
    if (!ban->Is均额班())
      continue;
    const qsizetype n = ban->SettledStudents.size();
    // Counts of 12, 10 and 10 give first the class with 12, then a fresh list at the lower 10,
    // then both tens. The test for an empty list lets the first class in whatever best holds.
    if (result.isEmpty() || n < best) {
      result = {ban};
      best = n;
    } else if (n == best) {
      result.append(ban);
    }
  }
  return result;
}

double TBanGroup::Calc均额班总体完成率() const {
  qsizetype placed = 0;
  for (TBan *ban : FItems)
    if (ban->Is均额班())
      placed += ban->SettledStudents.size();
  return double(placed) / 均额班总额Ideal;
}

// The total is the divisor, so the result is a usable rate only for a group whose 定额班总额 is not 0.
double TBanGroup::Calc定额班总体完成率() const {
  qsizetype placed = 0;
  for (TBan *ban : Bans定额班)
    placed += ban->SettledStudents.size();
  return double(placed) / 定额班总额;
}
