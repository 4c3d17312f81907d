/*
 * Fills the grids of the three tab kinds and keeps them in step with the task. CreateViewForm
 * picks the form, whose constructor sets up columns before rows and reads whatever result the task
 * already has; later hooks rewrite just the cells, rows or footers a command affects. Student rows
 * are found by SN1 and result rows by class name, so the updates do not depend on row order. Moves
 * chosen in the student grids go to StartManualMove, and the views change when the matching hook
 * comes back.
 */
#include "ui/workspace/viewforms.h"

#include "engine/evo.h"
#include "foundation/prompter.h"
#include "model/ban.h"
#include "model/bzr.h"
#include "model/inst.h"
#include "model/kubject.h"
#include "model/mexpara.h"
#include "model/mubject.h"
#include "model/mubjectmexpr.h"
#include "model/mubjects.h"
#include "service/brandinfo.h"
#include "service/clientuser.h"
#include "ui/grid/gridheader.h"
#include "ui/grid/gridtheme.h"
#include "ui/widgets/progressline.h"
#include "ui/widgets/slotguard.h"
#include "ui/workspace/instudioform.h"
#include "ui/workspace/movechecks.h"

#include <QDesktopServices>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString kSN1 = QStringLiteral("SN1");
const QString kSettledBan = QStringLiteral("SettledBan");
const QString kXingming = QStringLiteral("Xingming");
const QString kBan = QStringLiteral("Ban");
const QString kBzr = QStringLiteral("Bzr");
// A caption, unlike the constants above, which are field names: it is looked up through
// FindColumn.
const QString k姓名 = QStringLiteral("姓名");
// A column is widened to its widest text, up to this (design pixels).
constexpr int kMaxFittedWidth = 240;

// A mouse button released over a widget runs a function (the class-cell click of the grid,
// the warning box and its text); the event goes on to the widget.
class ClickFilter : public QObject {
public:
  // The parent owns the filter, so whatever fn captures must live as long as that parent.
  ClickFilter(QObject *parent, std::function<void(QMouseEvent *)> fn)
      : QObject(parent), m_fn(std::move(fn)) {}
  bool eventFilter(QObject *, QEvent *e) override {
    if (e->type() == QEvent::MouseButtonRelease)
      m_fn(static_cast<QMouseEvent *>(e));
    return false;
  }

private:
  std::function<void(QMouseEvent *)> m_fn;
};

// A record's value as a grid cell: numbers stay numbers, anything else is text.
GridValue gridValueOf(const QVariant &v) {
  // An invalid value ends up as empty text. Numeric types not listed here, such as ULongLong, also
  // become text and are then no longer numbers to the grid.
  switch (v.typeId()) {
  case QMetaType::Int:
  case QMetaType::LongLong:
  case QMetaType::Short:
  case QMetaType::UInt:
    return GridValue(v.toLongLong());
  case QMetaType::Double:
  case QMetaType::Float:
    return GridValue(v.toDouble());
  default:
    return GridValue(v.toString());
  }
}

} // namespace

// --- TViewForm -------------------------------------------------------------------------------

TViewForm::TViewForm(TInst *Inst, Tfacetab *facetab, TInstudioForm *InstudioForm, bool ignoreCase)
    : Tfacetabfm(Inst, facetab, InstudioForm), Fgd(new GridView(this)), FIgnoreCase(ignoreCase) {
  auto *box = new QVBoxLayout(this);
  box->setContentsMargins(0, 0, 0, 0);
  box->setSpacing(0);
  box->addWidget(Fgd, 1);
  Fgd->setObjectName(QStringLiteral("gd"));
  Fgd->setAlternatingRowColors(true);
}

// A miss shows a message box as well as giving -1, so use columnOfField where a column may rightly
// be absent.
int TViewForm::FindColumn(const QString &Caption) {
  const int ci = model().findColumnByCaption(Caption, FIgnoreCase ? CaptionMatch::IgnoringCase
                                                                  : CaptionMatch::Exact);
  if (ci < 0)
    prompter().ask(QStringLiteral("FindColumn(") + Caption + QStringLiteral("):失败"), QString(),
                   PromptIcon::None, PromptButtons::Ok);
  return ci;
}

void TViewForm::ResetFooterOfColumn(const QString &FullCaption, int FooterIndex,
                                    const QString &FooterText) {
  const int ci = FindColumn(FullCaption);
  if (ci >= 0)
    model().setFooter(ci, FooterIndex, FooterText);
}

// Maps the selected rows back to students through their SN1 cells, so it holds for any row order.
// A grid without that column gives an empty list.
QList<TStudent *> TViewForm::SelectedStudents() const {
  QList<TStudent *> students;
  const int c = model().columnOfField(kSN1);
  if (c < 0)
    return students;
  for (int r : Fgd->selectedRows())
    students.append(FInst->Students().GetBySN1(int(model().cell(r, c).number())));
  return students;
}

