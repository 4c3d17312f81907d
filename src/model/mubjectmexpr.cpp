/*
 * Keeps a subject's ordered list of segment items and creates or frees the parameter objects
 * behind the items in use. doObjOfFacadeItem and udObjOfFacadeItem do this as a pair: a single
 * item gets one parameter, while a family gets a list that the item, AutoMexparasHL and the
 * subject's side all point to. Parameters enter and leave through addMexpara and RemoveMexpara,
 * which also keep the published counts right. m_facade owns the items, m_mexparas the parameters
 * and m_autoLists the family lists; the other pointers are plain links that must be cleared in
 * time.
 */
#include "model/mubjectmexpr.h"

#include "engine/tentativescheme_jishu.h"
#include "engine/tentativescheme_nizhi.h"
#include "foundation/kwerror.h"
#include "model/inst.h"
#include "model/mextremeside.h"
#include "model/mubject.h"
#include "model/mubjects.h"
#include "service/clientuser.h"

#include <QJsonValue>

namespace {
const QChar kEnabledMark(0x25AA);  // ▪
const QChar kDisabledMark(0x25AB); // ▫

// A title enters the list only when the item's text form can hold it.
void checkTitle(const TMexpInfo &info) {
  if (!IsValidSegmentTitle(info.SpecifiedTitle))
    kwRaise(QStringLiteral("梯段名称“%1”不能含空白、“|”或双引号").arg(info.SpecifiedTitle));
}
} // namespace

TMubjectMexpr::~TMubjectMexpr() {
  Clear();
}

TInst *TMubjectMexpr::inst() const {
  return Mubject->Collection->Inst;
}

int TMubjectMexpr::IndexOfFacade(const TMexpInfo *item) const {
  for (int i = 0; i < FacadeCount(); ++i)
    if (FacadeItem(i) == item)
      return i;
  return -1;
}

QList<PMexpInfo> TMubjectMexpr::FacadeList() const {
  QList<PMexpInfo> r;
  for (const auto &p : m_facade)
    r.append(p.get());
  return r;
}

// Removing through RemoveFacadeItem, not by clearing the vector, lets enabled items free their
// parameters and lower the counts.
void TMubjectMexpr::Clear() {
  while (!m_facade.empty())
    RemoveFacadeItem(m_facade.back().get());
}

TMexpInfo TMubjectMexpr::CreateMexpInfo_Amily(TMextremeKind side) const {
  TMexpInfo e;
  e.MexpKind = TMextremeKindHelper::ToMexpKind(side);
  e.IsAmily = true;
  e.PBStyle = inst()->PBStyle;
  e.PVStyle = inst()->PVStyleZK;
  e.顺倒DR = side == meH ? 1 : -1;
  // In mark style the range is open at the average, so a mark exactly there belongs to neither
  // family: average 82.5 gives "(82.5-" on the high side. In rank style both sides end at the cut
  // point's OrderMEX, and 顺倒DR tells from which end it counts.
  if (e.PBStyle == TPBStyle::pbs分值)
    e.Interval = side == meH ? TInterval::Create左开(Mubject->Maverage)
                             : TInterval::Create右开(Mubject->Maverage);
  else
    e.Interval = TInterval::Create右闭(Mubject->CalcMextreme截止分点(side)->OrderMEX());
  return e;
}

TMexpInfo TMubjectMexpr::CreateMexpInfo_PreDefined(PMexpPreDefinedInfo def) const {
  TMexpInfo e;
  e.MexpKind = mexpkPreDefined;
  e.Predinfo = def;
  // An empty basis or balance mode in the definition falls back to the task's setting.
  e.PBStyle = def->界定依据.isEmpty() ? inst()->PBStyle : TPBStyleHelper::StrTo(def->界定依据);
  e.PVStyle = def->均衡模式.isEmpty() ? inst()->PVStyleZK : TPVStyleHelper::StrTo(def->均衡模式);
  e.顺倒DR = 1;
  e.SpecifiedTitle = def->Name;
  const bool byMark = e.PBStyle == TPBStyle::pbs分值;
  // The limits start at -1, meaning not set yet. The closed side must match upDownSide, which
  // later picks the limit to edit: with ranks from the top "↑" is a right limit, with marks a left
  // one.
  if (def->划界模式 == QChar(0x2191)) // ↑
    e.Interval = byMark ? TInterval::Create左闭(-1) : TInterval::Create右闭(-1);
  else if (def->划界模式 == QChar(0x2193)) // ↓
    e.Interval = byMark ? TInterval::Create右闭(-1) : TInterval::Create左闭(-1);
  else if (def->划界模式 == QChar(0x2195)) // ↕
    e.Interval = TInterval::Create左闭右闭(-1, -1);
  return e;
}

// The basis follows the task, but the balance mode starts as counting whatever the task uses. Both
// limits are still unset.
TMexpInfo TMubjectMexpr::CreateMexpInfo_UserDefinedInit() const {
  TMexpInfo e;
  e.MexpKind = mexpkUserDefined;
  e.PBStyle = inst()->PBStyle;
  e.PVStyle = TPVStyle::pvs计数;
  e.顺倒DR = 1;
  e.Interval = TInterval::Create左闭右闭(-1, -1);
  return e;
}

