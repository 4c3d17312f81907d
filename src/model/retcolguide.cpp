/*
 * Works out which grid column each part of the result summary takes and renumbers the columns when
 * a segment item gains or loses width. The guide's constructor lays the blocks out with a running
 * column, each block starting one past the Stop of the block before it. Later changes enter
 * through the hooks of a subject block, which shift the later items of that block, the subject
 * blocks after it and the non-gender attribute blocks by the same count. "Backward" means to the
 * right, towards higher columns, and the Forward methods pass the negated count. The guide owns
 * the blocks, and its public lists hold plain pointers to them.
 */
#include "model/retcolguide.h"

#include "model/inst.h"
#include "model/kubject.h"
#include "model/mubject.h"
#include "model/mubjectmexpr.h"
#include "model/mubjects.h"

// --- attribute block ---

TRetColGuideKubject::TRetColGuideKubject(TKubject *kubject, int valueCount, int start)
    : Kubject(kubject), Start(start), Stop(start + valueCount - 1) {
  // With start 6 and two values, Stop is 7 and the value columns are 6 and 7.
  for (int k = 0; k < valueCount; ++k)
    Divisitems.append(start + k);
}

void TRetColGuideKubject::MoveBackward(int ncc) {
  Start += ncc;
  Stop += ncc;
  for (int &c : Divisitems)
    c += ncc;
}

void TRetColGuideKubject::MoveForward(int ncc) {
  MoveBackward(-ncc);
}

// --- subject block ---

int TRetColGuideMubjectMexpr::paramColumns(const TMexpInfo &info) {
  // An automatic family is as wide as its parameter list, and a missing list counts as no columns.
  if (TMexpKindHelper::IsAuto(info.MexpKind))
    return info.ObjMexparaList ? info.ObjMexparaList->size() : 0;
  return 1;
}

int TRetColGuideMubjectMexpr::columnsOf(const TMexpInfo &info) {
  return info.Visible() ? paramColumns(info) : 0;
}

TRetColGuideMubjectMexpr::TRetColGuideMubjectMexpr(TRetColGuide *guide, TMubjectMexpr *mubjectMexpr,
                                                   const QList<PMexpInfo> &facades, int start)
    : MubjectMexpr(mubjectMexpr), Start(start), m_guide(guide) {
  // c is the next free column. An invisible item still gets an entry, at the column where it would
  // begin, so the lists stay parallel to the facade list.
  int c = start;
  for (const TMexpInfo *info : facades) {
    Facades.append(c);
    const int n = columnsOf(*info);
    int side = -1;
    if (info->Visible() && TMexpKindHelper::IsAuto(info->MexpKind)) {
      const TMextremeKind k = TMexpKindHelper::ToMextremeKind_WhenAuto(info->MexpKind);
      side = static_cast<int>(k);
      for (int j = 0; j < n; ++j)
        AutoMexparas[k].append(c + j);
    }
    m_widths.append(n);
    m_sides.append(side);
    c += n;
  }
  // A block without visible columns ends up with Stop = Start - 1, which gives ColumnCount() 0 and
  // lets the next block begin at the same column.
  Stop = c - 1;
}

void TRetColGuideMubjectMexpr::DoAfterAddFacadeItem(int fi, const TMexpInfo &info) {
  // The new item begins right after its predecessor: one that starts at 10 and is 2 wide puts it
  // at 12. It enters with width 0 and no side, so nothing moves until the enable hook below gives
  // it columns.
  const int col = fi == 0 ? Start : Facades[fi - 1] + m_widths[fi - 1];
  Facades.insert(fi, col);
  m_widths.insert(fi, 0);
  m_sides.insert(fi, -1);
  if (info.Visible())
    DoAfterEnable计数FacadeItem(fi, info);
}

// Call this while info still has the visibility and parameters it was laid out with. The item's
// columns are given back first, and then its entries go from all three lists.
void TRetColGuideMubjectMexpr::DoBeforeRemoveFacadeItem(int fi, const TMexpInfo &info) {
  if (info.Visible())
    DoBeforeDisable计数FacadeItem(fi, info);
  Facades.removeAt(fi);
  m_widths.removeAt(fi);
  m_sides.removeAt(fi);
}