void TViewForm::setColumns(const QList<GridColumn> &columns) {
  model().setColumns(columns);
}

// Widens each column to fit its title, its longest values and the extra texts, all measured in
// device pixels and then converted to design pixels. A column is not made narrower than the width
// it came with.
void TViewForm::fitColumnWidths(QList<GridColumn> &columns, const TViewDataSet &rows,
                                const QHash<QString, QStringList> &extraTexts) const {
  const QFontMetrics cells(Fgd->table()->font());
  QFont bold = Fgd->table()->font();
  bold.setBold(true);
  const QFontMetrics footers(bold);
  // Design pixels are counted at 96 dpi, so 120 dpi gives a factor of 0.8. The lower bound of 1
  // prevents a division by zero.
  const double toDesign = 96.0 / std::max(1, logicalDpiX());
  const int padding = 2 * gridtheme::kTextPadding + 4;
  for (GridColumn &c : columns) {
    QFont titleFont = Fgd->header()->font();
    if (c.titleFontSize > 0)
      titleFont.setPointSize(c.titleFontSize);
    const QFontMetrics titles(titleFont);
    // A two-level title: the lower part is the column's own, the upper one is shared.
    const QString own = c.caption().section(QLatin1Char('|'), -1);
    int needed = titles.horizontalAdvance(own);
    // Only the longest texts are measured (a large school has thousands of rows).
    QStringList texts;
    qsizetype longest = 0;
    for (const TViewRecord &row : rows)
      if (const QVariant v = row.value(c.field); v.isValid()) {
        texts.append(gridValueOf(v).text());
        longest = std::max(longest, texts.last().size());
      }
    // In a proportional font a slightly shorter text can be the wider one, so near-longest texts
    // are measured too. With a longest text of 10 characters, those of 8 to 10 qualify, and
    // measuring stops after 64 of them.
    int measured = 0;
    for (const QString &text : std::as_const(texts))
      if (text.size() + 2 >= longest && measured++ < 64)
        needed = std::max(needed, cells.horizontalAdvance(text));
    // Measured in bold, as a footer row can be. Callers also pass texts that are not in the rows
    // yet.
    for (const QString &text : extraTexts.value(c.field))
      needed = std::max(needed, footers.horizontalAdvance(text));
    // At a factor of 0.8, 200 device pixels with padding become 160, while 400 become 320 and are
    // cut to 240. The cap limits just the fitted width: a column given 300 keeps 300.
    const int design = std::min(kMaxFittedWidth, int(std::ceil((needed + padding) * toDesign)));
    const int given = c.width > 0 ? c.width : kGridDefaultColumnWidth;
    c.width = std::max(given, design);
  }
}

void TViewForm::setRows(const TViewDataSet &rows) {
  // Opened before the clear, so that emptying and refilling fall into the same bulk update.
  GridModel::BulkUpdate bulk(model());
  model().clearRows();
  for (const TViewRecord &record : rows)
    setRowValues(model().appendRow(), record);
}

// Writes all columns of the row, so a field missing from the record blanks its cell. To change a
// few values, start from rowValues and pass the whole record back.
void TViewForm::setRowValues(int row, const TViewRecord &record) {
  for (int c = 0; c < model().columnCount(); ++c)
    model().setCell(row, c, gridValueOf(record.value(model().column(c).field)));
}

// The counterpart of setRowValues. Empty cells are left out of the record, and writing it back
// leaves them without text.
TViewRecord TViewForm::rowValues(int row) const {
  TViewRecord record;
  for (int c = 0; c < model().columnCount(); ++c) {
    const GridValue &v = model().cell(row, c);
    if (v.isNumber())
      record.insert(model().column(c).field, v.number());
    else if (!v.isEmpty())
      record.insert(model().column(c).field, v.text());
  }
  return record;
}

// Gives -1 both when the grid has no such column and when no row holds the value.
int TViewForm::rowOf(const QString &field, const GridValue &value) const {
  const int c = model().columnOfField(field);
  return c < 0 ? -1 : model().findRow(c, value);
}

void TViewForm::setCell(int row, const QString &field, const GridValue &value) {
  // A column the current layout leaves out is skipped quietly, so hooks can write without knowing
  // the layout.
  if (model().columnOfField(field) >= 0)
    model().setCell(row, field, value);
}

void TViewForm::selectFirstRow() {
  // An empty grid gets -1, so no current row is left pointing at a row that is gone.
  Fgd->setCurrentRow(model().rowCount() > 0 ? 0 : -1);
}

// --- all students ----------------------------------------------------------------------------

