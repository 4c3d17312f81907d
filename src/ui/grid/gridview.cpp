/*
 * Puts a table, its header, a footer band and a horizontal scroll bar into one framed widget over
 * a GridModel. Changes go into the model, and its signals bring the header's widths, hidden
 * sections and height up to date. A click on a title sorts the model, and the copy key turns the
 * selection into tab-separated text. The table's hidden inner scroll bar and the visible one under
 * the footer drive each other. m_appliedGeneration remembers which column set the header was last
 * set up for, so that a reset which just changed rows leaves the header alone.
 */
#include "ui/grid/gridview.h"

#include "foundation/kwerror.h"
#include "ui/grid/gridfooter.h"
#include "ui/grid/gridheader.h"
#include "ui/grid/gridtheme.h"
#include "ui/widgets/looks.h"

#include <QApplication>
#include <QClipboard>
#include <QGridLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include <algorithm>

namespace {

// Paints a cell: its background (selection, mark, alternate row), its text with a small
// padding that shrinks in narrow columns, its gridlines, and a thin accent frame around the
// current cell.
class GridCellDelegate : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter *painter, const QStyleOptionViewItem &option,
             const QModelIndex &index) const override {
    const QRect r = option.rect;
    const QVariant mark = index.data(Qt::BackgroundRole);
    // Selection wins over a mark and a mark over the alternate tint, so a selected cell hides its
    // mark.
    if (option.state & QStyle::State_Selected)
      painter->fillRect(r, gridtheme::selectionColor());
    else if (mark.isValid())
      painter->fillRect(r, mark.value<QColor>());
    else if (option.features & QStyleOptionViewItem::Alternate)
      painter->fillRect(r, gridtheme::alternateRowColor());

    const QString text = index.data(Qt::DisplayRole).toString();
    if (!text.isEmpty()) {
      const QFontMetrics &fm = option.fontMetrics;
      const int width = fm.horizontalAdvance(text);
      int pad = gridtheme::kTextPadding;
      // In a cell 50 wide a text of 46 exceeds 50 - 8 = 42, so the padding drops to 2 and the text
      // still fits whole. A text of 60 would give a negative padding; the minimum of 1 stands and
      // the text is shortened.
      if (width > r.width() - 2 * pad)
        pad = std::max(1, (r.width() - width) / 2);
      QRect room = r.adjusted(pad, 0, -pad, 0);
      const Qt::Alignment align = index.data(Qt::TextAlignmentRole).value<Qt::Alignment>();
      // What does not fit ends in "…", numbers too: cut digits would read as another number.
      const QString shown =
          width > room.width() ? fm.elidedText(text, Qt::ElideRight, room.width()) : text;
      painter->save();
      painter->setClipRect(r);
      painter->setFont(option.font);
      painter->setPen(gridtheme::textColor());
      painter->drawText(room, int(align), shown);
      painter->restore();
    }

    painter->save();
    painter->setPen(gridtheme::lineColor());
    // The right and bottom edges suffice, because the left and upper neighbours draw the other
    // two; drawing four would double the lines.
    painter->drawLine(r.topRight(), r.bottomRight());
    painter->drawLine(r.bottomLeft(), r.bottomRight());
    if (option.state & QStyle::State_HasFocus) {
      painter->setPen(gridtheme::accentColor());
      painter->drawRect(r.adjusted(0, 0, -1, -1));
    }
    painter->restore();
  }
};

// A cell's text on one line of a tab-separated copy.
QString copyCell(QString text) {
  // A tab or line break inside a cell would be read as a new cell or row where the text is pasted.
  // Each becomes one blank, so a carriage return with a line feed gives two.
  for (QChar &ch : text)
    if (ch == QLatin1Char('\t') || ch == QLatin1Char('\n') || ch == QLatin1Char('\r'))
      ch = QLatin1Char(' ');
  return text;
}

} // namespace

// ---------------------------------------------------------------- GridTable

void GridTable::keyPressEvent(QKeyEvent *event) {
  // Caught before the base class, whose own copy takes just the current cell.
  if (event->matches(QKeySequence::Copy)) {
    emit copyRequested();
    event->accept();
    return;
  }
  QTableView::keyPressEvent(event);
}

