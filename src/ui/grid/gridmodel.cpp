/*
 * Holds the columns, cells, sort and footers behind a grid and hands them to the views through
 * Qt's model interface. Cells stay in m_rows in append order while m_order maps a shown row to its
 * place there, so a sort rearranges numbers and moves no cell. Sorting first reduces the sort
 * column to keys, then orders m_order by them and carries persistent indexes along. Between
 * beginBulk and endBulk the changes to rows, cells and the column list skip their own signals, and
 * one model reset ends the outermost bulk.
 */
#include "ui/grid/gridmodel.h"

#include "foundation/kwerror.h"
#include "foundation/textrules.h"

#include <QCollator>
#include <QCollatorSortKey>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <optional>

// ---------------------------------------------------------------- values

QString gridNumberText(double v) {
  if (!std::isfinite(v))
    return QString();
  if (v == 0)
    return QStringLiteral("0"); // also -0
  return formatNumber15(v);
}

QString GridValue::text() const {
  switch (m_kind) {
  case Kind::Empty:
    return QString();
  case Kind::Number:
    return gridNumberText(m_number);
  case Kind::Text:
    return m_text;
  }
  return QString();
}

// The kind is compared first, so the number 5 and the text "5" differ although both show as "5".
// setCell and findRow rely on this: replacing one by the other is a change, and a search for one
// does not find the other.
bool GridValue::operator==(const GridValue &o) const {
  if (m_kind != o.m_kind)
    return false;
  switch (m_kind) {
  case Kind::Empty:
    return true;
  case Kind::Number:
    return m_number == o.m_number;
  case Kind::Text:
    return m_text == o.m_text;
  }
  return false;
}

QColor gridMarkColor(GridMark mark) {
  switch (mark) {
  case GridMark::None:
    break;
  case GridMark::Warning:
    return QColor(0xFF, 0xE8, 0x4A); // yellow
  case GridMark::Error:
    return QColor(0xF2, 0x5C, 0x54); // red
  }
  return QColor();
}

// ---------------------------------------------------------------- sort keys

namespace {

// The Chinese collation (pinyin order, digits in a text compared as numbers) when the
// platform's collator provides it; otherwise texts compare by their characters' code points,
// which is at least stable and the same everywhere.
struct TextCollation {
  QCollator collator{QLocale(QLocale::Chinese, QLocale::China)};
  bool usable = false;

  TextCollation() {
    // Without numeric mode "10班" would come before "2班", since 1 precedes 2. One failed pair in
    // the test below is enough to give up the collator for good.
    collator.setNumericMode(true);
    // 阿 a < 李 li < 王 wang < 张 zhang; by code points the order is 张 李 王 阿.
    usable = collator.compare(u"阿", u"李") < 0 && collator.compare(u"李", u"王") < 0 &&
             collator.compare(u"王", u"张") < 0 && collator.compare(u"2班", u"10班") < 0;
  }
};

const TextCollation &textCollation() {
  static const TextCollation collation;
  return collation;
}

// A cell reduced once to what sorting compares.
struct SortKey {
  quint8 rank = 0; // 0 empty, 1 number, 2 text
  double number = 0;
  int text = -1; // index into the text keys
};

// The keys of one column, indexed by source row. They are built up front because a sort compares a
// row many times, and parsing a number or collating a text at each comparison would repeat that
// work. Later changes of the rows do not reach them.
class SortKeys {
public:
  SortKeys(const std::vector<GridModel::Row> &rows, int column) {
    const TextCollation &collation = textCollation();
    m_usable = collation.usable;
    m_keys.resize(rows.size());
    for (size_t r = 0; r < rows.size(); ++r) {
      const GridValue &v = rows[r][column];
      SortKey &k = m_keys[r];
      double number = 0;
      if (v.isEmpty()) {
        k.rank = 0;
      } else if (v.isNumber()) {
        k.rank = 1;
        k.number = v.number();
      } else if (tryParseNumber(v.text(), number)) {
        // A text such as "9" joins the numbers here. The cells 10, "9", "李" and an empty one get
        // the ranks 1, 1, 2 and 0, so ascending they show as empty, "9", 10, "李".
        k.rank = 1;
        k.number = number;
      } else {
        k.rank = 2;
        // One index serves m_texts and m_collated alike: with a usable collator both grow by one
        // for each text cell, so they must be filled together, and the index is taken before the
        // push.
        k.text = int(m_texts.size());
        m_texts.push_back(v.text());
        if (m_usable)
          m_collated.push_back(collation.collator.sortKey(v.text()));
      }
    }
  }