namespace {

// The student views find their rows by "SN1" (and the all-students view sets "SettledBan"):
// a task without such a column still gets one, hidden, at the end.
QList<GridColumn> withKeyColumns(QList<GridColumn> columns, const QStringList &keys) {
  for (const QString &key : keys) {
    bool present = false;
    for (const GridColumn &c : columns)
      present = present || c.field == key;
    // A column that is already present keeps its own settings, visible or not.
    if (!present) {
      GridColumn hidden;
      hidden.field = key;
      hidden.visible = false;
      hidden.sortable = false;
      columns.append(hidden);
    }
  }
  return columns;
}

} // namespace

TStudentViewForm::TStudentViewForm(TInst *Inst, Tfacetab *facetab, TInstudioForm *InstudioForm,
                                   bool checkSameClass)
    : TViewForm(Inst, facetab, InstudioForm, false), Fpm(new QMenu(this)),
      FCheckSameClass(checkSameClass) {
  Fmi调班 = Fpm->addAction(QStringLiteral("调班"));
  connect(Fpm, &QMenu::aboutToShow, this, &TStudentViewForm::pmPopup);
  connect(Fmi调班, &QAction::triggered, this, &TStudentViewForm::mi调班Click);
  Fgd->setFooterRowCount(1);
  GridTable *table = Fgd->table();
  table->setContextMenuPolicy(Qt::CustomContextMenu);
  // A scroll area reports this position in viewport coordinates. Mapping it from the table itself
  // would shift the menu by the height of the header.
  connect(table, &QWidget::customContextMenuRequested, this,
          [this](const QPoint &pos) { Fpm->popup(Fgd->table()->viewport()->mapToGlobal(pos)); });
}

void TStudentViewForm::pmPopup() {
  guardSlot(this, [&] { Fmi调班->setVisible(FInst->生Execinfo.Executed); });
}

void TStudentViewForm::mi调班Click() {
  guardSlot(this, [&] {
    // Tested again because the item's visibility is updated only when the menu opens. The null
    // target leaves the choice of class to the dialog.
    if (FInst->生Execinfo.Executed)
      StartManualMove(window(), SelectedStudents(), nullptr, FCheckSameClass);
  });
}

Tfacetabfm全体总表::Tfacetabfm全体总表(TInst *Inst, Tfacetab *facetab, TInstudioForm *InstudioForm)
    : TStudentViewForm(Inst, facetab, InstudioForm, true), Fpm录取班级(new QMenu(this)) {
  connect(Fpm录取班级, &QMenu::aboutToShow, this, &Tfacetabfm全体总表::pm录取班级Popup);
  // Connected to the menu and not to its actions, which are thrown away and made again at each
  // opening.
  connect(Fpm录取班级, &QMenu::triggered, this, &Tfacetabfm全体总表::onMoveTargetChosen);
  GridTable *table = Fgd->table();
  // An item view receives its mouse events on the viewport, and indexAt expects positions in those
  // same coordinates.
  table->viewport()->installEventFilter(new ClickFilter(table, [this, table](QMouseEvent *e) {
    const QModelIndex index = table->indexAt(e->position().toPoint());
    if (index.isValid())
      gdCellMouseClick(index.row(), index.column(), e->button());
  }));
  RefreshMMFieldsAndColumnsAndDataset();
}

// The order matters: widths are fitted before the columns go into the model, rows are written by
// walking the model's columns, and the footer is found by a column's caption.
void Tfacetabfm全体总表::RefreshMMFieldsAndColumnsAndDataset() {
  const TViewDataSet rows = AllStudentRows(*FInst);
  QList<GridColumn> columns = withKeyColumns(
      StudentViewColumns(*FInst, true, TViewSwitches::FromProfile()), {kSN1, kSettledBan});
  QStringList banNames;
  for (const TBan *b : FInst->Bans()->Items())
    banNames.append(b->Name());
  const QString count = QString::number(FInst->Students().size());
  // Class names are measured even while the division is empty, so the column is already wide
  // enough when a run fills it in.
  fitColumnWidths(columns, rows, {{kSettledBan, banNames}, {kXingming, {count}}});
  setColumns(columns);
  setRows(rows);
  ResetFooterOfColumn(k姓名, 0, count);
  selectFirstRow();
}

void Tfacetabfm全体总表::DoAfter_Do生抽() {
  // The key columns were ensured when the grid was set up, so this index is valid.
  const int sn1 = model().columnOfField(kSN1);
  {
    // The inner block ends the bulk update before the first row is selected.
    GridModel::BulkUpdate bulk(model());
    for (int r = 0; r < model().rowCount(); ++r)
      setCell(r, kSettledBan, SettledBanNameOfSN1(*FInst, int(model().cell(r, sn1).number())));
  }
  selectFirstRow();
}

// The old division is still in place when this hook runs, so the cells are blanked outright.
// Reading the task here would put the old class names back.
void Tfacetabfm全体总表::DoBefore_ud生抽() {
  {
    GridModel::BulkUpdate bulk(model());
    for (int r = 0; r < model().rowCount(); ++r)
      setCell(r, kSettledBan, GridValue());
  }
  selectFirstRow();
}

