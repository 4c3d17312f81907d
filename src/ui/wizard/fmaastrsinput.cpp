/*
 * Edits a small table of texts whose columns are described by a spec string, and hands it back
 * only when it meets the column rules. InputAAStrs parses the spec with TFieldInfo::SSTo, runs the
 * form on a copy of the data in a grid, and stores the result in the caller's data after OK. OK
 * reads the grid, and CheckAAStrsRows trims, checks and cuts the rows; a refusal leaves the form
 * open. The row commands keep two rules that other methods rely on: the grid has at least one row,
 * and every cell has an item.
 */
#include "ui/wizard/fmaastrsinput.h"

#include "foundation/basics.h"
#include "foundation/kwerror.h"
#include "foundation/prompter.h"
#include "foundation/textrules.h"
#include "ui/widgets/modal.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSet>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

// Flags of a column: the six known ones, none twice, not both content rules.
bool readFlags(const QString &between, TFieldInfo &info) {
  // An empty item, as a trailing comma gives, is not a known flag and fails. The flags read before
  // a failure stay set in info, which the caller then abandons by raising.
  const QStringList items = between.split(u',');
  QStringList seen;
  bool wordChars = false;
  bool count = false;
  for (const QString &item : items) {
    for (const QString &s : seen)
      if (sameText(s, item))
        return false;
    seen.append(item);
    if (item == u"隐藏"_s)
      info.隐藏 = true;
    else if (item == u"禁重"_s)
      info.禁重 = true;
    else if (item == u"禁空"_s)
      info.禁空 = true;
    else if (item == u"逗减"_s)
      info.逗减 = true;
    else if (item == u"汉英阿"_s)
      wordChars = true;
    else if (sameText(item, u"1ToN"_s))
      count = true;
    else
      return false;
  }
  // frt holds one content rule, so the two cannot be combined.
  if (wordChars && count)
    return false;
  info.frt = wordChars ? TFieldRestrictedType::frt汉英阿
                       : (count ? TFieldRestrictedType::frt1ToN : TFieldRestrictedType::frtNone);
  return true;
}

// A comma item of a "逗减" cell: word characters, optionally after one "-", never empty.
bool isSignedWordItem(const QString &item) {
  // One leading "-" is taken off before the test: "-A1" is tested as "A1", while a lone "-" leaves
  // nothing and fails.
  const QString body = item.startsWith(u'-') ? item.mid(1) : item;
  return !body.isEmpty() && IsAllWordChars(body);
}

bool cellFollowsRule(const TFieldInfo &f, const QString &cell) {
  // An empty cell meets every content rule; whether it may be empty is decided by 禁空 alone.
  if (cell.isEmpty())
    return true;
  switch (f.frt) {
  case TFieldRestrictedType::frt汉英阿:
    if (!f.逗减)
      return IsAllWordChars(cell);
    // "A,-B" passes as two items, but "A,,B" fails on the empty one in the middle. 逗减 has an
    // effect only together with this content rule.
    for (const QString &item : cell.split(u','))
      if (!isSignedWordItem(item))
        return false;
    return true;
  case TFieldRestrictedType::frt1ToN: {
    int n = 0;
    // TryReadCount accepts "0", so the lower bound is tested here; "007" reads as 7 and passes.
    return TryReadCount(cell, n) && n >= 1;
  }
  case TFieldRestrictedType::frtNone:
    break;
  }
  return true;
}

QString cellOf(const QStringList &row, int col) {
  // A row may have fewer cells than there are columns; the absent ones read as empty.
  return col < row.size() ? row.at(col) : QString();
}

// The current cell in bold on the highlight colour, its text 2 pixels in from the edges.
class ActiveCellDelegate : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter *painter, const QStyleOptionViewItem &option,
             const QModelIndex &index) const override {
    // The view is found through the parent, so the delegate must be created with its view as
    // parent; otherwise cells are painted in the standard way.
    const auto *view = qobject_cast<const QAbstractItemView *>(parent());
    if (!view || view->currentIndex() != index) {
      QStyledItemDelegate::paint(painter, option, index);
      return;
    }
    painter->save();
    painter->fillRect(option.rect, option.palette.highlight());
    QFont bold = option.font;
    bold.setBold(true);
    painter->setFont(bold);
    painter->setPen(option.palette.highlightedText().color());
    painter->drawText(option.rect.adjusted(2, 2, -2, -2), Qt::AlignLeft | Qt::AlignTop,
                      index.data().toString());
    painter->restore();
  }
};

} // namespace

