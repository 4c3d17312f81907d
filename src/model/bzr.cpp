/*
 * Keeps head teachers linked to the classes and students they refer to, and runs the task's owning
 * list of them. Creation checks its arguments first, then enters the object in the name
 * dictionary, the owner vector and the ordered list, and links it; destruction undoes this. A
 * settlement is a pair of pointers, SettledBan here and SettledBzr in the class, that must change
 * together. Around trial draws, presets are parked as text and the settled class as a pointer.
 */
#include "model/bzr.h"

#include "foundation/gx.h"
#include "foundation/kwerror.h"
#include "foundation/textrules.h"
#include "model/ban.h"
#include "model/inst.h"
#include "model/student.h"
#include "service/scunit.h"

#include <QJsonValue>

TBzr::TBzr(TInst *inst, const QString &name) : FInst(inst), FName(name) {}

TBzr *TBzr::Create(const QString &_Name, TBan *_SettledBan,
                   const QList<T预涉Pair<TBan>> &_预涉Bans) {
  TInst *inst = CurrentInst();
  if (!inst)
    kwRaise(QStringLiteral("TBzr.Create"));
  // The name is tested before the object exists: the destructor removes its name from the
  // dictionary by key, which would drop another holder's entry if the name were taken.
  inst->checkBanOrBzrName(TNameKind::Bzr, _Name);
  if (!NoDuplicatePairs(_预涉Bans) || !TGX::SameSign<TBan *>(_预涉Bans))
    kwRaise(QStringLiteral("班主任“%1”的预设班级须为同一正负号且不得重复。").arg(_Name));
  // doSettle does not look at the class's present head teacher, so a taken class has to be refused
  // here.
  if (_SettledBan && _SettledBan->SettledBzr)
    kwRaise(QStringLiteral("班级“%1”已有班主任“%2”，不能再安排班主任“%3”。")
                .arg(_SettledBan->Name(), _SettledBan->SettledBzr->Name(), _Name));
  std::unique_ptr<TBzr> bzr(new TBzr(inst, _Name));
  TBzrs &bzrs = inst->Bzrs();
  // Room is made in both containers before the name is registered, so the two appends below need
  // no allocation that could fail halfway.
  ReserveOneMore(bzrs.FOwned);
  ReserveOneMore(bzrs.FItems);
  inst->sbbAdd(_Name, bzr.get());
  TBzr *raw = bzr.get();
  bzrs.FOwned.push_back(std::move(bzr));
  bzrs.FItems.append(raw);
  for (const auto &[ban, fz] : _预涉Bans)
    raw->预涉BanAdd(ban, fz);
  if (_SettledBan)
    raw->doSettle(_SettledBan);
  return raw;
}

TBzr *TBzr::Create(const QString &_Name, const QString &_SettledBanName,
                   const QString &_Text预涉Bans) {
  TInst *inst = CurrentInst();
  if (!inst || !inst->Bans())
    kwRaise(QStringLiteral("TBzr.Create"));
  TBan *ban = _SettledBanName.isEmpty() ? nullptr : inst->Bans()->GetBanByName(_SettledBanName);
  return Create(_Name, ban, inst->预涉班TextToPairArray(_Text预涉Bans));
}

TBzr *TBzr::CreateFromJosn(const QJsonObject &jo) {
  return Create(jo.value(QStringLiteral("Name")).toString(),
                jo.value(QStringLiteral("SettledBan")).toString(),
                jo.value(QStringLiteral("预涉Bans")).toString());
}

TBzr::~TBzr() {
  // While the task is torn down its students are freed before the head teachers, so following the
  // links here could touch freed objects.
  if (!FInst->TearingDown()) {
    if (SettledBan)
      udSettle();
    try {
      预涉Clear();
    } catch (...) {
      // Freeing goes on: the links were already inconsistent.
    }
  }
  FInst->sbbRemove(FName);
}

QJsonObject TBzr::SaveToJosn() const {
  QJsonObject jo;
  jo.insert(QStringLiteral("Name"), FName);
  jo.insert(QStringLiteral("SettledBan"), SettledBan ? SettledBan->Name() : QString());
  if (预涉Bans.Haved())
    jo.insert(QStringLiteral("预涉Bans"), 预涉Bans.GetText());
  return jo;
}