void Tfacetabfm全体总表::DoAfter已决学生调班(TBan *, TBan *, const QList<TStudent *> &stusA,
                                             const QList<TStudent *> &stusB) {
  // The move is already done, so each student's own SettledBan is the new class, whichever list
  // the student is in. The class arguments are not needed.
  for (const QList<TStudent *> *list : {&stusA, &stusB})
    for (const TStudent *s : *list)
      if (const int r = rowOf(kSN1, GridValue(s->SN1())); r >= 0)
        setCell(r, kSettledBan, s->SettledBan ? s->SettledBan->Name() : QString());
}

void Tfacetabfm全体总表::gdCellMouseClick(int row, int column, Qt::MouseButton button) {
  guardSlot(this, [&] {
    // The bounds are tested before column() is asked for the field, so a click outside the known
    // columns does not reach it.
    if (button != Qt::LeftButton || model().rowCount() == 0 || row < 0 || column < 0 ||
        column >= model().columnCount() || model().column(column).field != kSettledBan ||
        !FInst->生Execinfo.Executed)
      return;
    // Presets that leave the selection no other class: the refusal of the move checks,
    // not an empty menu.
    if (MoveTargetBans(SelectedStudents(), model().cellText(row, column)).isEmpty()) {
      ShowMoveRefusal(kPresetMoveRefusedText);
      return;
    }
    const QRect cell = Fgd->table()->visualRect(model().index(row, column));
    // Showing the menu emits aboutToShow, and that is where its entries are rebuilt for the
    // present selection.
    Fpm录取班级->popup(Fgd->table()->viewport()->mapToGlobal(cell.bottomLeft()));
  });
}

void Tfacetabfm全体总表::pm录取班级Popup() {
  guardSlot(this, [&] {
    Fpm录取班级->clear();
    // The signal carries no cell, so the class to leave out is read from the current row.
    const int row = Fgd->currentRow();
    const int c = model().columnOfField(kSettledBan);
    if (row < 0 || c < 0)
      return;
    for (TBan *b : MoveTargetBans(SelectedStudents(), model().cellText(row, c))) {
      QAction *a = Fpm录取班级->addAction(QStringLiteral("调整到") + b->Name());
      // The class's index is stored, and onMoveTargetChosen checks it against the class count
      // before using it.
      a->setData(b->Index());
    }
  });
}

void Tfacetabfm全体总表::onMoveTargetChosen(QAction *action) {
  guardSlot(this, [&] {
    const int i = action ? action->data().toInt() : -1;
    if (i < 0 || i >= FInst->Bans()->Count())
      return;
    StartManualMove(window(), SelectedStudents(), FInst->Bans()->Item(i), true);
  });
}

// --- one class -------------------------------------------------------------------------------

Tfacetabfm单班分表::Tfacetabfm单班分表(TInst *Inst, Tfacetab *facetab, TInstudioForm *InstudioForm,
                                       TBan *Ban)
    : TStudentViewForm(Inst, facetab, InstudioForm, false), FBan(Ban), Fpl班主任(new QWidget(this)),
      FlbSettledBzr(new QLabel(Fpl班主任)) {
  Fpl班主任->setObjectName(QStringLiteral("pl班主任"));
  auto *strip = new QHBoxLayout(Fpl班主任);
  strip->setContentsMargins(8, 4, 8, 4);
  strip->addWidget(new QLabel(QStringLiteral("班主任:"), Fpl班主任));
  FlbSettledBzr->setObjectName(QStringLiteral("lbSettledBzr"));
  QFont bold = FlbSettledBzr->font();
  bold.setBold(true);
  FlbSettledBzr->setFont(bold);
  strip->addWidget(FlbSettledBzr);
  strip->addStretch();
  layout()->addWidget(Fpl班主任);

  RefreshMMFieldsAndColumnsAndDataset();
  // This form is usually made long after its tab, when its page is first opened, and hooks sent
  // before then were dropped. An existing division must therefore be loaded here.
  if (FInst->生Execinfo.Executed)
    fillRows();
  Fpl班主任->setVisible(FInst->BzrsHaved());
  setBzrText(BzrCellText(*FInst, *FBan, ClientUser().预涉可见));
}

void Tfacetabfm单班分表::RefreshMMFieldsAndColumnsAndDataset() {
  // The widths of the all-students grid, which fit the whole school, so that every class
  // tab looks like it.
  QList<GridColumn> columns =
      withKeyColumns(StudentViewColumns(*FInst, false, TViewSwitches::FromProfile()), {kSN1});
  // The cast gives null when the all-students tab has no form or FormFactory installed one of
  // another class. The widths are then fitted locally.
  const auto *all =
      FInstudioForm && FInstudioForm->TabOfStudents()
          ? dynamic_cast<const TViewForm *>(FInstudioForm->TabOfStudents()->TheTabfm())
          : nullptr;
  if (all) {
    // Matched by field name, because the two views need not have the same columns in the same
    // places. A column without a counterpart keeps its own width.
    for (GridColumn &c : columns)
      if (const int ac = all->model().columnOfField(c.field); ac >= 0)
        c.width = all->model().column(ac).width;
  } else {
    fitColumnWidths(columns, {}, {{kXingming, {QString::number(FInst->Students().size())}}});
  }
  setColumns(columns);
}

