#pragma once
// The table behind every grid of the program: one column per field, rows of cells that are
// empty, a number or a text. It stands where a data-aware grid over an in-memory table would
// stand: the views add their fields as columns, fill the rows in one bulk update, set single
// cells after a move, sort by a title click and set footer texts.
//
// Rows are kept in the order they were appended (their "source row"); sorting only changes
// the order in which the grid shows them. Every row number taken or returned by the model's
// API is a view row (the row as shown) except where a name says "source".

#include <QAbstractTableModel>
#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

// One cell. A cell set from an empty text is empty: an empty cell is never a text "".
class GridValue {
public:
  enum class Kind : quint8 { Empty, Number, Text };

  GridValue() = default;
  GridValue(double v) : m_kind(Kind::Number), m_number(v) {}
  GridValue(int v) : m_kind(Kind::Number), m_number(v) {}
  GridValue(qint64 v) : m_kind(Kind::Number), m_number(double(v)) {}
  GridValue(const QString &text)
      : m_kind(text.isEmpty() ? Kind::Empty : Kind::Text), m_text(text) {}
  GridValue(const char16_t *text) : GridValue(QString::fromUtf16(text)) {}

  Kind kind() const { return m_kind; }
  bool isEmpty() const { return m_kind == Kind::Empty; }
  bool isNumber() const { return m_kind == Kind::Number; }
  double number() const { return m_number; }
  // The text as the grid shows it: numbers in the general form (gridNumberText).
  QString text() const;

  bool operator==(const GridValue &o) const;

private:
  Kind m_kind = Kind::Empty;
  double m_number = 0;
  QString m_text;
};

// The grid's number form: at most 15 significant digits, no trailing zeros, "." as decimal
// point whatever the locale ("85.123", "90", "-1", 0.1 + 0.2 as "0.3"); -0 as "0"; nothing
// for a value that is not finite.
QString gridNumberText(double v);

// How a cell is flagged: the new-task wizard marks doubtful marks yellow and bad ones red.
enum class GridMark { None, Warning, Error };

// The two mark colours, shared by the grid and anything that explains them.
QColor gridMarkColor(GridMark mark);

// How a caption is compared with the column titles.
enum class CaptionMatch { Exact, IgnoringCase /* A-Z folded only */ };

// The description of one column.
struct GridColumn {
  QString field;           // the field the column shows (the sort text names it)
  QString title;           // "a|b" is drawn as a above b; neighbours with the same a share it
  int width = 0;           // pixels at 96 DPI, scaled to the screen; 0 = the default width
  bool visible = true;     // a hidden column keeps its field (cells, look-ups, sorting)
  bool readOnly = false;   // only matters in an editable grid
  bool sortable = true;    // a title click sorts by the field
  int titleFontSize = 0;   // points; 0 = the header's font
  Qt::Alignment alignment; // empty = numbers right, texts left
  QStringList footers;     // footer row i holds footers.value(i)
  // Editable grids: called with the source row and the typed text before it is stored; it
  // may change the text (clean-up) in place.
  std::function<void(int sourceRow, QString &text)> beforeStore;

  // The column's title as shown: the title, or the field when there is none.
  QString caption() const { return title.isEmpty() ? field : title; }
};

constexpr int kGridMaxFooterRows = 3;
constexpr int kGridDefaultColumnWidth = 64; // pixels at 96 DPI

class GridModel : public QAbstractTableModel {
  Q_OBJECT
public:
  using Row = std::vector<GridValue>;

  explicit GridModel(QObject *parent = nullptr);

