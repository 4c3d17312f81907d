// The column map of the result summary: the layouts as built and the shifts of the
// segment editors' hooks.

#include "model/inst.h"
#include "model/retcolguide.h"

#include <gtest/gtest.h>

namespace {

TMexpInfo item(TMexpKind kind, bool enabled, TMexparaList *list = nullptr) {
  TMexpInfo e;
  e.MexpKind = kind;
  e.IsAmily = TMexpKindHelper::IsAuto(kind);
  e.Enabled = enabled;
  e.ObjMexparaList = list;
  return e;
}

// Every column the guide lists, in a fixed order.
QList<int> columns(const TRetColGuide &g) {
  QList<int> r{g.班级,
               g.班主任,
               g.班额,
               g.梯段区Start,
               g.梯段区Stop,
               g.非性别分类区Start,
               g.非性别分类区Stop,
               g.Stop};
  r += g.均分;
  for (const TRetColGuideMubjectMexpr *b : g.MubjectMexprs) {
    r += QList<int>{b->Start, b->Stop, -1};
    r += b->Facades;
    r += b->AutoMexparas[meH];
    r += b->AutoMexparas[meL];
  }
  for (const TRetColGuideKubject *k : g.Kubjects) {
    r += QList<int>{k->Start, k->Stop, -2};
    r += k->Divisitems;
  }
  return r;
}

struct GuideFixture : ::testing::Test {
  TMexpInfo famH = item(mexpkAutoH, false);
  TMexpInfo famL = item(mexpkAutoL, false);
  TMexpInfo user = item(mexpkUserDefined, false);
  TMexpInfo other = item(mexpkPreDefined, false);
  TMexparaList five = TMexparaList(5, nullptr);