void Tfacetabfm单班分表::fillRows() {
  setRows(BanStudentRows(*FBan));
  ResetFooterOfColumn(k姓名, 0, QString::number(FInst->Students().size()));
  selectFirstRow();
}

void Tfacetabfm单班分表::setBzrText(const QString &text) {
  FlbSettledBzr->setText(text);
  FlbSettledBzr->setVisible(!text.isEmpty());
}

void Tfacetabfm单班分表::DoAfter_Do生抽() {
  fillRows();
}

void Tfacetabfm单班分表::DoBefore_ud生抽() {
  // A class has no rows without a division, so they all go; the columns stay for the next run.
  model().clearRows();
}

void Tfacetabfm单班分表::DoAfter_do师抽() {
  // Written directly and not through setBzrText, which would hide the label if the class got no
  // teacher; after a draw it stays visible.
  FlbSettledBzr->setText(FBan->SettledBzr ? FBan->SettledBzr->Name() : QString());
  FlbSettledBzr->setVisible(true);
}

void Tfacetabfm单班分表::DoBefore_Ud师抽() {
  setBzrText(BzrCellText(*FInst, *FBan, ClientUser().预涉可见, true));
}

void Tfacetabfm单班分表::DoAfter已决学生调班(TBan *, TBan *, const QList<TStudent *> &,
                                             const QList<TStudent *> &) {
  // The class's list is read again in full, which covers students leaving and arriving. Unlike
  // fillRows, this does not go back to the first row.
  setRows(BanStudentRows(*FBan));
  ResetFooterOfColumn(k姓名, 0, QString::number(FInst->Students().size()));
}

// --- result summary --------------------------------------------------------------------------

std::function<QString()> TfacetabfmRet::ContactSource;
std::function<void(const QUrl &)> TfacetabfmRet::OpenUrl = [](const QUrl &url) {
  QDesktopServices::openUrl(url);
};

QString ContactButtonCaption(const QString &contact) {
  // An empty caption goes with a hidden button, see setupContactButton.
  if (contact.isEmpty())
    return QString();
  if (TBrandInfo::IsWebContact(contact))
    return QStringLiteral("立即呼叫在线客服帮我查看");
  return QStringLiteral("立即呼叫在线客服QQ") + contact + QStringLiteral("帮我查看");
}

QUrl ContactTarget(const QString &contact) {
  // A web contact that may not be opened gives an empty QUrl, which the click handler ignores.
  // Strict mode makes a malformed address invalid instead of repairing it.
  if (TBrandInfo::IsWebContact(contact))
    return TBrandInfo::IsOpenableAddress(contact) ? QUrl(contact, QUrl::StrictMode) : QUrl();
  if (TBrandInfo::IsMessengerNumber(contact))
    return QUrl(QStringLiteral("tencent://message/?uin=") + contact +
                QStringLiteral("&Site=&Menu=yes"));
  return QUrl();
}