void GridTable::updateGeometries() {
  QTableView::updateGeometries();
  // Sent after the base call, so that the handlers find the scroll bars' new ranges.
  emit geometriesUpdated();
}

// ---------------------------------------------------------------- GridView

GridView::GridView(QWidget *parent) : QWidget(parent) {
  m_model = new GridModel(this);
  m_table = new GridTable(this);
  m_header = new GridHeader(m_table);
  m_table->setHorizontalHeader(m_header);
  m_table->setModel(m_model);
  m_table->setItemDelegate(new GridCellDelegate(m_table));
  m_table->setFrameShape(QFrame::NoFrame);
  m_table->setShowGrid(false); // the delegate draws the lines
  m_table->setWordWrap(false);
  m_table->setCornerButtonEnabled(false);
  m_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
  m_table->setSelectionBehavior(QAbstractItemView::SelectItems);
  m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  m_table->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  // The table's own horizontal bar would sit between the rows and the footer band; a bar of
  // ours under the band mirrors it.
  m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

  QHeaderView *rows = m_table->verticalHeader();
  rows->hide();
  rows->setSectionResizeMode(QHeaderView::Fixed);
  rows->setMinimumSectionSize(1);
  rows->setDefaultSectionSize(gridtheme::dataRowHeight(fontMetrics()));
  m_header->setDefaultSectionSize(designPx(kGridDefaultColumnWidth));

  // The application's style sheet frames every table; this one sits inside our frame.
  m_table->setStyleSheet(
      QStringLiteral("QTableView { border: none; border-radius: 0px; background: #ffffff; }"));
  m_table->installEventFilter(this); // focus turns the frame to the accent colour

  m_footer = new GridFooter(m_table, m_header, m_model, this);
  m_hbar = new QScrollBar(Qt::Horizontal, this);
  m_hbar->hide();
  m_corner = new QWidget(this);
  m_corner->hide();

  auto *layout = new QGridLayout(this);
  layout->setContentsMargins(1, 1, 1, 1); // the frame paintEvent draws
  layout->setSpacing(0);
  layout->addWidget(m_table, 0, 0, 1, 2);
  layout->addWidget(m_footer, 1, 0, 1, 2);
  layout->addWidget(m_hbar, 2, 0);
  layout->addWidget(m_corner, 2, 1);
  setFocusProxy(m_table);

  connect(m_header, &QHeaderView::sectionClicked, this, &GridView::onTitleClicked);
  connect(m_table, &GridTable::copyRequested, this, &GridView::copySelection);
  // This handler uses the footer, the bar and the corner, so it is connected after those exist.
  connect(m_table, &GridTable::geometriesUpdated, this, [this] {
    syncScrollBars();
    m_footer->update();
  });
  QScrollBar *inner = m_table->horizontalScrollBar();
  // The two bars set each other; this ends after one round because setValue with an unchanged
  // value sends no signal.
  connect(inner, &QScrollBar::valueChanged, m_hbar, &QScrollBar::setValue);
  connect(inner, &QScrollBar::valueChanged, m_footer, qOverload<>(&QWidget::update));
  connect(inner, &QScrollBar::rangeChanged, this, [this] { syncScrollBars(); });
  connect(m_hbar, &QScrollBar::valueChanged, inner, &QScrollBar::setValue);

  // The table got the model earlier, and Qt runs slots in the order of connection, so the header
  // already has the new sections when applyColumn sizes them.
  connect(m_model, &QAbstractItemModel::columnsInserted, this,
          [this](const QModelIndex &, int first, int last) {
            for (int c = first; c <= last; ++c)
              applyColumn(c);
            m_appliedGeneration = m_model->columnsGeneration();
            m_header->refreshLayout();
          });
  connect(m_model, &QAbstractItemModel::columnsRemoved, this, [this] {
    m_appliedGeneration = m_model->columnsGeneration();
    m_header->refreshLayout();
  });
  // A refill of rows is a reset as well. With an unchanged generation nothing is applied, so the
  // header keeps the widths and the order it has now.
  connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
    if (m_appliedGeneration != m_model->columnsGeneration())
      applyAllColumns();
  });
  connect(m_model, &GridModel::columnPropertiesChanged, this, [this](int c) {
    m_header->setSectionHidden(c, !m_model->column(c).visible);
    m_header->refreshLayout();
  });
  connect(m_model, &GridModel::sortChanged, m_header->viewport(), qOverload<>(&QWidget::update));
}

