/*
 * Groups a task's students by their value in each attribute column and decides which values are
 * balanced. The links run both ways: a student's Kubjects entry at the attribute's position holds
 * the text, its value and its item, while the value holds its students and its item. BuildDIVISs
 * sets them through AddDIVIS and doEnableDIVIS, and ClearDIVISs undoes them through RemoveDIVIS.
 * The position is the attribute's place in the list, so the students' entries must stay in step
 * with that list. While the task is being torn down, the students are not touched.
 */
#include "model/kubject.h"

#include "foundation/textrules.h"
#include "model/inst.h"
#include "model/student.h"

#include <algorithm>
#include <cmath>

namespace {

// Tolerance of the threshold comparisons: T x classes is a product of a decimal fraction
// (0.28 x 25 = 7.000000000000001 in binary), and a group of exactly that size must count.
constexpr double kThresholdSlack = 1e-9;

int studentCountOf(const TInst *inst) {
  return int(inst->Students().size());
}

} // namespace

// --- TDivisitem -----------------------------------------------------------------------------

TDivisitem::TDivisitem(TKubject *kubject, TDivisinfo *divisinfo)
    : Kubject(kubject), Divisinfo(divisinfo) {
  const int position = kubject->Index();
  divisinfo->Obj = this;
  for (TStudent *s : divisinfo->Students)
    s->Kubjects[position].Divisitem = this;
  NOA = divisinfo->StuCount();
  const int n = studentCountOf(kubject->Inst());
  if (n > 0) {
    const double p = double(NOA) / n;
    NOAPercapita = p;
    // With 10 students of whom 4 hold the value, p is 0.4: six zeros lie 0.4 from the mean and
    // four ones 0.6, so (0.16 x 6 + 0.36 x 4) / 10 = 0.24 and SD is about 0.49.
    SD = std::sqrt((p * p * (n - NOA) + (1 - p) * (1 - p) * NOA) / n);
  }
}

TDivisitem::~TDivisitem() {
  Divisinfo->Obj = nullptr;
  if (Kubject->Inst()->TearingDown())
    return;
  const int position = Kubject->Index();
  for (TStudent *s : Divisinfo->Students)
    if (position < s->Kubjects.size())
      s->Kubjects[position].Divisitem = nullptr;
}

// --- TKubject -------------------------------------------------------------------------------

TKubject::TKubject(TKubjects *collection, const QString &name)
    : Collection(collection), Name(name) {}

TKubject::~TKubject() {
  ClearDIVISs();
}

TInst *TKubject::Inst() const {
  return Collection->Inst;
}

int TKubject::Index() const {
  return Collection->IndexOf(this);
}

QList<TDivisinfo *> TKubject::Divisinfos() const {
  QList<TDivisinfo *> list;
  for (const auto &info : FDivisinfos)
    list.append(info.get());
  return list;
}

TDivisinfo *TKubject::FindDivisinfo(const QString &Divistring) const {
  return FDivisinfoByText.value(Divistring, nullptr);
}

QList<TDivisitem *> TKubject::Divisitems() const {
  QList<TDivisitem *> list;
  for (const auto &item : FDivisitems)
    list.append(item.get());
  return list;
}

void TKubject::BuildDIVISs(double T) {
  ClearDIVISs();
  // Group the students by value, in order of first appearance; an empty value is no group.
  const int position = Index();
  // QHash keeps no insertion order, so order records it; counts and balanced follow the same
  // order, which lets one index serve all of them in the last loop.
  QList<QString> order;
  QHash<QString, QList<TStudent *>> groups;
  for (TStudent *s : Inst()->Students()) {
    const QString &value = s->Kubjects[position].Divistring;
    if (value.isEmpty())
      continue;
    auto it = groups.find(value);
    if (it == groups.end()) {
      order.append(value);
      it = groups.insert(value, {});
    }
    it->append(s);
  }
  QList<int> counts;
  for (const QString &value : std::as_const(order))
    counts.append(int(groups[value].size()));
  const QList<bool> balanced = BalancedDivisValues(counts, T, Inst()->TrackCount);
  for (int i = 0; i < order.size(); ++i)
    AddDIVIS(order[i], groups[order[i]], balanced[i]);
}

QList<bool> BalancedDivisValues(const QList<int> &counts, double T, int trackCount) {
  const int k = int(counts.size());
  if (k == 0)
    return {};
  int n = 0;
  for (const int c : counts)
    n += c;
  const double needed = T * trackCount; // students per value
  const double average = double(n) / k;
  // The attribute is judged as a whole before its values. With T = 0.5 and 10 classes, needed is
  // 5: counts 12, 6 and 3 average 7, so the loop below balances 12 and 6 and leaves out 3. Counts
  // 12, 1 and 1 average about 4.67, so not even the 12 is balanced. T = 0 balances every value,
  // even one with a single student.
  const bool qualifies = T == 0 || (average >= 2 && average >= needed - kThresholdSlack);
  // The slack comes off before rounding up: the plain ceiling of 7.000000000000001 would be 8 and
  // would shut out a group of exactly 7.
  const int minimum = int(std::ceil(needed - kThresholdSlack));
  QList<bool> balanced;
  for (const int c : counts)
    balanced.append(qualifies && (T == 0 || (c > 1 && c >= minimum)));
  return balanced;
}