// The two display switches are read once and kept, so columns, footers and later hooks all follow
// the same choice for the life of the form. The warning's setting is read anew at each check.
TfacetabfmRet::TfacetabfmRet(TInst *Inst, Tfacetab *facetab, TInstudioForm *InstudioForm)
    : TViewForm(Inst, facetab, InstudioForm, true), FMarksShown(ClientUser().cuv.iv_M),
      FPresetsVisible(ClientUser().预涉可见),
      Fgb结果异常警示(new QGroupBox(QStringLiteral("警告：您的分班结果可能严重异常！"), this)),
      Fbtn呼叫在线客服QQ(new QPushButton(Fgb结果异常警示)) {
  Fgd->setFooterRowCount(3);
  Fgd->setFooterRowBold(0, true);
  Fgb结果异常警示->setObjectName(QStringLiteral("gb结果异常警示"));
  Fbtn呼叫在线客服QQ->setObjectName(QStringLiteral("btn呼叫在线客服QQ"));
  auto *text = new QLabel(QStringLiteral("您导入的Excel表格填写设置可能有误，初步怀疑当前分班结果严"
                                         "重偏离正常范围，请立即联系在线客服帮您检查修正！！"),
                          Fgb结果异常警示);
  text->setWordWrap(true);
  auto *close = new QPushButton(QStringLiteral("关闭本提示信息"), Fgb结果异常警示);
  auto *box = new QVBoxLayout(Fgb结果异常警示);
  box->addWidget(text);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(Fbtn呼叫在线客服QQ);
  buttons->addWidget(close);
  box->addLayout(buttons);
  Fgb结果异常警示->setStyleSheet(QStringLiteral(
      "QGroupBox { color: #c62828; font-weight: bold; border: 1px solid #e57373; "
      "border-radius: 3px; margin-top: 8px; background: #fff5f5; }"
      "QGroupBox::title { subcontrol-origin: margin; left: 8px; padding: 0 3px; color: #c62828; }"
      "QLabel { color: #5d1a1a; font-weight: normal; }"));
  Fgb结果异常警示->hide();
  auto *clicks = new ClickFilter(this, [this](QMouseEvent *) { btn呼叫在线客服QQClick(); });
  Fgb结果异常警示->installEventFilter(clicks);
  text->installEventFilter(clicks);
  connect(Fbtn呼叫在线客服QQ, &QPushButton::clicked, this, &TfacetabfmRet::btn呼叫在线客服QQClick);
  connect(close, &QPushButton::clicked, this, &TfacetabfmRet::btnClose异常结果警示Click);
  layout()->addWidget(Fgb结果异常警示);

  // Columns have to exist first: the footers below are found by caption and appendRows writes into
  // the columns.
  MemFieldsColumnsFootersInit();
  if (FMarksShown) {
    ResetFooterOfColumn(QStringLiteral("班级"), 0, QStringLiteral("各班均差"));
    ResetFooterOfColumn(QStringLiteral("班级"), 1, QStringLiteral("最大相差"));
  }
  setupContactButton();
  appendRows();
  if (FInst->生Execinfo.Executed)
    updateFootersAndWarning();
}

void TfacetabfmRet::MemFieldsColumnsFootersInit() {
  // The two field lists are kept beside the grid because later segment changes edit them.
  // FMexparaFields is indexed by subject and holds that subject's parameter fields in order.
  TRetLayout l = RetViewLayout(*FInst, TViewSwitches{FPresetsVisible, FMarksShown});
  FFields = l.Fields;
  FMexparaFields = l.MexparaFields;
  fitColumnWidths(l.Columns, {},
                  {{kBan, {QStringLiteral("各班均差"), QStringLiteral("最大相差")}}});
  setColumns(l.Columns);
  // One step per subject, per published parameter and per balanced attribute value.
  int steps = FInst->Mubjects ? FInst->Mubjects->Count() : 0;
  for (const QStringList &names : FMexparaFields)
    steps += int(names.size());
  if (FInst->Kubjects)
    for (const TKubject *k : FInst->Kubjects->ToList())
      steps += int(k->Divisitems().size());
  // The columns were made in one go, so their steps are reported together. Six subjects, four
  // parameters and attributes with two and three values make 6 + 4 + 5 = 15 steps.
  for (int i = 0; i < steps; ++i)
    StepProgressLine(1);
}

void TfacetabfmRet::setupContactButton() {
  // Without a source there is no contact, and the button stays hidden.
  FContact = ContactSource ? ContactSource() : QString();
  Fbtn呼叫在线客服QQ->setVisible(!FContact.isEmpty());
  Fbtn呼叫在线客服QQ->setText(ContactButtonCaption(FContact));
}

void TfacetabfmRet::btn呼叫在线客服QQClick() {
  guardSlot(this, [&] {
    const QUrl target = ContactTarget(FContact);
    if (target.isValid() && !target.isEmpty() && OpenUrl)
      OpenUrl(target);
  });
}

void TfacetabfmRet::btnClose异常结果警示Click() {
  guardSlot(this, [&] { Fgb结果异常警示->hide(); });
}

TBan *TfacetabfmRet::banOfRow(int row) const {
  TBan *ban = nullptr;
  const int c = model().columnOfField(kBan);
  if (c >= 0)
    FInst->Bans()->FindBanByName(model().cellText(row, c), ban);
  return ban;
}

void TfacetabfmRet::fillClassValues(int row) {
  // The whole record is read first because setRowValues writes all columns: class name and teacher
  // must survive. The old figures are cleared before the test, so a row without a class or a
  // result ends up blank.
  TViewRecord record = rowValues(row);
  ClearRetClassValues(record);
  const TEVO *evo = FInst->ObjEV();
  if (TBan *ban = banOfRow(row); ban && evo && FInst->生Execinfo.Executed)
    FillRetClassValues(*FInst, *evo, ban->Index(), FMexparaFields, record);
  setRowValues(row, record);
}

void TfacetabfmRet::appendRows() {
  GridModel::BulkUpdate bulk(model());
  model().clearRows();
  const bool withBzr = model().columnOfField(kBzr) >= 0;
  for (TBan *ban : FInst->Bans()->Items()) {
    const int row = model().appendRow();
    // Written before fillClassValues, which finds the class through this cell.
    model().setCell(row, kBan, ban->Name());
    if (withBzr)
      model().setCell(row, kBzr, BzrCellText(*FInst, *ban, FPresetsVisible));
    fillClassValues(row);
  }
}