QList<TFieldInfo> TFieldInfo::SSTo(const QString &spec) {
  QList<TFieldInfo> infos;
  // Commas within brackets separate flags, not columns: "代码[禁空,禁重],备注" gives a column "代码" with
  // two flags and a column "备注" with none.
  for (const QString &item : SplitOutsideBrackets(spec, u',', u'[', u']')) {
    TFieldInfo info;
    QString before;
    QString between;
    QString after;
    if (!SplitByCharPair(item, u'[', u']', before, between, after)) {
      info.Title = item;
      infos.append(info);
      continue;
    }
    // Text after the closing bracket is an error, while empty brackets are accepted and set no
    // flags.
    if (!after.isEmpty())
      kwRaise(u"TFieldInfo.SSTo"_s);
    if (!between.isEmpty() && !readFlags(between, info))
      kwRaise(u"Error Message"_s);
    info.Title = before;
    infos.append(info);
  }
  return infos;
}

bool TryReadCount(const QString &text, int &count) {
  // Nine digits at most keep the sum within int: 999999999 fits, but ten digits might not. count
  // is written on success only.
  if (text.isEmpty() || text.size() > 9)
    return false;
  int value = 0;
  for (QChar ch : text) {
    if (ch < u'0' || ch > u'9')
      return false;
    // "12" gives 1 after the first digit and 1 * 10 + 2 = 12 after the second.
    value = value * 10 + (ch.unicode() - u'0');
  }
  count = value;
  return true;
}

bool CheckAAStrsRows(const QList<TFieldInfo> &fields, QList<QStringList> &rows, int recCountMin,
                     int recCountMax) {
  // Trimming changes the caller's rows even if a later test fails, and btnOKClick shows those
  // trimmed cells. It comes first so that a cell of blanks counts as empty.
  for (QStringList &row : rows)
    for (QString &cell : row)
      cell = trimBlanks(cell);
  // n ends after the last row with text in a visible column. Rows "A", "", "B", "" give n = 3: the
  // blank row at the end is dropped, the one in the middle is kept and checked. Text in hidden
  // columns does not keep a row.
  int n = 0;
  for (int r = 0; r < rows.size(); ++r)
    for (int c = 0; c < fields.size(); ++c)
      if (!fields.at(c).隐藏 && !cellOf(rows.at(r), c).isEmpty())
        n = r + 1;

  for (int c = 0; c < fields.size(); ++c) {
    const TFieldInfo &f = fields.at(c);
    QStringList seen;
    for (int r = 0; r < n; ++r) {
      const QString cell = cellOf(rows.at(r), c);
      if (f.禁空 && cell.isEmpty())
        return false;
      // Empty cells are recorded as well, so a second empty cell in a 禁重 column counts as a
      // repeat.
      if (f.禁重) {
        for (const QString &s : seen)
          if (sameText(s, cell))
            return false;
        seen.append(cell);
      }
      if (!cellFollowsRule(f, cell))
        return false;
    }
  }
  // -1 means no limit. The limits apply to n, so blank rows at the end do not help to reach the
  // minimum.
  if (recCountMin != -1 && n < recCountMin)
    return false;
  if (recCountMax != -1 && n > recCountMax)
    return false;

  // The result has n rows with exactly one cell per column, short rows filled up and longer ones
  // cut. rows is replaced only here, after the last test.
  QList<QStringList> result;
  for (int r = 0; r < n; ++r) {
    QStringList row;
    for (int c = 0; c < fields.size(); ++c)
      row.append(cellOf(rows.at(r), c));
    result.append(row);
  }
  rows = result;
  return true;
}

