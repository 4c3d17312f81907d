/*
 * Lets the operator correct how the headers of an imported sheet map to kinds and names, and
 * checks the mapping. Edits from the grid, setKind and setName meet in TMColumnsModel::setData,
 * which applies the rules for kind or name cells and writes straight into the caller's list. OK
 * runs CheckImportFieldsMapping and closes the dialog only when it passes. The dialog and its
 * model hold references to that list, so it must outlive them and keep its number of rows while
 * they exist.
 */
#include "ui/wizard/cuimportfields.h"

#include "foundation/kwerror.h"
#include "foundation/prompter.h"
#include "foundation/textrules.h"
#include "service/cuclasses.h"
#include "service/stvieldkind.h"
#include "ui/widgets/modal.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kScore = u"分值"_s;
const QString kAutoScore = u"自动分值"_s;
const QString kName = u"姓名"_s;
// Compared with column names, while the three constants above are compared with kind titles.
const QString kTotal = u"总分"_s;

enum Column { ColHeader, ColKind, ColName };

// Gives false in both cases, so that a check can report and leave in one return statement.
bool fail(bool showMessages, const QString &text) {
  if (showMessages)
    prompter().inform(text);
  return false;
}

// The pick list of the kind cell: a combo box that takes no typed text (only Enter goes
// through), so a kind is chosen from the list.
class KindDelegate : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;

  QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &,
                        const QModelIndex &) const override {
    auto *combo = new QComboBox(parent);
    combo->setEditable(false);
    combo->addItems(TCuFormImportFields::KindPickList());
    combo->installEventFilter(const_cast<KindDelegate *>(this));
    // The editors stay open in the grid, so a pick is committed at once instead of when the combo
    // loses the focus.
    connect(combo, &QComboBox::activated, this,
            [this, combo] { emit const_cast<KindDelegate *>(this)->commitData(combo); });
    return combo;
  }
  void setEditorData(QWidget *editor, const QModelIndex &index) const override {
    auto *combo = static_cast<QComboBox *>(editor);
    const QString kind = index.data(Qt::EditRole).toString();
    int i = combo->findText(kind);
    if (i < 0) {
      // A kind a rule proposed that the pick list does not offer.
      combo->insertItem(0, kind);
      // The inserted kind stays in this combo, so the operator can go back to it after picking
      // another one.
      i = 0;
    }
    combo->setCurrentIndex(i);
  }
  void setModelData(QWidget *editor, QAbstractItemModel *model,
                    const QModelIndex &index) const override {
    auto *combo = static_cast<QComboBox *>(editor);
    // An open editor also commits when it loses the focus; an unchanged kind is not written again,
    // which spares a needless dataChanged.
    if (combo->currentText() != index.data(Qt::EditRole).toString())
      model->setData(index, combo->currentText(), Qt::EditRole);
  }
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (event->type() == QEvent::KeyPress && qobject_cast<QComboBox *>(watched)) {
      const auto *key = static_cast<QKeyEvent *>(event);
      // Letters carry text and would make the combo jump to a matching entry, so they are
      // swallowed. Arrow keys carry none and still move the choice.
      if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter && !key->text().isEmpty())
        return true;
    }
    return QStyledItemDelegate::eventFilter(watched, event);
  }
};

} // namespace

bool IsSingleKindTitle(const QString &title) {
  TStvieldKind kind;
  // The order matters: kind is looked at only after TryStringTo has accepted the title, so an
  // unknown title is simply not single.
  return TStvieldKindHelper::TryStringTo(title, kind) && TStvieldKindHelper::IsSingle(kind);
}

bool IsKindTitle(const QString &text) {
  TStvieldKind kind;
  return TStvieldKindHelper::TryStringTo(text, kind);
}