void TfacetabfmRet::updateSubjectFooters() {
  const TEVO *evo = FInst->ObjEV();
  if (!evo || !FInst->Mubjects)
    return;
  const QList<TMubject *> mubjects = FInst->Mubjects->ToList();
  for (int i = 0; i < mubjects.size(); ++i) {
    const QStringList texts = RetSubjectFooters(*evo, i);
    // value() gives an empty text when fewer than two footers come back, so the lookup cannot run
    // out of range.
    ResetFooterOfColumn(mubjects[i]->Name, 0, texts.value(0));
    ResetFooterOfColumn(mubjects[i]->Name, 1, texts.value(1));
  }
}

void TfacetabfmRet::updateFootersAndWarning() {
  if (FMarksShown)
    updateSubjectFooters();
  const TEVO *evo = FInst->ObjEV();
  // This can show the warning but does not take it down. That happens when the division is cleared
  // or the user closes the box.
  if (evo && ResultWarningDue(*FInst, *evo, ClientUser().cuv.iv_RetAllert))
    Fgb结果异常警示->show();
}

void TfacetabfmRet::DoBefore_ud生抽() {
  Fgb结果异常警示->hide();
  // Subject captions are looked up only when marks are shown, as a missing column would bring up
  // FindColumn's message for each footer.
  if (FMarksShown && FInst->Mubjects)
    for (const TMubject *m : FInst->Mubjects->ToList()) {
      ResetFooterOfColumn(m->Name, 0, QStringLiteral("--"));
      ResetFooterOfColumn(m->Name, 1, QStringLiteral("--"));
    }
  {
    GridModel::BulkUpdate bulk(model());
    for (TBan *ban : FInst->Bans()->Items())
      if (const int r = rowOf(kBan, ban->Name()); r >= 0) {
        // fillClassValues would not do here: the result still exists when this hook runs, so it
        // would write the old figures back.
        TViewRecord record = rowValues(r);
        ClearRetClassValues(record);
        setRowValues(r, record);
      }
  }
  selectFirstRow();
}

void TfacetabfmRet::DoAfter_Do生抽() {
  {
    GridModel::BulkUpdate bulk(model());
    for (TBan *ban : FInst->Bans()->Items())
      if (const int r = rowOf(kBan, ban->Name()); r >= 0)
        fillClassValues(r);
  }
  selectFirstRow();
  // Comes last, once the rows hold the new result, and may bring up the warning box.
  updateFootersAndWarning();
}

void TfacetabfmRet::DoBefore_Ud师抽() {
  // The teacher column is not part of every layout, and setCell on the model is called here
  // without the check that the form's own setCell makes.
  if (model().columnOfField(kBzr) < 0)
    return;
  GridModel::BulkUpdate bulk(model());
  for (TBan *ban : FInst->Bans()->Items())
    if (const int r = rowOf(kBan, ban->Name()); r >= 0)
      model().setCell(r, kBzr, BzrCellText(*FInst, *ban, FPresetsVisible, true));
}

void TfacetabfmRet::DoAfter_do师抽() {
  if (model().columnOfField(kBzr) < 0)
    return;
  GridModel::BulkUpdate bulk(model());
  for (TBan *ban : FInst->Bans()->Items())
    if (const int r = rowOf(kBan, ban->Name()); r >= 0)
      model().setCell(r, kBzr, ban->SettledBzr ? ban->SettledBzr->Name() : QString());
}

void TfacetabfmRet::DoAfter已决学生调班(TBan *BanA, TBan *BanB, const QList<TStudent *> &,
                                        const QList<TStudent *> &) {
  // A move changes the members of these two classes, so the other rows keep their figures. The
  // subject footers compare all classes and are worked out again.
  for (TBan *ban : {BanA, BanB})
    if (const int r = ban ? rowOf(kBan, ban->Name()) : -1; r >= 0)
      fillClassValues(r);
  if (FMarksShown)
    updateSubjectFooters();
}

