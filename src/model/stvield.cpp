/*
 * Holds the column list of the student table and turns columns into text forms and back. A column
 * keeps its linked subject, attribute or note as an untyped pointer, and its kind decides which
 * type that pointer is read as. Insertion and removal keep the shortcuts to the special columns in
 * step with the list. The builder checks for repeated names, then makes the plain columns along
 * with their objects, and last the composite subjects, whose formulas are read against the
 * subjects made before them.
 */
#include "model/stvield.h"

#include "foundation/kwerror.h"
#include "foundation/textrules.h"
#include "model/inst.h"
#include "model/kubject.h"
#include "model/mubject.h"
#include "model/mubjects.h"
#include "model/note.h"
#include "model/xmformula.h"

TStvield::TStvield(TStvields *collection, TStvieldKind kind, void *linkedObject)
    : Collection(collection), StvieldKind(kind), LinkedObject(linkedObject) {}

// The kind is tested before the cast because LinkedObject is a void pointer and carries no type of
// its own. The two accessors below work the same way.
TMubject *TStvield::LinkedObjectAsMubject() const {
  const bool isSubject =
      StvieldKind == TStvieldKind::skDMubject || StvieldKind == TStvieldKind::skXMubject;
  return isSubject ? static_cast<TMubject *>(LinkedObject) : nullptr;
}

TKubject *TStvield::LinkedObjectAsKubject() const {
  return StvieldKind == TStvieldKind::skKubject ? static_cast<TKubject *>(LinkedObject) : nullptr;
}

TNote *TStvield::LinkedObjectAsNote() const {
  return StvieldKind == TStvieldKind::skNote ? static_cast<TNote *>(LinkedObject) : nullptr;
}

// Reads the name from the linked object on each call and stores no copy, so a changed object name
// shows at once in look-ups and text forms.
QString TStvield::Name() const {
  if (LinkedObject) {
    if (const TMubject *m = LinkedObjectAsMubject())
      return m->Name;
    if (const TKubject *k = LinkedObjectAsKubject())
      return k->Name;
    if (const TNote *n = LinkedObjectAsNote())
      return n->Name;
  }
  return TStvieldKindHelper::ToString(StvieldKind);
}

QString TStvield::ToFNS() const {
  const QString title = TStvieldKindHelper::ToString(StvieldKind);
  switch (StvieldKind) {
  case TStvieldKind::skDMubject:
  case TStvieldKind::skKubject:
  case TStvieldKind::skNote:
    return title + QLatin1Char(':') + Name();
  case TStvieldKind::skXMubject: {
    // The formula is written out again from the subject's parsed form, giving for example
    // 自动分值:总分=1*语文+1*数学.
    const TMubject *m = LinkedObjectAsMubject();
    const QString formula = m ? TXMFormulaHelper::ToString(m->XMFormula()) : QString();
    return title + QLatin1Char(':') + Name() + QLatin1Char('=') + formula;
  }
  default:
    return title;
  }
}

// Gives the address of the shortcut pointer, so that InsertItem can set it and RemoveItem can
// clear it through one mapping. Kinds without a shortcut give nullptr.
TStvield **TStvields::specialRef(TStvieldKind kind) {
  switch (kind) {
  case TStvieldKind::skSN1:
    return &SN1Item;
  case TStvieldKind::skXingming:
    return &XingmingItem;
  case TStvieldKind::skXingmingYin:
    return &XingmingYinItem;
  case TStvieldKind::skSettledBan:
    return &SettledBanItem;
  case TStvieldKind::sk预涉:
    return &预涉Item;
  case TStvieldKind::sk同班捆绑:
    return &同班捆绑Item;
  case TStvieldKind::sk互斥分散:
    return &互斥分散Item;
  default:
    return nullptr;
  }
}

TStvield *TStvields::AddItem(TStvieldKind kind, void *linkedObject) {
  return InsertItem(-1, kind, linkedObject);
}

TStvield *TStvields::InsertItem(int position, TStvieldKind kind, void *linkedObject) {
  TStvield *item = insertAt(position, std::make_unique<TStvield>(this, kind, linkedObject));
  if (TStvield **ref = specialRef(kind))
    *ref = item;
  return item;
}

void TStvields::RemoveItem(TStvield *item) {
  const int position = IndexOf(item);
  if (position < 0)
    return;
  // Must run before eraseAt, which frees the item: the kind is read from it here, and the shortcut
  // would otherwise dangle. The comparison leaves the shortcut alone when it points to another
  // column of the same kind.
  if (TStvield **ref = specialRef(item->StvieldKind); ref && *ref == item)
    *ref = nullptr;
  eraseAt(position);
}