PMexpInfo TMubjectMexpr::AddFacadeItem(const TMexpInfo &info, bool enabled, int pos) {
  checkTitle(info);
  auto p = std::make_unique<TMexpInfo>(info);
  p->Enabled = enabled;
  // The source record may be in use elsewhere; the copy must not share its parameter, or two items
  // would free the same object.
  p->ClearObj();
  PMexpInfo raw = p.get();
  // With three items, position 1 inserts before the second, while -1 or 3 appends. The vector
  // holds pointers, so the returned address stays valid when items move within it.
  if (pos < 0 || pos >= FacadeCount())
    m_facade.push_back(std::move(p));
  else
    m_facade.insert(m_facade.begin() + pos, std::move(p));
  return raw;
}

void TMubjectMexpr::ModifyFacadeItem(PMexpInfo item, const TMexpInfo &info) {
  if (item->Enabled)
    kwRaise(QStringLiteral("TMubjectMexpr.ModifyFacadeItem"));
  if (TMexpKindHelper::IsAuto(item->MexpKind))
    return;
  // Checked before the assignment, so a refused title leaves the item as it was.
  checkTitle(info);
  *item = info;
  // The assignment also copies the enabled state and object links of info, which belong to another
  // record, so they are reset here.
  item->Enabled = false;
  item->ClearObj();
}

void TMubjectMexpr::RemoveFacadeItem(PMexpInfo item) {
  // The parameters go first because they refer to the item's record, which the erase below
  // destroys.
  if (item->Enabled && item->HasObj())
    udObjOfFacadeItem(item);
  const int i = IndexOfFacade(item);
  if (i >= 0)
    m_facade.erase(m_facade.begin() + i);
}

void TMubjectMexpr::doObjOfFacadeItem(PMexpInfo item) {
  if (item->HasObj())
    return; // in use already
  if (!TMexpKindHelper::IsAuto(item->MexpKind)) {
    AddMexpara(item);
    return;
  }
  const TMextremeKind side = TMexpKindHelper::ToMextremeKind_WhenAuto(item->MexpKind);
  // One family per side can be in use: its list is the side's.
  if (!item->IsAmily || AutoMexparasHL[side])
    kwRaise(QStringLiteral("TMubjectMexpr.doObjOfFacadeItem"));
  m_autoLists[side] = std::make_unique<TMexparaList>();
  // The list must be in place before AddMexparas runs, because addMexpara finds it here and
  // appends the new members to it.
  AutoMexparasHL[side] = m_autoLists[side].get();
  item->ObjMexparaList = AutoMexparasHL[side];
  Mubject->Side(side)->AutoMexparas = AutoMexparasHL[side];
  // The members take the style of their family.
  const QList<TMexpInfo> infos = item->PVStyle == TPVStyle::pvs计数
                                     ? GenMexpInfosBy计数(Mubject, side, item->PVStyle)
                                     : GenMexpInfosBy拟值(Mubject, side);
  AddMexparas(infos);
}

void TMubjectMexpr::udObjOfFacadeItem(PMexpInfo item) {
  if (!TMexpKindHelper::IsAuto(item->MexpKind)) {
    if (item->ObjMexpara)
      RemoveMexpara(item->ObjMexpara);
    return;
  }
  if (!item->IsAmily)
    kwRaise(QStringLiteral("TMubjectMexpr.doDisableFacadeItem"));
  const TMextremeKind side = TMexpKindHelper::ToMextremeKind_WhenAuto(item->MexpKind);
  // Another family item of the same side may hold the list; comparing the pointers keeps this item
  // from freeing parameters that are not its own.
  if (!item->ObjMexparaList || item->ObjMexparaList != AutoMexparasHL[side])
    return; // not in use
  Mubject->Side(side)->AutoMexparas = nullptr;
  item->ClearObj();
  // RemoveMexpara takes the parameter out of the list it finds in AutoMexparasHL, and that is what
  // ends this loop. Clearing that entry any earlier would leave the list full and the loop
  // running.
  if (TMexparaList *list = AutoMexparasHL[side])
    while (!list->isEmpty())
      RemoveMexpara(list->last());
  AutoMexparasHL[side] = nullptr;
  m_autoLists[side].reset();
}

TMexpara *TMubjectMexpr::AddMexpara(PMexpInfo info) {
  return addMexpara(info, false);
}

// Each description is copied to the heap because the list passed in may be gone while the
// parameters still live.
QList<TMexpara *> TMubjectMexpr::AddMexparas(const QList<TMexpInfo> &infos) {
  QList<TMexpara *> r;
  for (const TMexpInfo &e : infos)
    r.append(addMexpara(e.GetP(), true));
  return r;
}

