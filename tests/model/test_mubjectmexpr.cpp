// A subject's segment list: the new task's items, objects following the enabled state, the
// published counts, the document form and its refusals.

#include "foundation/kwerror.h"
#include "model/mextremeside.h"
#include "model/mubjectmexpr.h"
#include "model/retcolguide.h"
#include "service/clientuser.h"
#include "support/marktask.h"

#include <QJsonArray>
#include <gtest/gtest.h>

namespace {

// Marks 1..n for every subject of the task (one student per mark).
void addRising(MarkTask &t, int n, int subjects) {
  // The marks are all distinct, so a range's head count can be read off its bounds: 30 to 40 holds
  // 11 students.
  for (int i = 1; i <= n; ++i)
    t.addStudent(QStringList(subjects, QString::number(i)));
}

QStringList titlesOf(const QList<TMexpara *> &ps) {
  QStringList r;
  for (TMexpara *p : ps)
    r.append(p->Title());
  return r;
}

// Sets two switches on the shared ClientUser() object for one test and puts the old values back
// when the scope ends. A failed ASSERT leaves the test early by returning, so restoring in the
// destructor keeps the change from reaching the next test.
class ProfileFlags {
public:
  // The initialiser list must read the old values before the body overwrites them.
  ProfileFlags(bool h, bool l)
      : m_h(ClientUser().AutoGenHMexparas), m_l(ClientUser().AutoGenLMexparas) {
    ClientUser().AutoGenHMexparas = h;
    ClientUser().AutoGenLMexparas = l;
  }
  ~ProfileFlags() {
    ClientUser().AutoGenHMexparas = m_h;
    ClientUser().AutoGenLMexparas = m_l;
  }

private:
  bool m_h, m_l;
};

// Builds a range closed at both ends as a plain value. It joins the subject's list only when
// passed to AddFacadeItem or ModifyFacadeItem.
TMexpInfo userRange(TMubjectMexpr &mx, double l, double r, TPVStyle pvs = TPVStyle::pvs计数) {
  TMexpInfo e = mx.CreateMexpInfo_UserDefinedInit();
  e.Interval = TInterval::Create左闭右闭(l, r);
  e.PVStyle = pvs;
  return e;
}

// Two subjects get the same marks but only the second is the OMubject, so any difference between
// their lists comes from that role. Both lists have five items: one automatic family per side,
// then the three predefined entries.
TEST(MubjectMexpr, NewTaskList) {
  ProfileFlags flags(true, false);
  MarkTask t(4, {QStringLiteral("语文"), QStringLiteral("总分")});
  t.inst->MexpPreDefinedInfos = {
      {QStringLiteral("尖子"), QChar(0x2191), {}, {}},
      {QStringLiteral("后进"), QChar(0x2193), QStringLiteral("名次"), QStringLiteral("拟值")},
      {QStringLiteral("中段"), QChar(0x2195), {}, {}}};
  addRising(t, 20, 2);
  t.derive();
  // Has to be set before the lists are built, because only this subject's high family starts
  // enabled and with objects.
  t.inst->OMubject = t.mubject(1);
  for (TMubject *m : t.mubjects().ToList())
    m->Mexpr->InitFacadeList_NewTask();

  TMubjectMexpr &other = *t.mubject(0)->Mexpr;
  ASSERT_EQ(other.FacadeCount(), 5);
  for (int i = 0; i < 5; ++i)
    EXPECT_FALSE(other.FacadeItem(i)->Enabled);
  EXPECT_EQ(other.PublishedMexparaCount, 0);

  TMubjectMexpr &om = *t.mubject(1)->Mexpr;
  ASSERT_EQ(om.FacadeCount(), 5);
  PMexpInfo high = om.FacadeItem(0);
  EXPECT_TRUE(high->Enabled);
  // The bound is the middle of the marks 1 to 20, (10 + 11) / 2 = 10.5, and it is open. Ten
  // students lie above it, enough for the top 4 and the top 8 but not for a top 12.
  EXPECT_EQ(high->ToFNS(), QStringLiteral("↑|分(10.5-|计数"));
  ASSERT_NE(high->ObjAsMexparaList(), nullptr);
  EXPECT_EQ(titlesOf(*high->ObjAsMexparaList()), (QStringList{"↑前4人", "↑前8人"}));
  EXPECT_EQ(high->ObjAsMexparaList()->at(1)->IndexInAmily, 1);
  EXPECT_EQ(t.mubject(1)->Side(meH)->AutoMexparas, high->ObjAsMexparaList());
  EXPECT_FALSE(om.FacadeItem(1)->Enabled);
  EXPECT_EQ(om.FacadeItem(1)->ToFNS(), QStringLiteral("↓|分-10.5)|计数"));
  // Only the enabled high family counts, with its two members. The task's own count must agree, as
  // the other subject adds 0.
  EXPECT_EQ(om.PublishedMexparaCount, 2);
  EXPECT_EQ(t.inst->PublishedMexparaCount, 2);

  // Predefined entries follow the two families, so entry k sits at item k + 2. The item points at
  // the element inside the task's list, which therefore must not be moved or replaced while items
  // refer to it.
  const PMexpInfo later = om.FacadeItem(3);
  EXPECT_EQ(later->Predinfo, &t.inst->MexpPreDefinedInfos[1]);
  EXPECT_EQ(later->PBStyle, TPBStyle::pbs名次);
  EXPECT_EQ(later->PVStyle, TPVStyle::pvs拟值);
  // Without a chosen range the bounds are -1. The arrow decides the shape: the up and down entries
  // get one left-closed bound, the two-way entry gets two closed ones.
  EXPECT_EQ(later->Interval, TInterval::Create左闭(-1));
  EXPECT_EQ(om.FacadeItem(2)->Interval, TInterval::Create左闭(-1));
  EXPECT_EQ(om.FacadeItem(4)->Interval, TInterval::Create左闭右闭(-1, -1));
  EXPECT_EQ(om.FacadeItem(4)->CalcTitle(), QStringLiteral("中段"));
}

// Three subjects cover no marks, one mark shared by everybody, and twenty distinct marks. The
// first two must end with an empty list and not an exception.
TEST(MubjectMexpr, RankStyleFamiliesNeedTwoDistinctMarks) {
  ProfileFlags flags(true, true);
  MarkTask t(4, {QStringLiteral("空"), QStringLiteral("同"), QStringLiteral("总分")});
  t.inst->PBStyle = TPBStyle::pbs名次;
  for (int i = 1; i <= 20; ++i)
    t.addStudent({QString(), QStringLiteral("60"), QString::number(i)});
  t.derive();
  t.inst->OMubject = t.mubject(2);
  for (TMubject *m : t.mubjects().ToList())
    EXPECT_NO_THROW(m->Mexpr->InitFacadeList_NewTask());
  EXPECT_EQ(t.mubject(0)->Mexpr->FacadeCount(), 0);
  EXPECT_EQ(t.mubject(1)->Mexpr->FacadeCount(), 0);
  TMubjectMexpr &om = *t.mubject(2)->Mexpr;
  ASSERT_EQ(om.FacadeCount(), 2);
  // With twenty ranked students each side takes half, so both families reach to rank 10, counted
  // from the top or from the bottom.
  EXPECT_EQ(om.FacadeItem(0)->ToFNS(), QStringLiteral("↑|顺-10]|计数"));
  EXPECT_EQ(om.FacadeItem(1)->ToFNS(), QStringLiteral("↓|倒-10]|计数"));
  EXPECT_EQ(titlesOf(*om.FacadeItem(1)->ObjAsMexparaList()), (QStringList{"↓后4人", "↓后8人"}));
  EXPECT_EQ(om.FacadeItem(1)->ObjAsMexparaList()->at(0)->NOA(), 4);
}

// Follows items through being enabled, given objects, changed and removed, and checks after each
// step that the subject's and the task's counts keep pace. Marks run from 1 to 40.
TEST(MubjectMexpr, ObjectsAndPublishedCounts) {
  MarkTask t(2, {QStringLiteral("数学")});
  addRising(t, 40, 1);
  t.derive();
  TMubjectMexpr &mx = *t.mubject(0)->Mexpr;
  PMexpInfo fam = mx.AddFacadeItem(mx.CreateMexpInfo_Amily(meH), true);
  PMexpInfo user = mx.AddFacadeItem(userRange(mx, 30, 40), false);
  PMexpInfo fitted = mx.AddFacadeItem(userRange(mx, 35, 40, TPVStyle::pvs拟值), false);
  PMexpInfo idle = mx.AddFacadeItem(userRange(mx, 1, 5), false);

  mx.doObjOfFacadeItem(fam);
  ASSERT_EQ(fam->ObjAsMexparaList()->size(), 6); // 前2人 .. 前12人
  mx.doObjOfFacadeItem(fam);                     // in use already: nothing changes
  EXPECT_EQ(mx.PublishedMexparaCount, 6);
  // Both families belong to the high side, whose AutoMexparas holds just one list. Releasing the
  // unused one must not take away the list that belongs to the first.
  PMexpInfo second = mx.AddFacadeItem(mx.CreateMexpInfo_Amily(meH), false);
  mx.udObjOfFacadeItem(second); // not in use: the side's family stays
  EXPECT_EQ(fam->ObjAsMexparaList()->size(), 6);
  mx.RemoveFacadeItem(second);
  EXPECT_EQ(mx.PublishedMexparaCount, 6);
  user->Enabled = true;
  mx.doObjOfFacadeItem(user);
  // Marks 30 to 40 inclusive make 40 - 30 + 1 = 11 students, and the published count goes from 6
  // to 7.
  EXPECT_EQ(user->ObjAsMexpara()->NOA(), 11);
  EXPECT_EQ(mx.PublishedMexparaCount, 7);
  // The explicit call does give this item an object, as the marks from 35 up show further down,
  // but a 拟值 item is not published and the count stays at 7.
  fitted->Enabled = true;
  mx.doObjOfFacadeItem(fitted);
  EXPECT_EQ(mx.PublishedMexparaCount, 7);
  EXPECT_EQ(t.inst->PublishedMexparaCount, 7);
  // Published objects come in list order: the six family members first, then the user's range.
  const QList<TMexpara *> published = mx.Get公布梯段();
  ASSERT_EQ(published.size(), 7);
  EXPECT_EQ(published.last(), user->ObjAsMexpara());
  EXPECT_EQ(published.first()->Title(), QStringLiteral("↑前2人"));
  EXPECT_FALSE(idle->HasObj());

  // An item in use cannot be changed. Its object is released first, then the flag goes off, and
  // after that the same change is accepted.
  EXPECT_THROW(mx.ModifyFacadeItem(user, userRange(mx, 1, 2)), KwError);
  mx.udObjOfFacadeItem(user);
  user->Enabled = false;
  EXPECT_EQ(mx.PublishedMexparaCount, 6);
  mx.ModifyFacadeItem(user, userRange(mx, 1, 2));
  EXPECT_EQ(user->Interval, TInterval::Create左闭右闭(1, 2));
  // A title the item's text form could not hold is refused where it enters.
  TMexpInfo titled = userRange(mx, 3, 4);
  titled.SpecifiedTitle = QStringLiteral("尖 子");
  EXPECT_THROW(mx.ModifyFacadeItem(user, titled), KwError);
  // The refused change leaves the item as it was, with the range 1 to 2 and not 3 to 4.
  EXPECT_EQ(user->Interval, TInterval::Create左闭右闭(1, 2));
  const int facades = mx.FacadeCount();
  EXPECT_THROW(mx.AddFacadeItem(titled, false), KwError);
  // The bar separates the fields of the text form, so this title would read back as an extra
  // field. The refused load must also leave the existing four items in place.
  titled.SpecifiedTitle = QStringLiteral("a|b");
  EXPECT_THROW(mx.LoadFromJosn(QJsonArray{QStringLiteral("▫") + titled.ToFNS()}), KwError);
  EXPECT_EQ(mx.FacadeCount(), facades);

  // Releasing the family clears the side's pointer and the subject's AutoMexparasHL entry along
  // with the item's own objects, so none of them is left pointing at freed members.
  mx.udObjOfFacadeItem(fam);
  EXPECT_EQ(mx.PublishedMexparaCount, 0);
  EXPECT_EQ(t.inst->PublishedMexparaCount, 0);
  EXPECT_EQ(t.mubject(0)->Side(meH)->AutoMexparas, nullptr);
  EXPECT_EQ(mx.AutoMexparasHL[meH], nullptr);
  EXPECT_FALSE(fam->HasObj());
  for (TMarkItem *mi : t.mubject(0)->MarkItems.ToList())
    EXPECT_EQ(mi->Mexparas.size(), mi->Mark >= 35 ? 1 : 0); // only the fitted item's

  // Removing an item frees its objects; a non-family automatic item cannot be switched.
  mx.RemoveFacadeItem(fitted);
  // The marks hold pointers to the objects they fall in, so removal has to take those out as well.
  for (TMarkItem *mi : t.mubject(0)->MarkItems.ToList())
    EXPECT_TRUE(mi->Mexparas.isEmpty());
  TMexpInfo single = mx.CreateMexpInfo_Amily(meL);
  single.IsAmily = false;
  PMexpInfo s = mx.AddFacadeItem(single, true);
  EXPECT_THROW(mx.doObjOfFacadeItem(s), KwError);
  EXPECT_THROW(mx.udObjOfFacadeItem(s), KwError);
  // Six items were added and two removed, the spare family and the fitted range; the refused calls
  // changed nothing.
  EXPECT_EQ(mx.FacadeCount(), 4);
}

// The task's PVStyleZK is set to differ from the style in the family's text, so members showing 计数
// can only have taken it from their family.
TEST(MubjectMexpr, FamilyMembersTakeTheFamilyStyle) {
  MarkTask t(4, {QStringLiteral("数学")});
  addRising(t, 20, 1);
  t.derive();
  t.inst->PVStyleZK = TPVStyle::pvs拟值;
  TMubjectMexpr &mx = *t.mubject(0)->Mexpr;
  mx.LoadFromJosn(QJsonArray{QStringLiteral("▪↑|分(10.5-|计数")});
  PMexpInfo fam = mx.FacadeItem(0);
  ASSERT_TRUE(fam->IsAmily);
  ASSERT_EQ(fam->ObjAsMexparaList()->size(), 2);
  for (TMexpara *p : *fam->ObjAsMexparaList())
    EXPECT_EQ(p->MexpInfo->PVStyle, TPVStyle::pvs计数);
  EXPECT_EQ(mx.PublishedMexparaCount, 2);
}

// Saving after loading must give back the same strings, including a disabled range with neither
// title nor bounds.
TEST(MubjectMexpr, DocumentRoundTrip) {
  MarkTask t(4, {QStringLiteral("数学")});
  t.inst->MexpPreDefinedInfos = {{QStringLiteral("尖子"), QChar(0x2191), {}, {}}};
  addRising(t, 20, 1);
  t.derive();
  TMubjectMexpr &mx = *t.mubject(0)->Mexpr;
  // A filled square marks an enabled item and a hollow one a disabled item. After it comes an
  // arrow for a family, a dot and name for a predefined entry, or a tilde and title for a user's
  // range, then the interval and the value style.
  const QJsonArray doc{QStringLiteral("▪↑|分(10.5-|计数"), QStringLiteral("▫↓|分-10.5)|计数"),
                       QStringLiteral("▪.尖子|分[18-|计数"), QStringLiteral("▪~中|分[8-12]|拟值"),
                       QStringLiteral("▫~|分[-|计数")};
  mx.LoadFromJosn(doc);
  EXPECT_EQ(mx.SaveToJosnArray(), doc);
  // The high family gives 2 and the predefined range from 18 up gives 1. The others are disabled
  // or fitted.
  EXPECT_EQ(mx.PublishedMexparaCount, 3);
  EXPECT_TRUE(mx.FacadeItem(2)->HasObj());
  EXPECT_FALSE(mx.FacadeItem(3)->HasObj()); // fitted values get objects only for a run
  EXPECT_EQ(mx.FacadeItem(2)->Predinfo, &t.inst->MexpPreDefinedInfos[0]);
  // Clearing also takes this subject's share out of the task's count. Loading the empty array next
  // must work too, and the second full load must count 3 again, not 6.
  mx.Clear();
  EXPECT_EQ(mx.FacadeCount(), 0);
  EXPECT_EQ(t.inst->PublishedMexparaCount, 0);
  mx.LoadFromJosn(mx.SaveToJosnArray());
  mx.LoadFromJosn(doc);
  EXPECT_EQ(mx.SaveToJosnArray(), doc);
  EXPECT_EQ(t.inst->PublishedMexparaCount, 3);
}

// The refused inputs are an undefined predefined name, an item without its square, a number in
// place of text, and a repeated family. The bound 2.5 is the middle of the marks 1 to 4.
TEST(MubjectMexpr, UnreadableDocumentsAreRefused) {
  MarkTask t(4, {QStringLiteral("数学")});
  addRising(t, 4, 1);
  t.derive();
  TMubjectMexpr &mx = *t.mubject(0)->Mexpr;
  EXPECT_THROW(mx.LoadFromJosn(QJsonArray{QStringLiteral("▪.未定义|分[90-|计数")}), KwError);
  EXPECT_THROW(mx.LoadFromJosn(QJsonArray{QStringLiteral("~尖子|分[90-100]|计数")}), KwError);
  EXPECT_THROW(mx.LoadFromJosn(QJsonArray{12}), KwError);
  // Two families of one side cannot both be in use.
  EXPECT_THROW(mx.LoadFromJosn(QJsonArray{QStringLiteral("▪↑|分(2.5-|计数"),
                                          QStringLiteral("▪↑|分(2.5-|计数")}),
               KwError);
}

} // namespace