  TRetColGuide::TLayout layout(bool bzrs) {
    TRetColGuide::TLayout l;
    l.HasBzrs = bzrs;
    l.MubjectMexprs = {nullptr, nullptr};
    l.Facades = {{&famH, &famL, &user}, {&other}};
    l.KubjectValueCounts = {3, 2}; // an attribute with three values, then "性别"
    l.Kubjects = {nullptr, nullptr};
    l.GenderIndex = 1;
    return l;
  }
  ~GuideFixture() override { SetCurrentRetColGuide(nullptr); }
};

TEST_F(GuideFixture, LayoutsAsBuilt) {
  TRetColGuide g(layout(true));
  EXPECT_EQ(CurrentRetColGuide(), &g);
  EXPECT_EQ(g.班级, 0);
  EXPECT_EQ(g.班主任, 1);
  EXPECT_EQ(g.均分, (QList<int>{2, 3}));
  EXPECT_EQ(g.班额, 4);
  ASSERT_NE(g.Kubject性别, nullptr);
  EXPECT_EQ(g.Kubject性别, g.Kubjects[1]);
  EXPECT_EQ(g.Kubject性别->Divisitems, (QList<int>{5, 6}));
  EXPECT_EQ(g.梯段区Start, 7);
  EXPECT_EQ(g.梯段区Stop, 6);
  EXPECT_EQ(g.MubjectMexprs[0]->Facades, (QList<int>{7, 7, 7}));
  EXPECT_EQ(g.MubjectMexprs[1]->ColumnCount(), 0);
  EXPECT_EQ(g.非性别分类区Start, 7);
  EXPECT_EQ(g.Kubjects[0]->Divisitems, (QList<int>{7, 8, 9}));
  EXPECT_EQ(g.Stop, 9);

  TRetColGuide h(layout(false));
  EXPECT_EQ(h.班主任, -1);
  EXPECT_EQ(h.均分, (QList<int>{1, 2}));
  EXPECT_EQ(h.班额, 3);
  EXPECT_EQ(h.Kubject性别->Start, 4);

  // Visible items take their columns as built.
  famL.Enabled = true;
  famL.ObjMexparaList = &five;
  user.Enabled = true;
  TRetColGuide v(layout(true));
  EXPECT_EQ(v.MubjectMexprs[0]->Facades, (QList<int>{7, 7, 12}));
  EXPECT_EQ(v.MubjectMexprs[0]->AutoMexparas[meL], (QList<int>{7, 8, 9, 10, 11}));
  EXPECT_EQ(v.MubjectMexprs[0]->Stop, 12);
  EXPECT_EQ(v.MubjectMexprs[1]->Start, 13);
  EXPECT_EQ(v.梯段区Stop, 12);
  EXPECT_EQ(v.Kubjects[0]->Divisitems, (QList<int>{13, 14, 15}));
  TRetColGuide none(TRetColGuide::TLayout{});
  EXPECT_EQ(none.Kubject性别, nullptr);
  EXPECT_EQ(none.梯段区Start, 2);
}

TEST_F(GuideFixture, FamilyOfFiveShiftsLaterBlocksAndBack) {
  TRetColGuide g(layout(true));
  const QList<int> before = columns(g);
  TRetColGuideMubjectMexpr *b = g.MubjectMexprs[0];
  famH.Enabled = true;
  famH.ObjMexparaList = &five;
  b->DoAfterEnable计数FacadeItem(0, famH);
  EXPECT_EQ(b->AutoMexparas[meH], (QList<int>{7, 8, 9, 10, 11}));
  EXPECT_EQ(b->Facades, (QList<int>{7, 12, 12}));
  EXPECT_EQ(b->Stop, 11);
  EXPECT_EQ(g.MubjectMexprs[1]->Start, 12);
  EXPECT_EQ(g.Kubjects[0]->Divisitems, (QList<int>{12, 13, 14}));
  EXPECT_EQ(g.Kubject性别->Divisitems, (QList<int>{5, 6}));
  EXPECT_EQ(g.梯段区Stop, 6); // the area fields keep the layout as built
  // A user item after the family shifts everything after it, the family's columns not.
  user.Enabled = true;
  b->DoAfterEnable计数FacadeItem(2, user);
  EXPECT_EQ(b->Facades, (QList<int>{7, 12, 12}));
  EXPECT_EQ(b->Stop, 12);
  EXPECT_EQ(g.Kubjects[0]->Start, 13);
  b->DoBeforeDisable计数FacadeItem(2, user);
  user.Enabled = false;
  b->DoBeforeDisable计数FacadeItem(0, famH);
  famH.Enabled = false;
  EXPECT_TRUE(b->AutoMexparas[meH].isEmpty());
  EXPECT_EQ(columns(g), before);
}

TEST_F(GuideFixture, AddAndRemoveItems) {
  famL.Enabled = true;
  famL.ObjMexparaList = &five;
  TRetColGuide g(layout(true));
  TRetColGuideMubjectMexpr *b = g.MubjectMexprs[0];
  const QList<int> before = columns(g);
  // An invisible item inserted after the family begins where the next item begins.
  TMexpInfo idle = item(mexpkUserDefined, false);
  b->DoAfterAddFacadeItem(2, idle);
  EXPECT_EQ(b->Facades, (QList<int>{7, 7, 12, 12}));
  EXPECT_EQ(g.MubjectMexprs[1]->Start, 12);
  b->DoBeforeRemoveFacadeItem(2, idle);
  EXPECT_EQ(columns(g), before);
  // A visible item added first shifts the family and everything after it.
  TMexpInfo shown = item(mexpkUserDefined, true);
  b->DoAfterAddFacadeItem(0, shown);
  EXPECT_EQ(b->Facades, (QList<int>{7, 8, 8, 13}));
  EXPECT_EQ(b->AutoMexparas[meL], (QList<int>{8, 9, 10, 11, 12}));
  EXPECT_EQ(g.MubjectMexprs[1]->Start, 13);
  b->DoBeforeRemoveFacadeItem(0, shown);
  EXPECT_EQ(columns(g), before);
  // The last subject's last item moves only its own Stop and the attributes.
  TRetColGuideMubjectMexpr *last = g.MubjectMexprs[1];
  EXPECT_EQ(g.Kubjects[0]->Start, 12);
  other.Enabled = true;
  last->DoAfterEnable计数FacadeItem(0, other);
  EXPECT_EQ(last->Start, 12);
  EXPECT_EQ(last->Stop, 12);
  EXPECT_EQ(g.Kubjects[0]->Divisitems, (QList<int>{13, 14, 15}));
  EXPECT_EQ(g.Kubject性别->Start, 5);
  last->DoBeforeDisable计数FacadeItem(0, other);
  EXPECT_EQ(columns(g), before);
}

} // namespace