  // <0, 0, >0 for source rows a and b.
  int compare(int a, int b) const {
    const SortKey &x = m_keys[a];
    const SortKey &y = m_keys[b];
    if (x.rank != y.rank)
      return x.rank < y.rank ? -1 : 1;
    if (x.rank == 1)
      return x.number < y.number ? -1 : (y.number < x.number ? 1 : 0);
    if (x.rank == 2) {
      int c = m_usable ? m_collated[x.text].compare(m_collated[y.text]) : 0;
      if (c == 0) // equal for the collation: fall back on the characters
        c = m_texts[x.text].compare(m_texts[y.text]);
      return c;
    }
    return 0;
  }

private:
  bool m_usable = false;
  std::vector<SortKey> m_keys;
  std::vector<QString> m_texts;
  std::vector<QCollatorSortKey> m_collated;
};

} // namespace

// ---------------------------------------------------------------- model

GridModel::GridModel(QObject *parent) : QAbstractTableModel(parent) {}

void GridModel::checkColumn(int c, const char *where) const {
  if (c < 0 || c >= m_columns.size())
    kwRaise(QStringLiteral("GridModel.%1(%2)").arg(QLatin1String(where)).arg(c));
}

void GridModel::checkRow(int row, const char *where) const {
  if (row < 0 || row >= int(m_order.size()))
    kwRaise(QStringLiteral("GridModel.%1(row %2)").arg(QLatin1String(where)).arg(row));
}

void GridModel::beginBulk() {
  if (m_bulkDepth++ == 0) {
    m_bulkRowsChanged = false;
    beginResetModel();
  }
}

void GridModel::endBulk() {
  if (--m_bulkDepth > 0)
    return;
  // Sorting comes before endResetModel because the views read the rows anew when the reset ends
  // and should find the final order. Cell changes alone do not set m_bulkRowsChanged, so they
  // leave the rows where they are even when the sort column was touched.
  if (m_bulkRowsChanged && m_sortColumn >= 0)
    applySort();
  endResetModel();
}

void GridModel::setColumns(const QList<GridColumn> &columns) {
  BulkUpdate bulk(*this);
  m_columns = columns;
  m_rows.clear();
  m_order.clear();
  bool hadSort = m_sortColumn >= 0;
  m_sortColumn = -1;
  // A reset alone does not tell a view whether the columns or just the rows changed; this number
  // does.
  ++m_columnsGeneration;
  if (hadSort)
    emit sortChanged();
}

int GridModel::insertColumnAt(int index, const GridColumn &column) {
  if (index < 0 || index > m_columns.size())
    index = m_columns.size();
  if (!inBulk())
    beginInsertColumns(QModelIndex(), index, index);
  m_columns.insert(index, column);
  for (Row &row : m_rows)
    row.insert(row.begin() + index, GridValue());
  // The sort follows its column: with a sort on column 2, an insertion at 1 makes it 3. No sort is
  // -1, which is below every valid index and so stays.
  if (m_sortColumn >= index)
    ++m_sortColumn;
  ++m_columnsGeneration;
  if (!inBulk())
    endInsertColumns();
  return index;
}

void GridModel::removeColumnAt(int index) {
  checkColumn(index, "removeColumnAt");
  if (!inBulk())
    beginRemoveColumns(QModelIndex(), index, index);
  m_columns.removeAt(index);
  for (Row &row : m_rows)
    row.erase(row.begin() + index);
  bool sortDropped = m_sortColumn == index;
  if (sortDropped)
    m_sortColumn = -1; // the rows keep the order they have
  else if (m_sortColumn > index)
    --m_sortColumn;
  ++m_columnsGeneration;
  if (!inBulk())
    endRemoveColumns();
  // Told after the removal is complete, so that a listener asking sortText() finds the new
  // columns.
  if (sortDropped)
    emit sortChanged();
}

int GridModel::columnOfField(const QString &field) const {
  for (int c = 0; c < m_columns.size(); ++c)
    if (m_columns[c].field == field)
      return c;
  return -1;
}

int GridModel::findColumnByCaption(const QString &caption, CaptionMatch match) const {
  for (int c = 0; c < m_columns.size(); ++c) {
    const QString own = m_columns[c].caption();
    if (match == CaptionMatch::Exact ? own == caption : sameText(own, caption))
      return c;
  }
  return -1;
}

void GridModel::setColumnVisible(int c, bool visible) {
  checkColumn(c, "setColumnVisible");
  if (m_columns[c].visible == visible)
    return;
  m_columns[c].visible = visible;
  emit columnPropertiesChanged(c);
}

void GridModel::setColumnReadOnly(int c, bool readOnly) {
  checkColumn(c, "setColumnReadOnly");
  m_columns[c].readOnly = readOnly;
}