int TBzr::Index() const {
  return FInst->Bzrs().Items().indexOf(const_cast<TBzr *>(this));
}

// Moves the head teacher: a former class is released first, then both pointers are set. Whoever
// _Ban already has is not unsettled, so the caller passes a free class.
void TBzr::doSettle(TBan *_Ban) {
  if (SettledBan)
    udSettle();
  SettledBan = _Ban;
  _Ban->SettledBzr = this;
}

void TBzr::udSettle() {
  // The class's pointer is cleared only if it still names this head teacher; another one settled
  // there since keeps the place.
  if (SettledBan && SettledBan->SettledBzr == this)
    SettledBan->SettledBzr = nullptr;
  SettledBan = nullptr;
}

QString TBzr::GetString() const {
  if (预涉Bans.IsNone())
    return FName;
  return FName + u'(' + 预涉Bans.GetText() + u')';
}

void TBzr::预涉BanAdd(TBan *ban, T负正 fz) {
  AddLink(预涉Bans, ban, &ban->预涉Bzrs, this, fz);
}

void TBzr::预涉BanRemove(TBan *Ban) {
  RemoveLink(预涉Bans, Ban, &Ban->预涉Bzrs, this);
}

// With 对方联动 false the student's own list is not passed on, so keeping that side in step is left to
// the caller.
void TBzr::预涉StudentAdd(TStudent *student, T负正 fz, bool 对方联动) {
  AddLink(预涉Students, student, 对方联动 ? &student->预涉Bzrs : nullptr, this, fz);
}

void TBzr::预涉StudentRemove(TStudent *Student, bool 对方联动) {
  RemoveLink(预涉Students, Student, 对方联动 ? &Student->预涉Bzrs : nullptr, this);
}

void TBzr::预涉Get(const QString &Text) {
  QList<T预涉Pair<TStudent>> students;
  QList<T预涉Pair<TBan>> bans;
  if (!FInst->Try生班预涉TextToPairArray(Text, students, bans))
    kwRaise(QStringLiteral("TBzr.预涉Get"));
  预涉Get(students, bans);
}

void TBzr::预涉Get(const QList<T预涉Pair<TStudent>> &stuAry, const QList<T预涉Pair<TBan>> &banAry) {
  // Both lists are checked before the first link is made, so a duplicate raises with the presets
  // unchanged. New links add to those already there.
  if (!NoDuplicatePairs(stuAry) || !NoDuplicatePairs(banAry))
    kwRaise(QStringLiteral("TBzr.预涉Get"));
  for (const auto &[student, fz] : stuAry)
    预涉StudentAdd(student, fz, true);
  for (const auto &[ban, fz] : banAry)
    预涉BanAdd(ban, fz);
}

void TBzr::预涉Clear() {
  for (const auto &[student, fz] : 预涉Students.Pairs())
    预涉StudentRemove(student, true);
  for (const auto &[ban, fz] : 预涉Bans.Pairs())
    预涉BanRemove(ban);
}

QString TBzr::GetTextOf预涉() const {
  return JoinDelimitedText(预涉Bans.GetTextItems() + 预涉Students.GetTextItems(), u',');
}

void TBzr::预涉BackupAndthenClear() {
  // Names are stored, not pointers, so they must still resolve at the restore. A second backup
  // before that would overwrite the text with the emptied presets.
  预涉TextBak = GetTextOf预涉();
  预涉Clear();
}

void TBzr::预涉Restore() {
  if (预涉TextBak.isEmpty())
    return;
  // The backup is cleared after the links are back, so it survives a text that raises.
  预涉Get(预涉TextBak);
  预涉TextBak.clear();
}

void TBzr::SettledBanBackupAndthenUdSettle() {
  if (!SettledBan)
    return;
  SettledBanBak = SettledBan;
  udSettle();
}