namespace {

// Checks that result columns are laid out from the published objects, which is why the lists are
// built before the guide.
TEST(MubjectMexpr, GuideOfATask) {
  ProfileFlags flags(true, true);
  MarkTask t(4, {QStringLiteral("语文"), QStringLiteral("总分")});
  addRising(t, 20, 2);
  t.derive();
  ASSERT_TRUE(TMubjects::TryDecideOMubject(*t.inst));
  for (TMubject *m : t.mubjects().ToList())
    m->Mexpr->InitFacadeList_NewTask();
  CreateObjRetColGuide(t.inst.get());
  TRetColGuide *g = t.inst->ObjRetColGuide();
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(CurrentRetColGuide(), g);
  EXPECT_EQ(g->班主任, -1);
  EXPECT_EQ(g->班额, 3);
  TRetColGuideMubjectMexpr *om = g->BlockOf(t.mubject(1)->Mexpr.get());
  ASSERT_EQ(om, g->MubjectMexprs[1]);
  // Columns run on from Start without gaps: the two high members take 4 and 5, the two low ones 6
  // and 7, so the block's width equals the published count of 4.
  EXPECT_EQ(om->Start, 4);
  EXPECT_EQ(om->AutoMexparas[meH], (QList<int>{4, 5}));
  EXPECT_EQ(om->AutoMexparas[meL], (QList<int>{6, 7}));
  EXPECT_EQ(om->ColumnCount(), t.mubject(1)->Mexpr->PublishedMexparaCount);
  // Freeing the guide also resets the current one, and g and om must not be used after this.
  t.inst->FreeNilObjRetColGuide();
  EXPECT_EQ(CurrentRetColGuide(), nullptr);
}

} // namespace