// Opens the item's columns by pushing everything to its right. With items at 8 (one column), 9
// (hidden) and 9 (one column), enabling the middle one as a family of 3 moves the last item to 12
// and Stop from 9 to 12, and the family gets 9, 10 and 11.
void TRetColGuideMubjectMexpr::DoAfterEnable计数FacadeItem(int fi, const TMexpInfo &info) {
  const int ncc = paramColumns(info);
  m_guide->MoveKubjectsBackward(ncc);
  m_guide->MoveMubjectsAfterBackward(this, ncc);
  MoveBackwardFromFacadeItem(fi + 1, ncc);
  m_widths[fi] = ncc;
  if (TMexpKindHelper::IsAuto(info.MexpKind)) {
    const TMextremeKind side = TMexpKindHelper::ToMextremeKind_WhenAuto(info.MexpKind);
    m_sides[fi] = static_cast<int>(side);
    // The list is refilled, not extended, so a side holds the columns of one visible family at a
    // time.
    AutoMexparas[side].clear();
    for (int j = 0; j < ncc; ++j)
      AutoMexparas[side].append(Facades[fi] + j);
  }
}

// The width to give back is taken from info, not from m_widths, so the parameter list must still
// have the length it had when the item was enabled.
void TRetColGuideMubjectMexpr::DoBeforeDisable计数FacadeItem(int fi, const TMexpInfo &info) {
  const int ncc = paramColumns(info);
  if (TMexpKindHelper::IsAuto(info.MexpKind))
    AutoMexparas[TMexpKindHelper::ToMextremeKind_WhenAuto(info.MexpKind)].clear();
  m_widths[fi] = 0;
  m_sides[fi] = -1;
  MoveForwardFromFacadeItem(fi + 1, ncc);
  m_guide->MoveMubjectsAfterForward(this, ncc);
  m_guide->MoveKubjectsForward(ncc);
}

void TRetColGuideMubjectMexpr::MoveBackward(int ncc) {
  Start += ncc;
  shiftFrom(0, ncc);
}

void TRetColGuideMubjectMexpr::MoveForward(int ncc) {
  MoveBackward(-ncc);
}

// Moves the items from fi on together with Stop, but not Start, which changes only when the whole
// block moves. With fi past the last item only Stop changes, as when the last item is enabled.
void TRetColGuideMubjectMexpr::shiftFrom(int fi, int ncc) {
  for (int j = fi; j < Facades.size(); ++j)
    FacadeItemMoveBackward(j, ncc);
  Stop += ncc;
}

void TRetColGuideMubjectMexpr::MoveBackwardFromFacadeItem(int fi, int ncc) {
  shiftFrom(fi, ncc);
}

void TRetColGuideMubjectMexpr::MoveForwardFromFacadeItem(int fi, int ncc) {
  shiftFrom(fi, -ncc);
}

void TRetColGuideMubjectMexpr::FacadeItemMoveBackward(int fi, int ncc) {
  Facades[fi] += ncc;
  // The parameter columns of a visible family travel with its first column; other items have side
  // -1 and no such columns.
  if (m_sides[fi] >= 0)
    MoveBackwardAutoMexparas(static_cast<TMextremeKind>(m_sides[fi]), ncc);
}

void TRetColGuideMubjectMexpr::FacadeItemMoveForward(int fi, int ncc) {
  FacadeItemMoveBackward(fi, -ncc);
}

void TRetColGuideMubjectMexpr::MoveBackwardAutoMexparas(TMextremeKind side, int ncc) {
  for (int &c : AutoMexparas[side])
    c += ncc;
}

void TRetColGuideMubjectMexpr::MoveForwardAutoMexparas(TMextremeKind side, int ncc) {
  MoveBackwardAutoMexparas(side, -ncc);
}

// --- the guide ---