void TBzr::SettledBanRestore() {
  if (!SettledBanBak)
    return;
  // The saved class must still exist and be free by now, since doSettle does not check it.
  doSettle(SettledBanBak);
  SettledBanBak = nullptr;
}

// --- TBzrs ----------------------------------------------------------------------------------

TBzrs::~TBzrs() {
  ClearItems();
}

TBzr *TBzrs::AddItem(const QString &ItemName, const QString &_SettledBanName,
                     const QString &_Text预涉Bans) {
  TCurrentInstScope scope(FInst);
  return TBzr::Create(ItemName, _SettledBanName, _Text预涉Bans);
}

void TBzrs::RemoveItem(TBzr *Item) {
  const qsizetype pos = FItems.indexOf(Item);
  if (pos < 0)
    kwRaise(QStringLiteral("TBzrs.RemoveItem"));
  FItems.removeAt(pos);
  FreeOwned(FOwned, Item);
}

void TBzrs::ClearItems() {
  while (!FItems.isEmpty())
    RemoveItem(FItems.last());
}

bool TBzrs::FindItemIndexByName(const QString &ItemName, int &index) const {
  const int found = IndexOfName(FItems, ItemName);
  if (found >= 0)
    index = found;
  return found >= 0;
}

bool TBzrs::FindItemByName(const QString &ItemName, TBzr *&aItem) const {
  int index = -1;
  if (!FindItemIndexByName(ItemName, index))
    return false;
  aItem = FItems.at(index);
  return true;
}

int TBzrs::GetItemIndexByName(const QString &ItemName) const {
  int index = -1;
  if (!FindItemIndexByName(ItemName, index))
    kwRaise(QStringLiteral("TBzrs.GetItemIndexByName(%1)").arg(ItemName));
  return index;
}

TBzr *TBzrs::GetItemByName(const QString &ItemName) const {
  return FItems.at(GetItemIndexByName(ItemName));
}

QString TBzrs::GetText() const {
  QStringList parts;
  for (TBzr *bzr : FItems)
    parts.append(bzr->GetString());
  return parts.join(u',');
}

void TBzrs::LoadFromJosn(const QJsonArray &joArray) {
  // Head teachers already listed stay: a failure frees those beyond this count, last first.
  const qsizetype before = FItems.size();
  try {
    for (const QJsonValue &v : joArray) {
      if (!v.isObject())
        kwRaise(QStringLiteral("班主任列表中含有非对象项。"));
      TCurrentInstScope scope(FInst);
      TBzr::CreateFromJosn(v.toObject());
    }
    const qsizetype classes = FInst->Bans() ? FInst->Bans()->Count() : 0;
    // The whole list is compared, not just the elements read: with 3 classes, an empty list and 2
    // elements, 2 != 3 raises and both are freed.
    if (!FItems.isEmpty() && FItems.size() != classes)
      kwRaise(QStringLiteral("班主任人数（%1）必须为 0 或等于班级数（%2）。")
                  .arg(FItems.size())
                  .arg(classes));
  } catch (...) {
    while (FItems.size() > before)
      RemoveItem(FItems.last());
    throw;
  }
}

QJsonArray TBzrs::SaveToJosnArray() const {
  QJsonArray arr;
  for (TBzr *bzr : FItems)
    arr.append(bzr->SaveToJosn());
  return arr;
}

QList<TBzr *> TBzrs::GetArray_生预涉Haved() const {
  QList<TBzr *> result;
  for (TBzr *bzr : FItems)
    if (bzr->预涉Students.Haved())
      result.append(bzr);
  return result;
}

bool TBzrs::CheckOnePerClass(const QString &failure) const {
  if (FItems.isEmpty())
    return false;
  // Without a base group the class count is 0, so a non-empty list raises.
  if (FItems.size() == (FInst->Bans() ? FInst->Bans()->Count() : 0))
    return true;
  kwRaise(failure);
}

bool TBzrs::Haved() const {
  return CheckOnePerClass(QStringLiteral("TBzrs.Haved"));
}

bool TBzrs::IsNone() const {
  return !CheckOnePerClass(QStringLiteral("TBzrs.IsNone"));
}