  // ---- columns
  const GridColumn &column(int c) const { return m_columns.at(c); }
  // Replaces all columns; the rows go too.
  void setColumns(const QList<GridColumn> &columns);
  // Inserts a column at index (-1 or count appends); every row gets an empty cell there.
  int insertColumnAt(int index, const GridColumn &column);
  int addColumn(const GridColumn &column) { return insertColumnAt(-1, column); }
  // Removes the column at index together with its cells.
  void removeColumnAt(int index);
  // The first column of the field (exact name), or -1.
  int columnOfField(const QString &field) const;
  // The first column whose caption equals caption, or -1.
  int findColumnByCaption(const QString &caption, CaptionMatch match) const;
  void setColumnVisible(int c, bool visible);
  void setColumnReadOnly(int c, bool readOnly);
  void setColumnTitle(int c, const QString &title);
  // Footer row footerRow (0..2) of column c.
  void setFooter(int c, int footerRow, const QString &text);
  QString footer(int c, int footerRow) const;
  // Incremented whenever columns are replaced, inserted or removed.
  int columnsGeneration() const { return m_columnsGeneration; }

  // ---- rows
  void clearRows();
  // Appends a row (missing cells empty, extra cells dropped); returns its view row.
  int appendRow(Row cells = {});
  void setCell(int row, int c, const GridValue &value);
  // Sets the cell of the field's first column; raises when the field does not exist.
  void setCell(int row, const QString &field, const GridValue &value);
  const GridValue &cell(int row, int c) const;
  QString cellText(int row, int c) const { return cell(row, c).text(); }
  // The first view row whose cell in column c equals value, or -1.
  int findRow(int c, const GridValue &value) const;
  // The row's position in append order, which sorting does not change.
  int sourceRow(int row) const { return m_order.at(row); }
  int viewRowOfSource(int sourceRow) const;

  // All changes made while one of these lives reach the grid as one reset: no signal per
  // cell or row. Nestable. When rows were added or removed, an active sort is applied again
  // at the end.
  class BulkUpdate {
  public:
    explicit BulkUpdate(GridModel &model) : m_model(model) { m_model.beginBulk(); }
    ~BulkUpdate() { m_model.endBulk(); }
    BulkUpdate(const BulkUpdate &) = delete;
    BulkUpdate &operator=(const BulkUpdate &) = delete;

  private:
    GridModel &m_model;
  };

  // ---- sorting: empty cells first, then numbers (texts that read as numbers count as
  // numbers) by value, then texts by the Chinese collation; descending is the exact reverse.
  // Equal cells keep their order.
  void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
  // Sorts by a sort text: field + " ASC" or field + " DESC" (an empty text drops the sort
  // and shows the rows in append order). Raises on any other text.
  void sortByText(const QString &sortText);
  int sortColumn() const { return m_sortColumn; }
  Qt::SortOrder sortOrder() const { return m_sortOrder; }
  // field + " ASC" / " DESC" of the active sort; empty when none.
  QString sortText() const;

  // ---- marks: the marker is asked for every painted cell (view row and column).
  void setCellMarker(std::function<GridMark(int row, int c)> marker);
  // Repaints every mark (after the marker's own data changed).
  void refreshMarks();

  // ---- editing (off by default): cells of columns that are not read-only take typed text.
  void setEditable(bool editable) { m_editable = editable; }
  bool isEditable() const { return m_editable; }

  // QAbstractTableModel
  int rowCount(const QModelIndex &parent = {}) const override;
  int columnCount(const QModelIndex &parent = {}) const override;
  QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex &index) const override;
  bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

signals:
  // A column's width, visibility, title or title font changed.
  void columnPropertiesChanged(int c);
  void footersChanged();
  // The sort changed (sortText() tells the new one).
  void sortChanged();
  // A cell was changed by typing (view row and column).
  void cellEdited(int row, int c);

private:
  void beginBulk();
  void endBulk();
  bool inBulk() const { return m_bulkDepth > 0; }
  void applySort();
  void checkColumn(int c, const char *where) const;
  void checkRow(int row, const char *where) const;

  QList<GridColumn> m_columns;
  std::vector<Row> m_rows;  // append order
  std::vector<int> m_order; // view row -> index into m_rows
  int m_sortColumn = -1;
  Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
  int m_columnsGeneration = 0;
  int m_bulkDepth = 0;
  bool m_bulkRowsChanged = false;
  bool m_editable = false;
  std::function<GridMark(int, int)> m_marker;
};