void GridModel::setColumnTitle(int c, const QString &title) {
  checkColumn(c, "setColumnTitle");
  m_columns[c].title = title;
  emit headerDataChanged(Qt::Horizontal, c, c);
  emit columnPropertiesChanged(c);
}

void GridModel::setFooter(int c, int footerRow, const QString &text) {
  checkColumn(c, "setFooter");
  if (footerRow < 0 || footerRow >= kGridMaxFooterRows)
    kwRaise(QStringLiteral("GridModel.setFooter(footer %1)").arg(footerRow));
  QStringList &footers = m_columns[c].footers;
  while (footers.size() <= footerRow)
    footers.append(QString());
  if (footers[footerRow] == text)
    return;
  footers[footerRow] = text;
  emit footersChanged();
}

QString GridModel::footer(int c, int footerRow) const {
  checkColumn(c, "footer");
  return m_columns[c].footers.value(footerRow);
}

void GridModel::clearRows() {
  // An empty model must stop here: the range to remove would be 0 to -1, which Qt does not accept.
  if (m_rows.empty())
    return;
  if (inBulk()) {
    m_bulkRowsChanged = true;
  } else {
    beginRemoveRows(QModelIndex(), 0, int(m_rows.size()) - 1);
  }
  m_rows.clear();
  m_order.clear();
  if (!inBulk())
    endRemoveRows();
}

int GridModel::appendRow(Row cells) {
  cells.resize(m_columns.size());
  // This number is the source row and the last shown row at once, since m_order has as many
  // entries as m_rows. Outside a bulk the new row stays at the bottom despite an active sort,
  // until the next applySort.
  int row = int(m_rows.size());
  if (inBulk())
    m_bulkRowsChanged = true;
  else
    beginInsertRows(QModelIndex(), row, row);
  m_rows.push_back(std::move(cells));
  m_order.push_back(row);
  if (!inBulk())
    endInsertRows();
  return row;
}

void GridModel::setCell(int row, int c, const GridValue &value) {
  checkRow(row, "setCell");
  checkColumn(c, "setCell");
  GridValue &target = m_rows[m_order[row]][c];
  if (target == value)
    return;
  target = value;
  if (!inBulk()) {
    QModelIndex i = index(row, c);
    emit dataChanged(i, i); // every role: the text, its alignment and maybe its mark
  }
}

void GridModel::setCell(int row, const QString &field, const GridValue &value) {
  int c = columnOfField(field);
  if (c < 0)
    kwRaise(QStringLiteral("GridModel.setCell(%1)").arg(field));
  setCell(row, c, value);
}

const GridValue &GridModel::cell(int row, int c) const {
  checkRow(row, "cell");
  checkColumn(c, "cell");
  return m_rows[m_order[row]][c];
}

int GridModel::findRow(int c, const GridValue &value) const {
  checkColumn(c, "findRow");
  for (int row = 0; row < int(m_order.size()); ++row)
    if (m_rows[m_order[row]][c] == value)
      return row;
  return -1;
}

int GridModel::viewRowOfSource(int sourceRow) const {
  auto it = std::find(m_order.begin(), m_order.end(), sourceRow);
  return it == m_order.end() ? -1 : int(it - m_order.begin());
}

// ---------------------------------------------------------------- sorting

void GridModel::applySort() {
  // Starts from append order, not from the order shown, so equal cells come out in append order
  // whatever was sorted before. Dropping the sort needs nothing more than this line.
  std::iota(m_order.begin(), m_order.end(), 0);
  if (m_sortColumn < 0 || m_rows.empty())
    return;
  SortKeys keys(m_rows, m_sortColumn);
  // Descending flips the comparison instead of reversing the result, so equal cells keep append
  // order there too.
  if (m_sortOrder == Qt::AscendingOrder)
    std::stable_sort(m_order.begin(), m_order.end(),
                     [&](int a, int b) { return keys.compare(a, b) < 0; });
  else
    std::stable_sort(m_order.begin(), m_order.end(),
                     [&](int a, int b) { return keys.compare(a, b) > 0; });
}

void GridModel::sort(int column, Qt::SortOrder order) {
  if (column >= m_columns.size())
    return;
  if (column < 0)
    column = -1;
  m_sortColumn = column;
  m_sortOrder = order;
  if (inBulk()) {
    applySort();
  } else {
    // Views turn their selection and current cell into persistent indexes on this signal, so it
    // must come before persistentIndexList().
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    std::vector<int> sources;
    sources.reserve(before.size());
    for (const QModelIndex &i : before)
      sources.push_back(m_order[i.row()]);
    applySort();
    // viewOf is the inverse of m_order: m_order {2, 0, 1} gives viewOf {1, 2, 0}. An index on
    // source row 2 then moves to shown row 0 and keeps its column.
    std::vector<int> viewOf(m_order.size());
    for (int row = 0; row < int(m_order.size()); ++row)
      viewOf[m_order[row]] = row;
    QModelIndexList after;
    after.reserve(before.size());
    for (int k = 0; k < before.size(); ++k)
      after.append(index(viewOf[sources[k]], before[k].column()));
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
  }
  emit sortChanged();
}