TfmAAStrsInput::TfmAAStrsInput(QWidget *owner, const QString &caption,
                               const QList<TFieldInfo> &fieldInfos, int recCountMin,
                               int recCountMax, const TVarnData &data)
    : QDialog(owner), FFieldInfos(fieldInfos), FFieldCount(int(fieldInfos.size())),
      FRecCountMin(recCountMin), FRecCountMax(recCountMax) {
  setWindowTitle(caption);
  setFixedWidth(235);
  setMinimumHeight(300);
  setMaximumHeight(600);
  resize(235, 343);

  advsgd = new QTableWidget(this);
  advsgd->setObjectName(u"advsgd"_s);
  advsgd->setColumnCount(FFieldCount);
  QStringList titles;
  for (const TFieldInfo &f : FFieldInfos)
    titles.append(f.Title);
  advsgd->setHorizontalHeaderLabels(titles);
  advsgd->verticalHeader()->hide();
  advsgd->horizontalHeader()->setStretchLastSection(true);
  advsgd->setSelectionMode(QAbstractItemView::SingleSelection);
  advsgd->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  advsgd->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  advsgd->setItemDelegate(new ActiveCellDelegate(advsgd));
  // Hidden columns keep their cells in the grid, so their values travel with the rows and come
  // back in the result.
  for (int c = 0; c < FFieldCount; ++c)
    advsgd->setColumnHidden(c, FFieldInfos.at(c).隐藏);
  int visible = 0;
  for (const TFieldInfo &f : FFieldInfos)
    visible += f.隐藏 ? 0 : 1;
  for (int c = 0; c < FFieldCount; ++c)
    advsgd->setColumnWidth(c, visible > 1 ? 70 : 140);

  const int rows = data.GetRecCount();
  // Empty data still gets one blank row, which the row commands need as a current row. setRowCount
  // also creates the items that the loop below writes to.
  setRowCount(qMax(1, rows));
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < FFieldCount; ++c)
      advsgd->item(r, c)->setText(c < data.aa.at(r).size() ? data.aa.at(r).at(c) : QString());

  auto button = [this](const QString &text, const char *name) {
    auto *b = new QPushButton(text, this);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    b->setFixedWidth(56);
    return b;
  };
  btnAdd = button(u"添加"_s, "btnAdd");
  btnEdit = button(u"修改"_s, "btnEdit");
  btnDel = button(u"删除"_s, "btnDel");
  btnClear = button(u"清空"_s, "btnClear");
  btnUp = button(u"↑"_s, "btnUp");
  btnDown = button(u"↓"_s, "btnDown");
  btnOK = button(u"确定"_s, "btnOK");
  btnCancel = button(u"取消"_s, "btnCancel");
  btnOK->setDefault(true);

  auto *buttons = new QVBoxLayout;
  for (QPushButton *b : {btnAdd, btnEdit, btnDel, btnClear, btnUp, btnDown})
    buttons->addWidget(b);
  buttons->addStretch(1);
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  auto *layout = new QHBoxLayout(this);
  layout->setContentsMargins(8, 8, 8, 8);
  layout->setSpacing(6);
  layout->addWidget(advsgd, 1);
  layout->addLayout(buttons);

  popup = new QMenu(this);
  QAction *insertRow = popup->addAction(u"插入一行"_s);
  QAction *deleteRow = popup->addAction(u"删除当前行"_s);
  advsgd->setContextMenuPolicy(Qt::CustomContextMenu);
  // The position arrives in viewport coordinates, so it is mapped from the viewport and not from
  // the table, whose header would shift the menu.
  connect(advsgd, &QWidget::customContextMenuRequested, this,
          [this](const QPoint &pos) { popup->popup(advsgd->viewport()->mapToGlobal(pos)); });
  connect(insertRow, &QAction::triggered, this, &TfmAAStrsInput::c1Click);
  connect(deleteRow, &QAction::triggered, this, &TfmAAStrsInput::btnDelClick);

  connect(btnAdd, &QPushButton::clicked, this, &TfmAAStrsInput::btnAddClick);
  connect(btnEdit, &QPushButton::clicked, this, &TfmAAStrsInput::btnEditClick);
  connect(btnDel, &QPushButton::clicked, this, &TfmAAStrsInput::btnDelClick);
  connect(btnClear, &QPushButton::clicked, this, &TfmAAStrsInput::btnClearClick);
  connect(btnUp, &QPushButton::clicked, this, &TfmAAStrsInput::btnUpClick);
  connect(btnDown, &QPushButton::clicked, this, &TfmAAStrsInput::btnDownClick);
  connect(btnOK, &QPushButton::clicked, this, &TfmAAStrsInput::btnOKClick);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

  // The first cell of the first data row (the first visible column).
  int firstColumn = 0;
  // The search stops at the last column even if that is hidden; InputAAStrs has already made sure
  // that a visible one exists.
  while (firstColumn < FFieldCount - 1 && FFieldInfos.at(firstColumn).隐藏)
    ++firstColumn;
  advsgd->setCurrentCell(0, firstColumn);
}

// QTableWidget leaves new cells without an item, and item() then gives null. Cells that have one
// are left alone, so calling this again is harmless.
void TfmAAStrsInput::ensureItems(int row) {
  for (int c = 0; c < FFieldCount; ++c)
    if (!advsgd->item(row, c))
      advsgd->setItem(row, c, new QTableWidgetItem);
}

void TfmAAStrsInput::setRowCount(int n) {
  advsgd->setRowCount(n);
  for (int r = 0; r < n; ++r)
    ensureItems(r);
}

int TfmAAStrsInput::currentRow() const {
  // The table reports -1 without a current cell; the first row is used then.
  return qMax(0, advsgd->currentRow());
}

int TfmAAStrsInput::currentColumn() const {
  return qMax(0, advsgd->currentColumn());
}

QList<QStringList> TfmAAStrsInput::GridRows() const {
  QList<QStringList> rows;
  for (int r = 0; r < advsgd->rowCount(); ++r) {
    QStringList row;
    for (int c = 0; c < FFieldCount; ++c) {
      const QTableWidgetItem *item = advsgd->item(r, c);
      row.append(item ? item->text() : QString());
    }
    rows.append(row);
  }
  return rows;
}