// ci is the grid column to insert at, or negative to append; pos is the place within the subject's
// own field list. Both must move together so that values land under the right parameter.
void TfacetabfmRet::MemFieldsColumnsFootersAdd_Mexpara计数(TMubject *Mubject, TMexpara *Mexpara,
                                                           int ci, int pos) {
  const int mi = Mubject->Index();
  // Fills gaps up to the subject's index: with two lists and index 4, three empty ones are added,
  // giving five.
  while (FMexparaFields.size() <= mi)
    FMexparaFields.append(QStringList());
  QStringList &names = FMexparaFields[mi];
  GridColumn column = MexparaColumn(*Mubject, *Mexpara);
  // Made unique within the subject's list, since values are stored and found by field name.
  column.field = UniqueFieldName(column.field, names);
  // The clamp keeps an odd position usable: -3 becomes 0, and 9 in a list of four becomes 4.
  names.insert(std::clamp(pos, 0, int(names.size())), column.field);
  FFields.append({column.field, TViewFieldKind::Float, 0, false});
  // With marks hidden the field is recorded but gets no column in the grid.
  if (FMarksShown) {
    QList<GridColumn> one{column};
    fitColumnWidths(one, {}, {});
    model().insertColumnAt(ci < 0 || ci > model().columnCount() ? -1 : ci, one.first());
  }
  StepProgressLine(1);
}

void TfacetabfmRet::MemFieldsColumnsFootersRemove_Mexpara计数(TMubject *Mubject, int ci, int pos) {
  const int mi = Mubject->Index();
  // Checked before takeAt, which must not be given an index outside the list.
  if (mi < 0 || mi >= FMexparaFields.size() || pos < 0 || pos >= FMexparaFields[mi].size())
    return;
  // The name has to be taken before it leaves the list, as it is the key to the matching entry in
  // FFields.
  const QString field = FMexparaFields[mi].takeAt(pos);
  for (qsizetype f = 0; f < FFields.size(); ++f)
    if (FFields[f].Name == field) {
      FFields.removeAt(f);
      break;
    }
  if (FMarksShown && ci >= 0 && ci < model().columnCount())
    model().removeColumnAt(ci);
}

void TfacetabfmRet::DoAfterMexprEnable计数FacadeItem(TMubject *Mubject, PMexpInfo MexpInfo) {
  // The rows go before the columns change and are rebuilt by appendRows afterwards, so no existing
  // row has to be adapted.
  model().clearRows();
  const int ci = GuideColumnOfFacade(*FInst, *Mubject, Mubject->Mexpr->IndexOfFacade(MexpInfo));
  // The guide counts across all subjects, while pos counts within one: a column at 15 in a subject
  // starting at 12 is position 3.
  const int pos = ci - GuideStartOfMubject(*FInst, *Mubject);
  if (TMexpKindHelper::IsAuto(MexpInfo->MexpKind)) {
    const TMexparaList family =
        MexpInfo->ObjMexparaList ? *MexpInfo->ObjMexparaList : TMexparaList();
    ProgressLineScope strip(window(), int(family.size()), 250);
    // The parameters of an automatic item stand side by side: with ci 7, pos 2 and a family of
    // three they take columns 7, 8, 9 and positions 2, 3, 4. A negative ci appends each one.
    for (int k = 0; k < family.size(); ++k)
      MemFieldsColumnsFootersAdd_Mexpara计数(Mubject, family[k], ci < 0 ? -1 : ci + k, pos + k);
  } else if (MexpInfo->ObjMexpara) {
    MemFieldsColumnsFootersAdd_Mexpara计数(Mubject, MexpInfo->ObjMexpara, ci, pos);
  }
  appendRows();
}

void TfacetabfmRet::DoBeforeMexprDisable计数FacadeItem(TMubject *Mubject, PMexpInfo MexpInfo) {
  model().clearRows();
  const int ci = GuideColumnOfFacade(*FInst, *Mubject, Mubject->Mexpr->IndexOfFacade(MexpInfo));
  const int pos = ci - GuideStartOfMubject(*FInst, *Mubject);
  const int count = TMexpKindHelper::IsAuto(MexpInfo->MexpKind)
                        ? (MexpInfo->ObjMexparaList ? int(MexpInfo->ObjMexparaList->size()) : 0)
                        : (MexpInfo->ObjMexpara ? 1 : 0);
  // Goes backwards so that a removal does not shift the ones still to come: for three columns from
  // 7 the order is 9, 8, 7.
  for (int k = count - 1; k >= 0; --k)
    MemFieldsColumnsFootersRemove_Mexpara计数(Mubject, ci + k, pos + k);
  // The removed fields are no longer in FMexparaFields, so the refill does not ask for their
  // values even though the parameters still exist.
  appendRows();
}

// --- the forms of the tab kinds --------------------------------------------------------------

Tfacetabfm *CreateViewForm(TInst *Inst, Tfacetab *facetab, TInstudioForm *InstudioForm,
                           TfacetabKind kind, TBan *Ban) {
  switch (kind) {
  case TfacetabKind::iatk全体总表:
    return new Tfacetabfm全体总表(Inst, facetab, InstudioForm);
  case TfacetabKind::iatk单班分表:
    return new Tfacetabfm单班分表(Inst, facetab, InstudioForm, Ban);
  // Leaves the switch for the final return, which also serves any value outside the enum.
  case TfacetabKind::iatkRet:
    break;
  }
  return new TfacetabfmRet(Inst, facetab, InstudioForm);
}