TDivisinfo *TKubject::AddDIVIS(const QString &Divistring, const QList<TStudent *> &Students,
                               bool Enable) {
  auto info = std::make_unique<TDivisinfo>();
  info->Divistring = Divistring;
  info->Students = Students;
  const int position = Index();
  // These pointers stay valid after the move into FDivisinfos below, because only the unique_ptr
  // moves and not the object it owns.
  for (TStudent *s : Students)
    s->Kubjects[position].Divisinfo = info.get();
  TDivisinfo *p = info.get();
  FDivisinfoByText.insert(Divistring, p);
  FDivisinfos.push_back(std::move(info));
  if (Enable)
    doEnableDIVIS(p);
  return p;
}

void TKubject::doEnableDIVIS(TDivisinfo *info) {
  if (info->Obj)
    return;
  FDivisitems.push_back(std::make_unique<TDivisitem>(this, info));
}

void TKubject::doDisableDIVIS(TDivisinfo *info) {
  auto it = std::find_if(FDivisitems.begin(), FDivisitems.end(),
                         [info](const auto &item) { return item->Divisinfo == info; });
  if (it != FDivisitems.end())
    FDivisitems.erase(it); // the item's destructor clears the links
}

void TKubject::RemoveDIVIS(TDivisinfo *info) {
  // The item goes first, because its destructor still writes to the value and walks the value's
  // students.
  if (info->Obj)
    doDisableDIVIS(info);
  FDivisinfoByText.remove(info->Divistring);
  if (!Inst()->TearingDown()) {
    const int position = Index();
    for (TStudent *s : info->Students)
      if (position < s->Kubjects.size())
        s->Kubjects[position].Divisinfo = nullptr;
  }
  // Erasing frees info, so nothing may read it afterwards; the hash entry was dropped above while
  // the text was still there.
  auto it = std::find_if(FDivisinfos.begin(), FDivisinfos.end(),
                         [info](const auto &p) { return p.get() == info; });
  if (it != FDivisinfos.end())
    FDivisinfos.erase(it);
}

void TKubject::ClearDIVISs() {
  while (!FDivisinfos.empty())
    RemoveDIVIS(FDivisinfos.back().get());
}

int TKubject::GetMaxLengthOfDivistrings() const {
  int longest = 2;
  for (const auto &info : FDivisinfos)
    longest = std::max(longest, int(info->Divistring.size()));
  return longest;
}

// --- TKubjects ------------------------------------------------------------------------------

TKubjects::~TKubjects() {
  ClearItems();
}

TKubject *TKubjects::NewItem(const QString &name) {
  TKubject *k = insertAt(-1, std::make_unique<TKubject>(this, name));
  // The attribute was appended, so its position is the last index and the students' new entries
  // line up with the list.
  const int position = Count() - 1;
  for (TStudent *s : Inst->Students())
    s->AddKubject(position);
  return k;
}

void TKubjects::ClearItems() {
  // Going from the back, the entry taken out of each student is the last attribute's, so the
  // positions of the attributes still to be cleared do not shift.
  while (!FItems.empty()) {
    TKubject *k = FItems.back().get();
    const int position = int(FItems.size()) - 1;
    // Done while the attribute is still in the list, since RemoveDIVIS needs its position; the
    // attribute's destructor then finds no values left.
    k->ClearDIVISs();
    if (!Inst->TearingDown())
      for (TStudent *s : Inst->Students())
        if (position < s->Kubjects.size())
          s->RemoveKubject(position);
    FItems.pop_back();
  }
}

bool TKubjects::FindKubject(const QString &name, TKubject *&k) const {
  for (const auto &item : FItems)
    if (sameText(item->Name, name)) {
      k = item.get();
      return true;
    }
  k = nullptr;
  return false;
}

QString TKubjects::GetText() const {
  QStringList names;
  for (const auto &k : FItems)
    names.append(k->Name);
  return names.join(QLatin1Char(','));
}

QList<TKubject *> TKubjects::GetEnableds() const {
  QList<TKubject *> list;
  for (const auto &k : FItems)
    if (k->Enabled())
      list.append(k.get());
  return list;
}

int TKubjects::GetDisabledCount() const {
  return Count() - int(GetEnableds().size());
}

int TKubjects::CalcK小项总数() const {
  int count = 0;
  for (const auto &k : FItems)
    count += int(k->Divisinfos().size());
  return count;
}

int TKubjects::CalcK小项忽略数() const {
  int count = 0;
  for (const auto &k : FItems)
    for (const TDivisinfo *info : k->Divisinfos())
      count += info->Enabled() ? 0 : 1;
  return count;
}

void TKubjects::BuildDIVISs(double T) {
  for (const auto &k : FItems)
    k->BuildDIVISs(T);
}