TRetColGuide::TRetColGuide(const TLayout &layout) {
  SetCurrentRetColGuide(this);
  const int hb = layout.HasBzrs ? 1 : 0;
  const int s = layout.MubjectMexprs.size();
  班级 = 0;
  班主任 = layout.HasBzrs ? 1 : -1;
  for (int i = 0; i < s; ++i)
    均分.append(hb + 1 + i);
  班额 = hb + s + 1;
  const int nk = layout.KubjectValueCounts.size();
  m_kubjectBlocks.resize(static_cast<size_t>(nk));
  // The gender block is built ahead of the other attributes because it stands left of the segment
  // area. A GenderIndex of -1 or beyond the list leaves Kubject性别 null, and the segment area then
  // follows the class size directly.
  if (layout.GenderIndex >= 0 && layout.GenderIndex < nk) {
    const int g = layout.GenderIndex;
    m_kubjectBlocks[static_cast<size_t>(g)] = std::make_unique<TRetColGuideKubject>(
        layout.Kubjects.value(g), layout.KubjectValueCounts[g], 班额 + 1);
    Kubject性别 = m_kubjectBlocks[static_cast<size_t>(g)].get();
  }
  梯段区Start = Kubject性别 ? Kubject性别->Stop + 1 : 班额 + 1;
  int c = 梯段区Start;
  for (int i = 0; i < s; ++i) {
    m_mubjectBlocks.push_back(std::make_unique<TRetColGuideMubjectMexpr>(
        this, layout.MubjectMexprs[i], layout.Facades.value(i), c));
    MubjectMexprs.append(m_mubjectBlocks.back().get());
    c = m_mubjectBlocks.back()->Stop + 1;
  }
  梯段区Stop = c - 1;
  非性别分类区Start = 梯段区Stop + 1;
  c = 非性别分类区Start;
  for (int k = 0; k < nk; ++k) {
    if (k != layout.GenderIndex) {
      m_kubjectBlocks[static_cast<size_t>(k)] = std::make_unique<TRetColGuideKubject>(
          layout.Kubjects.value(k), layout.KubjectValueCounts[k], c);
      c = m_kubjectBlocks[static_cast<size_t>(k)]->Stop + 1;
    }
    // Kubjects keeps the attribute order, gender included, so a position in it is the attribute's
    // index although the columns do not follow that order.
    Kubjects.append(m_kubjectBlocks[static_cast<size_t>(k)].get());
  }
  非性别分类区Stop = c - 1;
  Stop = 非性别分类区Stop;
}

TRetColGuide::~TRetColGuide() {
  // A guide that has been replaced as the current one must not clear its successor.
  if (CurrentRetColGuide() == this)
    SetCurrentRetColGuide(nullptr);
}

std::unique_ptr<TRetColGuide> TRetColGuide::CreateInit(TInst *inst) {
  TLayout layout;
  layout.HasBzrs = inst->BzrsHaved();
  if (inst->Mubjects)
    for (TMubject *m : inst->Mubjects->ToList()) {
      layout.MubjectMexprs.append(m->Mexpr.get());
      layout.Facades.append(m->Mexpr->FacadeList());
    }
  for (TKubject *k : inst->Kubjects->ToList()) {
    layout.Kubjects.append(k);
    layout.KubjectValueCounts.append(int(k->Divisitems().size()));
  }
  if (TKubject *gender = nullptr; inst->Kubjects->FindKubject(QStringLiteral("性别"), gender))
    layout.GenderIndex = gender->Index();
  return std::make_unique<TRetColGuide>(layout);
}

void CreateObjRetColGuide(TInst *inst) {
  std::unique_ptr<TRetColGuide> guide = TRetColGuide::CreateInit(inst);
  // The task takes over the guide together with the function that deletes it.
  inst->SetObjRetColGuide(guide.release(), [](TRetColGuide *g) { delete g; });
  SetCurrentRetColGuide(inst->ObjRetColGuide());
}

TRetColGuideMubjectMexpr *TRetColGuide::BlockOf(const TMubjectMexpr *mubjectMexpr) const {
  for (TRetColGuideMubjectMexpr *b : MubjectMexprs)
    if (b->MubjectMexpr == mubjectMexpr)
      return b;
  return nullptr;
}

void TRetColGuide::MoveKubjectsBackward(int ncc) {
  for (int k = Kubjects.size() - 1; k >= 0; --k)
    if (Kubjects[k] != Kubject性别)
      Kubjects[k]->MoveBackward(ncc);
}

void TRetColGuide::MoveKubjectsForward(int ncc) {
  MoveKubjectsBackward(-ncc);
}

void TRetColGuide::MoveMubjectsAfterBackward(const TRetColGuideMubjectMexpr *block, int ncc) {
  // A block that is not in the list gives -1, and then every subject block moves.
  const int i = MubjectMexprs.indexOf(const_cast<TRetColGuideMubjectMexpr *>(block));
  for (int j = MubjectMexprs.size() - 1; j > i; --j)
    MubjectMexprs[j]->MoveBackward(ncc);
}

void TRetColGuide::MoveMubjectsAfterForward(const TRetColGuideMubjectMexpr *block, int ncc) {
  MoveMubjectsAfterBackward(block, -ncc);
}
