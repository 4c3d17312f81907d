/*
 * Shows the reading manager's polyphonic characters in an editable grid with a filter above it.
 * The constructor copies the manager's map into the grid's own model, so an edit changes only a
 * cell of this dialog. ReadingDelegate gets its drop-down entries from ReadingChoices, which looks
 * up the row's character in the manager. The filter hides rows instead of removing them, so row
 * numbers do not shift while it is typed.
 */
#include "app/polyphonicform.h"

#include "app/accountdialogparts.h"
#include "engine/ziyinmanager.h"
#include "ui/dialogs/dialogparts.h"
#include "ui/grid/gridview.h"
#include "ui/widgets/looks.h"
#include "ui/widgets/slotguard.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

// Must match the place of the "HC" column in setColumns: ReadingChoices and applyFilter read the
// character through it.
constexpr int kCharColumn = 0;
constexpr int kReadingLength = 10;

// The reading cells: painted as the grid paints every cell, edited with a drop-down list of
// the row's readings.
class ReadingDelegate : public QStyledItemDelegate {
public:
  // The painter is borrowed, not owned, and has to live as long as this delegate paints.
  ReadingDelegate(const TFMPolyphonicReadings *form, QAbstractItemDelegate *painter,
                  QObject *parent)
      : QStyledItemDelegate(parent), m_form(form), m_painter(painter) {}

  void paint(QPainter *p, const QStyleOptionViewItem &option,
             const QModelIndex &index) const override {
    m_painter->paint(p, option, index);
  }
  QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &,
                        const QModelIndex &index) const override {
    auto *box = new QComboBox(parent);
    box->setObjectName(u"cbReading"_s);
    box->addItems(m_form->ReadingChoices(index.row()));
    return box;
  }
  void setEditorData(QWidget *editor, const QModelIndex &index) const override {
    auto *box = static_cast<QComboBox *>(editor);
    // findText gives -1 when the cell's value is not among the choices; qMax then selects the
    // first entry. Index 0 exists in any case, because ReadingChoices returns at least the empty
    // entry.
    box->setCurrentIndex(qMax(0, box->findText(index.data(Qt::EditRole).toString())));
  }
  void setModelData(QWidget *editor, QAbstractItemModel *model,
                    const QModelIndex &index) const override {
    model->setData(index, static_cast<QComboBox *>(editor)->currentText().left(kReadingLength));
  }

private:
  const TFMPolyphonicReadings *m_form;
  QAbstractItemDelegate *m_painter;
};

} // namespace

TFMPolyphonicReadings::TFMPolyphonicReadings(QWidget *AOwner) : QDialog(AOwner, kFormFlags) {
  setObjectName(u"FM多音字常用音"_s);
  setWindowTitle(u"FM多音字常用音"_s);
  edFilter = new QLineEdit(this);
  edFilter->setObjectName(u"edFilter"_s);
  edFilter->setClearButtonEnabled(true);
  edFilter->setMinimumHeight(designPx(26));
  DBGridEh1 = new GridView(this);
  DBGridEh1->setObjectName(u"DBGridEh1"_s);
  GridModel &m = DBGridEh1->model();
  auto column = [](const QString &field, const QString &title, int width) {
    GridColumn c;
    c.field = field;
    c.title = title;
    c.width = width;
    return c;
  };
  GridColumn hc = column(u"HC"_s, u"多音字"_s, 70);
  hc.readOnly = true;
  hc.alignment = Qt::AlignCenter;
  m.setColumns({hc, column(u"作姓常用音"_s, u"作姓读音"_s, 110),
                column(u"作名常用音"_s, u"作名读音"_s, 110)});
  DBGridEh1->setEditable(true);
  DBGridEh1->setAlternatingRowColors(true);
  QTableView *table = DBGridEh1->table();
  // itemDelegate() without an index gives the view's general delegate, not a column's, so the
  // second round gets the grid's painter as well. The table is made the parent because a view does
  // not take ownership of a column delegate.
  for (int c : {1, 2})
    table->setItemDelegateForColumn(c, new ReadingDelegate(this, table->itemDelegate(), table));
  // CurrentChanged opens the editor as soon as a reading cell becomes current, so one click or an
  // arrow key is enough.
  table->setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::SelectedClicked |
                         QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);

  {
    GridModel::BulkUpdate bulk(m);
    const T字音Manager &manager = 字音Manager();
    for (auto it = manager.多音字_常用音.cbegin(); it != manager.多音字_常用音.cend(); ++it)
      m.appendRow({QString(it.key()), it.value().作姓常用音, it.value().作名常用音});
  }
  DBGridEh1->setCurrentRow(m.rowCount() > 0 ? 0 : -1);

  btnOK = dialogButton(this, "btnOK", u"确定"_s, true);
  btnCancel = dialogButton(this, "btnCancel", u"取消"_s);
  btnApply = dialogButton(this, "btnApply", u"应用"_s);

  auto *filterRow = new QHBoxLayout;
  filterRow->setSpacing(designPx(8));
  auto *filterLabel = new QLabel(u"多音字"_s, this);
  filterRow->addWidget(filterLabel);
  filterRow->addWidget(edFilter, 1);
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(designPx(14), designPx(14), designPx(14), designPx(12));
  layout->setSpacing(designPx(10));
  layout->addLayout(filterRow);
  layout->addWidget(DBGridEh1, 1);
  layout->addLayout(buttonRow({btnOK, btnCancel, btnApply}, false));
  resize(designPx(360), designPx(480));

  connect(edFilter, &QLineEdit::textChanged, this, &TFMPolyphonicReadings::onFilterChanged);
  // Hidden flags belong to row positions, not to their contents: after a sort the same positions
  // hold other characters, so the filter has to be worked out again.
  connect(&m, &GridModel::sortChanged, this, [this] { applyFilter(); });
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(btnApply, &QPushButton::clicked, this, &TFMPolyphonicReadings::onApplyClicked);
}

QStringList TFMPolyphonicReadings::ReadingChoices(int row) const {
  const QString hc = DBGridEh1->model().cellText(row, kCharColumn);
  // A character without an entry in HC_Yins gives an empty list, so only the empty entry is
  // offered. With the readings "a" and "b" the result is "a", "b", "".
  QStringList choices = hc.isEmpty() ? QStringList() : 字音Manager().HC_Yins.value(hc.at(0));
  choices.append(QString());
  return choices;
}

void TFMPolyphonicReadings::onFilterChanged(const QString &) {
  guardSlot(this, [&] { applyFilter(); });
}

// With a filter text of 0 or 2 UTF-16 units the first condition is false for each row, so rows
// hidden earlier are shown again.
void TFMPolyphonicReadings::applyFilter() {
  const QString text = edFilter->text();
  const GridModel &m = DBGridEh1->model();
  for (int row = 0; row < m.rowCount(); ++row)
    DBGridEh1->table()->setRowHidden(row, text.size() == 1 && m.cellText(row, kCharColumn) != text);
}

void TFMPolyphonicReadings::onApplyClicked() {
  // Nothing to store: the service keeps the usual readings and sends them with each login.
}

bool Open多音字常用音Dialog(QWidget *owner) {
  return RunFormModal<TFM多音字常用音>(owner);
}