bool CheckImportFieldsMapping(const TMColumns &columns, bool showMessages) {
  // This test comes first so that the later ones can rely on a kind being set in every row.
  for (const TMColumnsRow &r : columns)
    if (r.StvieldKindAsString.isEmpty())
      return fail(showMessages, u"请确定所有导入的字段类型！"_s);

  // Rows of a single kind are passed over because their name follows from the kind. For the
  // others, a name with nothing left after RemoveBlanks counts as missing.
  for (const TMColumnsRow &r : columns)
    if (!IsSingleKindTitle(r.StvieldKindAsString) && RemoveBlanks(r.StvieldName).isEmpty())
      return fail(showMessages, u"请确定所有导入字段正确命名！"_s);

  QSet<QString> names;
  for (const TMColumnsRow &r : columns) {
    if (IsSingleKindTitle(r.StvieldKindAsString))
      continue;
    // Names are compared as RemoveBlanks gives them, so two names that differ only in what it
    // removes count as the same.
    const QString name = RemoveBlanks(r.StvieldName);
    if (names.contains(name))
      return fail(showMessages, u"请确定字段不重名！"_s);
    names.insert(name);
  }

  // The text is refused anywhere in a name, so "考试序号" fails as well as "序号"; rows of single kinds
  // are tested too.
  for (const TMColumnsRow &r : columns)
    if (r.StvieldName.contains(u"序号"_s))
      return fail(showMessages, u"序号由系统根据行号自动生成，导入列禁止命名为“序号”！"_s);

  int nameRows = 0;
  for (const TMColumnsRow &r : columns)
    nameRows += r.StvieldKindAsString == kName ? 1 : 0;
  // Exactly one row must be of this kind: none fails just as two do.
  if (nameRows != 1)
    return fail(showMessages, u"请确定姓名字段！"_s);

  // Having no row named "总分" is allowed; a row with that name must be of kind "分值". Kind "自动分值"
  // under that name is raised as an error whatever showMessages says.
  int notScores = 0;
  int scores = 0;
  for (const TMColumnsRow &r : columns) {
    if (!sameText(r.StvieldName, kTotal))
      continue;
    if (r.StvieldKindAsString == kAutoScore)
      kwRaise(u"CheckStimbMap_总分字段命名"_s);
    if (r.StvieldKindAsString == kScore)
      ++scores;
    else
      ++notScores;
  }
  QString lines;
  if (notScores > 0)
    lines += u"必须是分值字段才能指定为总分!\r\n"_s;
  if (scores > 1)
    lines += u"只能有1个分值字段被指定为总分!\r\n"_s;
  if (!lines.isEmpty())
    return fail(showMessages, lines);
  return true;
}

// Takes the row as it was before the edit, since the name depends on both the old and the new
// kind. A change between two kinds that are not single leaves the name alone.
void ApplyKindEdit(TMColumnsRow &row, const QString &newKind) {
  const QString old = row.StvieldKindAsString;
  row.StvieldKindAsString = newKind;
  if (old == newKind)
    return;
  // Leaving a single kind gives the name back to the sheet header. With header "数学" and name
  // "数学成绩", choosing "姓名" makes the name "姓名", and going back to "分值" makes it "数学", not "数学成绩".
  // If the header is itself a kind title the name becomes empty and has to be typed, as
  // AcceptNameEdit would refuse such a title too.
  if (IsSingleKindTitle(old) && (newKind.isEmpty() || !IsSingleKindTitle(newKind)))
    row.StvieldName = IsKindTitle(row.XLSColumnName) ? QString() : row.XLSColumnName;
  else if (IsSingleKindTitle(newKind))
    row.StvieldName = newKind;
}

bool AcceptNameEdit(const TMColumnsRow &row, const QString &newName) {
  // An unchanged name is refused silently and before the other tests, so opening and leaving the
  // name cell of a single-kind row shows no message.
  if (newName == row.StvieldName)
    return false;
  if (IsSingleKindTitle(row.StvieldKindAsString)) {
    prompter().inform(u"当前字段名禁止编辑！"_s);
    return false;
  }
  // A kind title is kept for rows whose kind supplies it, so it may not be typed as the name of
  // another column.
  if (IsKindTitle(newName)) {
    prompter().inform(u"字段名称非法！"_s);
    return false;
  }
  return true;
}

// --- the grid's model

TMColumnsModel::TMColumnsModel(TMColumns &columns, QObject *parent)
    : QAbstractTableModel(parent), FColumns(columns) {}

int TMColumnsModel::rowCount(const QModelIndex &parent) const {
  // A table has no child rows, hence 0 under a valid parent. The model never signals inserted or
  // removed rows.
  return parent.isValid() ? 0 : int(FColumns.size());
}

int TMColumnsModel::columnCount(const QModelIndex &parent) const {
  return parent.isValid() ? 0 : 3;
}

QVariant TMColumnsModel::data(const QModelIndex &index, int role) const {
  if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
    return {};
  const TMColumnsRow &r = FColumns.at(index.row());
  switch (index.column()) {
  case ColHeader:
    return r.XLSColumnName;
  case ColKind:
    return r.StvieldKindAsString;
  default:
    return r.StvieldName;
  }
}

QVariant TMColumnsModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
    return {};
  static const QStringList titles = {u"Excel工作表中的列"_s, u"字段类型"_s, u"导入时重命名"_s};
  return titles.value(section);
}