GridView::~GridView() {
  // Gone while this object is still whole: the table's last signals (scroll ranges, focus)
  // reach handlers of this class.
  delete m_footer;
  delete m_table;
  // The model is a child and dies later, in the QObject destructor; cut off here, it cannot reach
  // handlers of a half destroyed view.
  m_model->disconnect(this);
}

void GridView::applyColumn(int c) {
  const GridColumn &column = m_model->column(c);
  const int width = column.width > 0 ? column.width : kGridDefaultColumnWidth;
  m_header->resizeSection(c, designPx(width));
  m_header->setSectionHidden(c, !column.visible);
}

void GridView::applyAllColumns() {
  // New columns: the order shown starts as the columns' own order again.
  for (int c = 0; c < m_header->count(); ++c) {
    // Positions before c are already right, so the section is found at c or further on. With 2, 0,
    // 1 shown, column 0 moves to the front and gives 0, 2, 1; then column 1 moves and gives 0, 1,
    // 2.
    const int v = m_header->visualIndex(c);
    if (v != c)
      m_header->moveSection(v, c);
  }
  for (int c = 0; c < m_model->columnCount(); ++c)
    applyColumn(c);
  m_appliedGeneration = m_model->columnsGeneration();
  m_header->refreshLayout();
}

void GridView::syncScrollBars() {
  const QScrollBar *inner = m_table->horizontalScrollBar();
  // The range goes first, because setValue cuts its value to the range in force.
  m_hbar->setRange(inner->minimum(), inner->maximum());
  m_hbar->setPageStep(inner->pageStep());
  m_hbar->setSingleStep(inner->singleStep());
  m_hbar->setValue(inner->value());
  const bool horizontal = inner->maximum() > inner->minimum();
  m_hbar->setVisible(horizontal);
  const QScrollBar *vertical = m_table->verticalScrollBar();
  m_corner->setFixedWidth(vertical->width());
  m_corner->setVisible(horizontal && !vertical->isHidden());
}

void GridView::setFooterRowCount(int rows) {
  m_footer->setRowCount(rows);
}

int GridView::footerRowCount() const {
  return m_footer->rowCount();
}

void GridView::setFooterRowBold(int row, bool bold) {
  m_footer->setRowBold(row, bold);
}

void GridView::setAlternatingRowColors(bool on) {
  m_table->setAlternatingRowColors(on);
}

void GridView::setEditable(bool editable) {
  // Both halves are needed: the model's flag permits editing a cell, the triggers let a key or a
  // double click open the editor.
  m_model->setEditable(editable);
  m_table->setEditTriggers(editable ? QAbstractItemView::DoubleClicked |
                                          QAbstractItemView::EditKeyPressed |
                                          QAbstractItemView::AnyKeyPressed
                                    : QAbstractItemView::NoEditTriggers);
}

int GridView::columnWidth(int c) const {
  return m_header->sectionSize(c);
}

QList<int> GridView::selectedRows() const {
  const QItemSelection selection = m_table->selectionModel()->selection();
  // Flags instead of a list: a row comes out once and in the order shown even when several ranges
  // cover it.
  std::vector<bool> hit(m_model->rowCount(), false);
  for (const QItemSelectionRange &range : selection)
    for (int row = range.top(); row <= range.bottom(); ++row)
      hit[row] = true;
  QList<int> rows;
  for (int row = 0; row < int(hit.size()); ++row)
    if (hit[row])
      rows.append(row);
  if (rows.isEmpty() && currentRow() >= 0)
    rows.append(currentRow());
  return rows;
}

int GridView::currentRow() const {
  const QModelIndex current = m_table->currentIndex();
  return current.isValid() ? current.row() : -1;
}