// Goes through RemoveItem so that the shortcuts are cleared along with the columns.
void TStvields::ClearItems() {
  while (Count() > 0)
    RemoveItem(Item(Count() - 1));
}

bool TStvields::FindItemByName(const QString &name, TStvield *&item) const {
  for (TStvield *column : ToList())
    if (sameText(column->Name(), name)) {
      item = column;
      return true;
    }
  item = nullptr;
  return false;
}

TStvield *TStvields::GetItemByName(const QString &name) const {
  TStvield *item = nullptr;
  if (!FindItemByName(name, item))
    kwRaise(QStringLiteral("TStvields.GetItemByName(%1)").arg(name));
  return item;
}

QJsonArray TStvields::SaveToJosnArray() const {
  QJsonArray ja;
  for (const TStvield *column : ToList())
    ja.append(column->ToFNS());
  return ja;
}

void BuildStvieldsAndMKNObjs(TInst &inst, const QStringList &StvieldFNSs) {
  const QString presetMarker = QStringLiteral("预设标识");
  TStvields &columns = *inst.Stvields;
  TMubjects &mubjects = TMubjects::Of(&inst);
  bool presetMarkerSeen = false;
  QList<std::pair<int, QString>> composites; // position, "name=formula"
  // Subjects, attributes and notes are looked up by name ignoring case, and each subject
  // keys its segment list in the task document by its name: two columns of one name could
  // never be told apart, so such a list is refused before anything is made.
  QStringList named;
  for (const QString &text : StvieldFNSs) {
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    // Columns without a colon have no name of their own and are not compared.
    if (colon < 0 || text.left(colon) == presetMarker)
      continue;
    QString name = text.mid(colon + 1);
    TStvieldKind kind{};
    // Only the part before "=" is a composite's name: 总分=1*语文+1*数学 is compared as 总分. TryStringTo
    // lets an unknown title pass here; StringTo raises for it in the next loop.
    if (TStvieldKindHelper::TryStringTo(text.left(colon), kind) &&
        kind == TStvieldKind::skXMubject && name.contains(QLatin1Char('=')))
      name.truncate(name.indexOf(QLatin1Char('=')));
    for (const QString &seen : named)
      if (sameText(seen, name))
        kwRaise(QStringLiteral("列名重复：%1").arg(name));
    named.append(name);
  }
  for (qsizetype i = 0; i < StvieldFNSs.size(); ++i) {
    const QString &text = StvieldFNSs[i];
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    const QString title = colon < 0 ? text : text.left(colon);
    const QString name = colon < 0 ? QString() : text.mid(colon + 1);
    if (title == presetMarker) {
      presetMarkerSeen = true;
      columns.AddItem(TStvieldKind::skNote, inst.Notes->NewItem(presetMarker));
      continue;
    }
    switch (const TStvieldKind kind = TStvieldKindHelper::StringTo(title)) {
    case TStvieldKind::skXMubject:
      // Set aside with its place in the full list, because its formula may name a subject whose
      // column comes later.
      composites.append({int(i), name});
      break;
    case TStvieldKind::skDMubject:
      columns.AddItem(kind, mubjects.NewItemDM(name));
      break;
    case TStvieldKind::skKubject:
      columns.AddItem(kind, inst.Kubjects->NewItem(name));
      break;
    case TStvieldKind::skNote:
      columns.AddItem(kind, inst.Notes->NewItem(name));
      break;
    default:
      columns.AddItem(kind);
      break;
    }
  }
  // Goes in ascending position, so everything left of a composite is already in place when it is
  // inserted. For 序号, 自动分值:总分=1*语文, 分值:语文 the first loop leaves 序号, 语文, and inserting at 1
  // restores the order.
  for (const auto &[position, nameAndFormula] : composites) {
    const qsizetype eq = nameAndFormula.indexOf(QLatin1Char('='));
    const QString name = eq < 0 ? nameAndFormula : nameAndFormula.left(eq);
    const QString formula = eq < 0 ? QString() : nameAndFormula.mid(eq + 1);
    TMubject *m = mubjects.NewItemXM(name, TXMFormulaHelper::StringTo(mubjects, formula));
    columns.InsertItem(position, TStvieldKind::skXMubject, m);
  }
  // Done last because the positions above count the marker column; taking it out earlier would
  // shift each composite after it by one.
  if (presetMarkerSeen)
    columns.RemoveItem(columns.GetItemByName(presetMarker));
}