Qt::ItemFlags TMColumnsModel::flags(const QModelIndex &index) const {
  Qt::ItemFlags f = QAbstractTableModel::flags(index);
  if (index.column() != ColHeader)
    f |= Qt::ItemIsEditable;
  return f;
}

bool TMColumnsModel::setData(const QModelIndex &index, const QVariant &value, int role) {
  if (!index.isValid() || role != Qt::EditRole || index.column() == ColHeader)
    return false;
  TMColumnsRow &r = FColumns[index.row()];
  const QString text = value.toString();
  if (index.column() == ColKind) {
    ApplyKindEdit(r, text);
  } else {
    if (!AcceptNameEdit(r, text))
      return false;
    r.StvieldName = text;
  }
  // Both cells are announced because a new kind may also have changed the name; the open combo of
  // the row is refreshed by the same signal.
  emit dataChanged(this->index(index.row(), ColKind), this->index(index.row(), ColName));
  return true;
}

// --- the dialog

QStringList TCuFormImportFields::KindPickList() {
  // The empty entry lets the operator take a decision back; CheckImportFieldsMapping then refuses
  // OK until a kind is chosen.
  return {kName, u"预设班级"_s, kScore, u"分类"_s, u"备注"_s, QString()};
}

TCuFormImportFields::TCuFormImportFields(QWidget *owner, TStimb *stimb, TMColumns &columns)
    : QDialog(owner), FMColumns(columns), FStimb(stimb) {
  setWindowTitle(u"确定导入字段类型及命名"_s);
  setMinimumSize(555, 300);
  setMaximumSize(600, 600);
  resize(580, 380);

  lbTop = new QLabel(
      u"凡需按分值进行均分高低分均衡的字段，请设置为‘分值’类型，其中，只允许有一个分值字段被命名为'总分'，如未指明‘总分’，则系统将自动计算总分；凡需按分类进行人数均衡的字段，请设置为‘分类’类型；不必导入序号列，系统会按行自动生成序号；备注字段仅用于附加注释。"_s,
      this);
  lbTop->setObjectName(u"lbTop"_s);
  lbTop->setWordWrap(true);
  QFont bold = lbTop->font();
  bold.setBold(true);
  lbTop->setFont(bold);
  QPalette green = lbTop->palette();
  green.setColor(QPalette::WindowText, QColor(0, 128, 0));
  lbTop->setPalette(green);

  FModel = new TMColumnsModel(FMColumns, this);
  Grid = new QTableView(this);
  Grid->setObjectName(u"Grid"_s);
  Grid->setModel(FModel);
  Grid->setItemDelegateForColumn(ColKind, new KindDelegate(Grid));
  Grid->verticalHeader()->hide();
  Grid->setSelectionMode(QAbstractItemView::SingleSelection);
  Grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                        QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
  Grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  Grid->verticalHeader()->setDefaultSectionSize(26);
  // The combos are opened after the delegate is set, as they would otherwise be the default
  // editors. This covers the rows present now, in line with the fixed row count.
  for (int r = 0; r < FModel->rowCount(); ++r)
    Grid->openPersistentEditor(FModel->index(r, ColKind));

  BtnOk = new QPushButton(u"确定"_s, this);
  BtnOk->setObjectName(u"BtnOk"_s);
  BtnCancel = new QPushButton(u"取消"_s, this);
  BtnCancel->setObjectName(u"BtnCancel"_s);
  BtnOk->setDefault(true);
  connect(BtnOk, &QPushButton::clicked, this, &TCuFormImportFields::BtnOkClick);
  connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);

  auto *buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(BtnOk);
  buttons->addWidget(BtnCancel);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(lbTop);
  layout->addWidget(Grid, 1);
  layout->addLayout(buttons);
}

void TCuFormImportFields::setKind(int row, const QString &kind) {
  // Going through the model rather than the list applies the naming rules and refreshes the grid.
  FModel->setData(FModel->index(row, ColKind), kind, Qt::EditRole);
}

void TCuFormImportFields::setName(int row, const QString &name) {
  FModel->setData(FModel->index(row, ColName), name, Qt::EditRole);
}

void TCuFormImportFields::BtnOkClick() {
  // On failure the check has shown its message and the dialog stays open with the edits in place.
  if (CheckImportFieldsMapping(FMColumns, true))
    accept();
}

bool EditImportFieldsMapping(QWidget *owner, TStimb *stimb, TMColumns &columns) {
  TCuFormImportFields form(owner, stimb, columns);
  return execModal(form) == QDialog::Accepted;
}