void GridView::setCurrentRow(int row) {
  QItemSelectionModel *selection = m_table->selectionModel();
  if (row < 0 || row >= m_model->rowCount()) {
    // clear() drops the current cell along with the selection, so currentRow() then gives -1.
    selection->clear();
    return;
  }
  int c = m_table->currentIndex().column();
  // The current cell stays in its column if that is visible; otherwise the first visible column in
  // the order shown is taken. With every column hidden the call has no effect.
  if (c < 0 || m_header->isSectionHidden(c)) {
    c = -1;
    for (int v = 0; v < m_header->count() && c < 0; ++v)
      if (!m_header->isSectionHidden(m_header->logicalIndex(v)))
        c = m_header->logicalIndex(v);
  }
  if (c < 0)
    return;
  const QModelIndex index = m_model->index(row, c);
  selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
  m_table->scrollTo(index);
}

QString GridView::selectionText() const {
  const QItemSelection selection = m_table->selectionModel()->selection();
  if (selection.isEmpty())
    return QString();
  const int rowCount = m_model->rowCount(), columnCount = m_model->columnCount();
  // The copied block spans the touched rows and columns. If row 0 is selected in column A ("a")
  // and row 1 in column B ("b"), both lines get two cells: "a" and an empty one, then an empty one
  // and "b", which keeps the columns aligned on paste.
  std::vector<bool> rowHit(rowCount, false), columnHit(columnCount, false);
  for (const QItemSelectionRange &range : selection) {
    for (int row = range.top(); row <= range.bottom(); ++row)
      rowHit[row] = true;
    for (int c = range.left(); c <= range.right(); ++c)
      columnHit[c] = true;
  }
  QList<int> columns; // visible selected columns in the order shown
  for (int v = 0; v < m_header->count(); ++v) {
    const int c = m_header->logicalIndex(v);
    if (c < columnCount && columnHit[c] && !m_header->isSectionHidden(c))
      columns.append(c);
  }
  if (columns.isEmpty())
    return QString();
  const bool oneRange = selection.size() == 1;
  QStringList lines;
  for (int row = 0; row < rowCount; ++row) {
    if (!rowHit[row])
      continue;
    QStringList cells;
    cells.reserve(columns.size());
    for (int c : columns) {
      const bool selected =
          oneRange || selection.contains(m_model->index(row, c)); // holes of a ragged selection
      cells.append(selected ? copyCell(m_model->cellText(row, c)) : QString());
    }
    lines.append(cells.join(QLatin1Char('\t')));
  }
  return lines.join(QLatin1Char('\n'));
}

void GridView::copySelection() {
  const QString text = selectionText();
  if (!text.isEmpty())
    QApplication::clipboard()->setText(text);
}

void GridView::selectAllCells() {
  m_table->selectAll();
}

void GridView::onTitleClicked(int c) {
  const bool shared = m_header->pressedOnSharedTitle();
  if (shared || c < 0 || c >= m_model->columnCount() || !m_model->column(c).sortable)
    return;
  // The first click on a column sorts ascending, the next one descending, and so on in turn. After
  // a sort by another column it starts ascending again.
  const bool again = m_model->sortColumn() == c && m_model->sortOrder() == Qt::AscendingOrder;
  m_model->sort(c, again ? Qt::DescendingOrder : Qt::AscendingOrder);
  emit titleClicked(c);
}

bool GridView::eventFilter(QObject *watched, QEvent *event) {
  // The frame is painted by this widget, not by the table, so a focus change needs a repaint here.
  // The event itself goes on to the table, since the base class returns false.
  if (watched == m_table && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
    update();
  return QWidget::eventFilter(watched, event);
}

void GridView::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.setPen(m_table->hasFocus() ? gridtheme::accentColor() : gridtheme::frameColor());
  p.drawRect(rect().adjusted(0, 0, -1, -1));
}

int GridGetColumnByFullCaption(const GridView &grid, const QString &caption) {
  // Compares the whole title, so a column titled "a|b" is found by "a|b" and not by "b".
  const int c = grid.model().findColumnByCaption(caption, CaptionMatch::IgnoringCase);
  if (c < 0)
    kwRaise(QStringLiteral("GridGetColumnByFullCaption(%1,%2)").arg(grid.objectName(), caption));
  return c;
}