void TfmAAStrsInput::btnAddClick() {
  const int column = currentColumn();
  const int row = advsgd->rowCount();
  advsgd->insertRow(row);
  ensureItems(row);
  advsgd->setCurrentCell(row, column);
}

void TfmAAStrsInput::btnEditClick() {
  if (QTableWidgetItem *item = advsgd->item(currentRow(), currentColumn())) {
    advsgd->setCurrentItem(item);
    advsgd->editItem(item);
  }
}

void TfmAAStrsInput::btnDelClick() {
  const int column = currentColumn();
  const int row = currentRow();
  // The blank row is added before the removal, so deleting the sole row leaves an empty one and
  // the grid is never without rows.
  if (advsgd->rowCount() == 1) {
    advsgd->insertRow(1);
    ensureItems(1);
  }
  advsgd->removeRow(row);
  // The row that moved up becomes current. After deleting row 2 of three, two rows are left and
  // min(2, 1) selects row 1.
  advsgd->setCurrentCell(qMin(row, advsgd->rowCount() - 1), column);
}

void TfmAAStrsInput::btnClearClick() {
  const int column = currentColumn();
  const int last = advsgd->rowCount();
  advsgd->insertRow(last);
  ensureItems(last);
  // With three rows the blank one goes in at 3, then 2, 1 and 0 are removed. Going backwards keeps
  // the remaining indexes valid, and the blank row ends up as row 0.
  for (int r = last - 1; r >= 0; --r)
    advsgd->removeRow(r);
  advsgd->setCurrentCell(0, column);
}

void TfmAAStrsInput::swapRows(int a, int b) {
  for (int c = 0; c < FFieldCount; ++c) {
    // takeItem passes ownership to the caller. Both items are taken out before either is set,
    // because setItem deletes an item still in the cell. Hidden columns are swapped too, so a row
    // moves as a whole.
    QTableWidgetItem *x = advsgd->takeItem(a, c);
    QTableWidgetItem *y = advsgd->takeItem(b, c);
    advsgd->setItem(a, c, y);
    advsgd->setItem(b, c, x);
  }
}

void TfmAAStrsInput::btnUpClick() {
  const int row = currentRow();
  if (row <= 0)
    return;
  swapRows(row, row - 1);
  // The current cell follows the moved row, so pressing the button again moves the same row
  // further.
  advsgd->setCurrentCell(row - 1, currentColumn());
}

void TfmAAStrsInput::btnDownClick() {
  const int row = currentRow();
  if (row >= advsgd->rowCount() - 1)
    return;
  swapRows(row, row + 1);
  advsgd->setCurrentCell(row + 1, currentColumn());
}

void TfmAAStrsInput::c1Click() {
  // The position is read before the insertion, which pushes the current row down; the new blank
  // row takes its place and becomes current.
  const int row = currentRow();
  const int column = currentColumn();
  advsgd->insertRow(row);
  ensureItems(row);
  advsgd->setCurrentCell(row, column);
}

void TfmAAStrsInput::btnOKClick() {
  QList<QStringList> rows = GridRows();
  // On refusal rows still has the grid's size, as it is cut only on success, so the loop below can
  // write it back cell by cell.
  const bool ok = CheckAAStrsRows(FFieldInfos, rows, FRecCountMin, FRecCountMax);
  if (!ok) {
    // The grid shows the trimmed cells.
    for (int r = 0; r < rows.size(); ++r)
      for (int c = 0; c < FFieldCount; ++c)
        advsgd->item(r, c)->setText(rows.at(r).at(c));
    prompter().inform(u"请正确填写!"_s);
    return;
  }
  // The result is stored before accept(), as InputAAStrs reads it once the modal loop has ended.
  FResult.aa = rows;
  accept();
}

bool InputAAStrs(QWidget *owner, const QString &caption, const QString &spec, int recCountMin,
                 int recCountMax, TVarnData &data) {
  const QList<TFieldInfo> infos = TFieldInfo::SSTo(spec);
  bool visibleNotEmpty = false;
  for (const TFieldInfo &f : infos)
    visibleNotEmpty = visibleNotEmpty || (!f.隐藏 && f.禁空);
  // A visible 禁空 column means that a blank row among the counted ones is refused, so each returned
  // row has text the operator can see. A spec without one is raised as an error before a form is
  // built.
  if (!visibleNotEmpty)
    kwRaise(u"TfmAAStrsInput.Create至少需要一个可见且禁空的列"_s);
  TfmAAStrsInput form(owner, caption, infos, recCountMin, recCountMax, data);
  // Leaving the form without OK keeps data as it was.
  if (execModal(form) != QDialog::Accepted)
    return false;
  data = form.Result();
  return true;
}