// ownsInfo is false for a facade item, whose record belongs to m_facade, and true for a family
// member's copy, which goes with its parameter.
TMexpara *TMubjectMexpr::addMexpara(PMexpInfo info, bool ownsInfo) {
  auto p = std::make_unique<TMexpara>(Mubject, info, ownsInfo);
  TMexpara *raw = p.get();
  m_mexparas.push_back(std::move(p));
  info->ObjMexpara = raw;
  if (TMexpKindHelper::IsAuto(info->MexpKind)) {
    TMexparaList *list = AutoMexparasHL[TMexpKindHelper::ToMextremeKind_WhenAuto(info->MexpKind)];
    if (list)
      list->append(raw);
  }
  // RemoveMexpara makes the same test when it takes the count back, so the balance mode must not
  // change while the parameter exists.
  if (info->PVStyle == TPVStyle::pvs计数)
    countPublished(1);
  return raw;
}

// The counts and links are settled before the erase, which destroys the parameter and, for a
// family member, its record too. A single item's record lives on in the facade list, so its link
// is reset.
void TMubjectMexpr::RemoveMexpara(TMexpara *p) {
  PMexpInfo info = p->MexpInfo;
  if (info->PVStyle == TPVStyle::pvs计数)
    countPublished(-1);
  if (TMexpKindHelper::IsAuto(info->MexpKind)) {
    if (TMexparaList *list =
            AutoMexparasHL[TMexpKindHelper::ToMextremeKind_WhenAuto(info->MexpKind)])
      list->removeOne(p);
  } else {
    info->ObjMexpara = nullptr;
  }
  for (auto it = m_mexparas.begin(); it != m_mexparas.end(); ++it)
    if (it->get() == p) {
      m_mexparas.erase(it);
      break;
    }
}

void TMubjectMexpr::countPublished(int delta) {
  PublishedMexparaCount += delta;
  inst()->PublishedMexparaCount += delta;
}

// A family is expanded in place: an enabled counting item followed by an enabled counting family
// of three gives four parameters in that order. Fitted-value items are left out even while they
// have objects.
QList<TMexpara *> TMubjectMexpr::Get公布梯段() const {
  QList<TMexpara *> r;
  for (const auto &item : m_facade) {
    if (!item->Visible())
      continue;
    if (item->ObjMexparaList)
      r.append(*item->ObjMexparaList);
    else if (item->ObjMexpara)
      r.append(item->ObjMexpara);
  }
  return r;
}

void TMubjectMexpr::InitFacadeList_NewTask() {
  const TClientUser &cu = ClientUser();
  // In rank style a family needs the side's cut point: none without two distinct marks.
  const bool familyPossible =
      inst()->PBStyle == TPBStyle::pbs分值 || Mubject->HasMextreme截止分点();
  if (familyPossible) {
    for (TMextremeKind side : {meH, meL}) {
      // Families of other subjects are still added, but disabled and without objects.
      const bool on = Mubject->IsOM() && (side == meH ? cu.AutoGenHMexparas : cu.AutoGenLMexparas);
      PMexpInfo item = AddFacadeItem(CreateMexpInfo_Amily(side), on);
      // A fitted-value family is enabled here without objects, so HasObj can be false for an
      // enabled item.
      if (on && item->PVStyle == TPVStyle::pvs计数)
        doObjOfFacadeItem(item);
    }
  }
  const QList<TMexpPreDefinedInfo> &defs = inst()->MexpPreDefinedInfos;
  // The item keeps this address, so it has to point into the task's own list, which must stay in
  // place while the items live.
  for (int i = 0; i < defs.size(); ++i)
    AddFacadeItem(CreateMexpInfo_PreDefined(&defs.at(i)), false);
}

// Parameter objects are not saved; LoadFromJosn builds them again from the enabled state and the
// text.
QJsonArray TMubjectMexpr::SaveToJosnArray() const {
  QJsonArray a;
  for (const auto &item : m_facade)
    a.append(QString(item->Enabled ? kEnabledMark : kDisabledMark) + item->ToFNS());
  return a;
}

void TMubjectMexpr::LoadFromJosn(const QJsonArray &array) {
  for (const QJsonValue &v : array) {
    const QString s = v.toString();
    // The empty test comes before s[0] is read, and a text without either mark at its start is
    // refused.
    if (!v.isString() || s.isEmpty() || (s[0] != kEnabledMark && s[0] != kDisabledMark))
      kwRaise(QStringLiteral("TMubjectMexpr.LoadFromJosn(%1)").arg(s));
    const bool enabled = s[0] == kEnabledMark;
    // The state mark is cut off before parsing: "▪~尖子|分[90-100]|计数" is enabled, and FNSTo gets the
    // text from "~" on.
    const TMexpInfo e = TMexpInfo::FNSTo(s.mid(1), true, inst()->MexpPreDefinedInfos);
    PMexpInfo item = AddFacadeItem(e, enabled);
    // Objects are created right after their item is added, so the published counts are right once
    // the loop ends. Enabled fitted-value items stay without objects.
    if (enabled && item->PVStyle == TPVStyle::pvs计数)
      doObjOfFacadeItem(item);
  }
}