void GridModel::sortByText(const QString &sortText) {
  const QString text = sortText.trimmed();
  if (text.isEmpty()) {
    sort(-1);
    return;
  }
  // The last blank separates the direction, so a field may contain blanks: "a b DESC" gives the
  // field "a b" and the direction "DESC". A text without a blank leaves the direction empty and
  // raises.
  int blank = text.lastIndexOf(QLatin1Char(' '));
  const QString field = blank > 0 ? text.left(blank).trimmed() : QString();
  const QString direction = blank > 0 ? text.mid(blank + 1) : QString();
  int c = columnOfField(field);
  bool asc = sameText(direction, QStringLiteral("ASC"));
  if (c < 0 || (!asc && !sameText(direction, QStringLiteral("DESC"))))
    kwRaise(QStringLiteral("GridModel.sortByText(%1)").arg(sortText));
  sort(c, asc ? Qt::AscendingOrder : Qt::DescendingOrder);
}

QString GridModel::sortText() const {
  if (m_sortColumn < 0)
    return QString();
  return m_columns[m_sortColumn].field +
         (m_sortOrder == Qt::AscendingOrder ? QStringLiteral(" ASC") : QStringLiteral(" DESC"));
}

// ---------------------------------------------------------------- marks

void GridModel::setCellMarker(std::function<GridMark(int row, int c)> marker) {
  m_marker = std::move(marker);
  refreshMarks();
}

// A bulk ends in a reset, which repaints the marks anyway. Without rows or columns the signal
// would have no valid corner indexes.
void GridModel::refreshMarks() {
  if (inBulk() || m_rows.empty() || m_columns.isEmpty())
    return;
  emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {Qt::BackgroundRole});
}

// ---------------------------------------------------------------- Qt model interface

int GridModel::rowCount(const QModelIndex &parent) const {
  return parent.isValid() ? 0 : int(m_order.size());
}

int GridModel::columnCount(const QModelIndex &parent) const {
  return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant GridModel::data(const QModelIndex &index, int role) const {
  if (!index.isValid() || index.row() >= int(m_order.size()) || index.column() >= m_columns.size())
    return QVariant();
  const GridValue &v = m_rows[m_order[index.row()]][index.column()];
  switch (role) {
  case Qt::DisplayRole:
  case Qt::EditRole:
    return v.text();
  case Qt::TextAlignmentRole: {
    Qt::Alignment a = m_columns[index.column()].alignment;
    if (!a)
      a = v.isNumber() ? Qt::AlignRight : Qt::AlignLeft;
    // An alignment with just a horizontal part gets vertical centring added, so a column need not
    // name it.
    if (!(a & Qt::AlignVertical_Mask))
      a |= Qt::AlignVCenter;
    return QVariant::fromValue(a);
  }
  case Qt::BackgroundRole:
    if (m_marker) {
      // Nothing is cached: the marker runs whenever a view asks for the background, so it should
      // be quick.
      QColor colour = gridMarkColor(m_marker(index.row(), index.column()));
      if (colour.isValid())
        return colour;
    }
    return QVariant();
  default:
    return QVariant();
  }
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= m_columns.size())
    return QVariant();
  if (role == Qt::DisplayRole)
    return m_columns[section].caption();
  return QVariant();
}

Qt::ItemFlags GridModel::flags(const QModelIndex &index) const {
  if (!index.isValid())
    return Qt::NoItemFlags;
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (m_editable && index.column() < m_columns.size() && !m_columns[index.column()].readOnly)
    f |= Qt::ItemIsEditable;
  return f;
}

bool GridModel::setData(const QModelIndex &index, const QVariant &value, int role) {
  // flags() covers an invalid index, the column range, readOnly and the editable switch; the row
  // range is what remains to test.
  if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable) ||
      index.row() >= int(m_order.size()))
    return false;
  QString text = value.toString();
  const GridColumn &column = m_columns[index.column()];
  if (column.beforeStore)
    column.beforeStore(m_order[index.row()], text);
  GridValue &target = m_rows[m_order[index.row()]][index.column()];
  // Typed digits are stored as a text, so by default they align left, while SortKeys still counts
  // them as a number. The row keeps its place until the next sort.
  target = GridValue(text);
  emit dataChanged(index, index);
  emit cellEdited(index.row(), index.column());
  return true;
}
