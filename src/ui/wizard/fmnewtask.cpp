/*
 * Runs the dialog that turns an Excel list into a new task. Choosing a workbook fills the sheet
 * list, choosing a sheet reads its cells and derives the column mapping, and the import writes the
 * rows into the task and the working table FStimb, which the grid then shows and edits. The window
 * alternates between two states, before and after the import, and the source controls are locked
 * in the second. Creation checks the rows against the class and head teacher lists, builds the
 * task and registers it. The entry function at the end makes the task before the dialog opens and
 * removes it again unless the dialog is accepted.
 */
#include "ui/wizard/fmnewtask.h"

#include "foundation/apppaths.h"
#include "foundation/basics.h"
#include "foundation/kwerror.h"
#include "foundation/namerules.h"
#include "foundation/prompter.h"
#include "foundation/textrules.h"
#include "model/inst.h"
#include "model/instmanager.h"
#include "model/mubject.h"
#include "model/mubjects.h"
#include "model/stimb.h"
#include "model/stvield.h"
#include "service/clientuser.h"
#include "service/fnmrulebook.h"
#include "service/stvieldkind.h"
#include "ui/grid/gridview.h"
#include "ui/widgets/looks.h"
#include "ui/widgets/modal.h"
#include "ui/widgets/slotguard.h"
#include "ui/widgets/stringsform.h"
#include "ui/wizard/balancemodewarning.h"
#include "ui/wizard/fmaastrsinput.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

// Layout texts for InputAAStrs. Each needs a column that is both visible and 禁空, which 名称
// provides; without one the editor raises an error instead of opening.
const QString kBansSpec = u"名称[汉英阿,禁重,禁空],班额指定[1toN]"_s;
const QString kBzrsSpec = u"名称[汉英阿,禁重,禁空],预设班级[汉英阿,逗减]"_s;
// Same columns in the same order as kBzrsSpec, so both variants work on the same rows; just the
// second column is kept from view.
const QString kBzrsHiddenSpec = u"名称[汉英阿,禁重,禁空],预设班级[汉英阿,隐藏,逗减]"_s;
// These names are compared with the field names of the imported table in fillGrid, so they must
// match them exactly.
const QString kSN1 = u"序号"_s;
const QString kXingming = u"姓名"_s;
const QString kYin = u"读音"_s;
const QString k预涉 = u"预设班级"_s;
const QString k互斥分散 = u"互斥分散"_s;

QLabel *label(const QString &text, QWidget *parent) {
  auto *l = new QLabel(text, parent);
  l->setAlignment(Qt::AlignVCenter | Qt::AlignRight);
  return l;
}

// A read-only edit with a small button at its right end (the button edits of the form).
QWidget *buttonEdit(QLineEdit *&edit, QPushButton *&button, const QString &name, QWidget *parent) {
  // The box is the parent of both controls. Code that shows or resizes the pair must act on the
  // box, as FormCreate does through parentWidget(), because resizing the edit alone would leave
  // the button's layout behind.
  auto *box = new QWidget(parent);
  auto *row = new QHBoxLayout(box);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(1);
  edit = new QLineEdit(box);
  edit->setObjectName(name);
  edit->setReadOnly(true);
  button = new QPushButton(u"…"_s, box);
  button->setObjectName(u"btn"_s + name);
  button->setAutoDefault(false);
  // Without focus on click, pressing the button does not pull the focus out of a field that is
  // being edited.
  button->setFocusPolicy(Qt::NoFocus);
  button->setFixedWidth(designPx(20));
  row->addWidget(edit, 1);
  row->addWidget(button);
  return box;
}

// The widths of the grid's columns: the longest text of the column, within limits. A long
// list is not measured whole: the rows of ImportWidthSampleRows(), and of each text only
// the characters that could still widen a column up to its cap.
int fittedWidth(const QFontMetrics &fm, const QString &title, const QList<int> &sample,
                const std::function<QString(int row)> &text) {
  // The pixels in one design unit. Text is measured in pixels but the result is in design units,
  // so the sum is divided by this: at a scale of 1.5, a measured 120 pixels becomes 80. Results
  // below 40 are raised to 40.
  const double scale = designPx(1000) / 1000.0;
  int px = fm.horizontalAdvance(title.left(kImportMeasuredChars)) + 14;
  for (int row : sample)
    px = std::max(px, fm.horizontalAdvance(text(row).left(kImportMeasuredChars)) + 12);
  return std::clamp(int(px / scale), 40, kImportMaxColumnWidth);
}

} // namespace

// Returns ascending row numbers without duplicates: every row of a short list, otherwise the first
// rows plus rows spread over the rest. With a limit of 4 and 12 rows, head is 2 and gives rows 0
// and 1, then 2 + 10*1/3 = 5 and 2 + 10*2/3 = 8.
QList<int> ImportWidthSampleRows(int rowCount) {
  QList<int> rows;
  if (rowCount <= kImportWidthSampleRows) {
    for (int r = 0; r < rowCount; ++r)
      rows << r;
    return rows;
  }
  const int head = kImportWidthSampleRows / 2;
  for (int r = 0; r < head; ++r)
    rows << r;
  const int spread = kImportWidthSampleRows - head;
  // The divisor spread + 1 keeps the last pick below rowCount. More than spread rows remain here,
  // so each step is at least one row and no row repeats. The product is taken in 64 bits because
  // rowCount times k could exceed an int.
  for (int k = 1; k <= spread; ++k)
    rows << head + int(qint64(rowCount - head) * k / (spread + 1));
  return rows;
}

// The order matters: FormCreate and the state methods use widgets that buildWindow makes, and
// edBans gets its text from the initial class list. newInst is not owned here; ShowNewTaskWizard
// decides whether it is kept or removed.
NewTaskWizard::NewTaskWizard(QWidget *owner, TInst *newInst, int initTrackCount)
    : QDialog(owner), FNewInst(newInst), FStimb(std::make_unique<TStimb>(newInst)) {
  setObjectName(u"fmNewTask"_s);
  FBansVarnData = InitialBansVarnData(initTrackCount);
  buildWindow();
  FormCreate();
  edBans->setText(BansListText(FBansVarnData, true));
  edBans->setCursorPosition(0);
  enterImportState();
  showGuide();
}

// Defined here, where TStimb is a complete type, because destroying FStimb deletes one.
NewTaskWizard::~NewTaskWizard() = default;

// Creates the widgets and connects them. Enabled and visible states are mostly left to FormCreate
// and the two enter... methods, which must run afterwards.
void NewTaskWizard::buildWindow() {
  setWindowTitle(u"新建分班任务(导入名单)"_s);
  setFixedSize(designPx(706), designPx(464));

  auto *root = new QVBoxLayout(this);
  root->setContentsMargins(designPx(6), designPx(6), designPx(6), designPx(6));
  root->setSpacing(designPx(5));

  // Source bar: ① file, ② sheet, ③ import, clear.
  auto *source = new QHBoxLayout;
  source->setSpacing(designPx(4));
  source->addWidget(label(u"名单XLS文件"_s, this));
  QWidget *file = buttonEdit(edXLSFile, btnXLSFile, u"edXLSFile"_s, this);
  // Replaces the name buttonEdit composed, which would be "btnedXLSFile".
  btnXLSFile->setObjectName(u"btnXLSFile"_s);
  edXLSFile->setToolTip(u"①选择学生名单所在的XLS文件(Excel97-2003格式)"_s);
  btnXLSFile->setToolTip(edXLSFile->toolTip());
  // A read-only edit still receives mouse events, so eventFilter can treat a double click on it
  // like a press of its button.
  edXLSFile->installEventFilter(this);
  source->addWidget(file, 1);
  source->addSpacing(designPx(6));
  source->addWidget(label(u"工作表"_s, this));
  edXlsSheet = new QComboBox(this);
  edXlsSheet->setObjectName(u"edXlsSheet"_s);
  edXlsSheet->setToolTip(u"②选择名单所在的具体工作表Sheet"_s);
  edXlsSheet->setMinimumWidth(designPx(110));
  source->addWidget(edXlsSheet);
  source->addSpacing(designPx(6));
  BtnImport = new QPushButton(u"导入数据"_s, this);
  BtnImport->setObjectName(u"BtnImport"_s);
  BtnImport->setToolTip(u"③执行导入"_s);
  BtnClear = new QPushButton(u"清空数据"_s, this);
  BtnClear->setObjectName(u"BtnClear"_s);
  // In a dialog, an auto-default button reacts to Enter pressed in another field. Turning this off
  // keeps Enter in an edit from starting an import or clearing the data.
  for (QPushButton *b : {BtnImport, BtnClear}) {
    b->setAutoDefault(false);
    source->addWidget(b);
  }
  root->addLayout(source);

  // Centre: the guide before the import, the grid after it.
  Image1 = new QLabel(this);
  Image1->setObjectName(u"Image1"_s);
  Image1->setFrameShape(QFrame::StyledPanel);
  Image1->setAlignment(Qt::AlignCenter);
  Image1->setAutoFillBackground(true);
  QPalette white = Image1->palette();
  white.setColor(QPalette::Window, Qt::white);
  Image1->setPalette(white);
  Grid = new GridView(this);
  Grid->setObjectName(u"Grid"_s);
  Grid->setEditable(true);
  Grid->setAlternatingRowColors(true);
  // Both centre widgets have stretch 1, and a hidden widget takes no room in the layout, so
  // whichever one is shown fills the centre.
  root->addWidget(Image1, 1);
  root->addWidget(Grid, 1);

  // Options bar: classes, head teachers, balance mode, same-sound names.
  auto *options = new QHBoxLayout;
  options->setSpacing(designPx(3));
  options->addWidget(label(u"目标班级"_s, this));
  QWidget *bans = buttonEdit(edBans, btnBans, u"edBans"_s, this);
  edBans->setToolTip(u"双击可编辑定义班级名称"_s);
  btnBans->setToolTip(edBans->toolTip());
  edBans->installEventFilter(this);
  options->addWidget(bans);
  lbBzrs = label(u"班主任"_s, this);
  options->addWidget(lbBzrs);
  QWidget *bzrs = buttonEdit(edBzrs, btnBzrs, u"edBzrs"_s, this);
  edBzrs->setToolTip(u"双击可编辑定义班主任"_s);
  btnBzrs->setToolTip(edBzrs->toolTip());
  edBzrs->installEventFilter(this);
  bzrs->setFixedWidth(designPx(100));
  options->addWidget(bzrs);
  options->addWidget(label(u"均衡模式"_s, this));
  edPVS = new QComboBox(this);
  edPVS->setObjectName(u"edPVS"_s);
  edPVS->addItems({u"经典逐段均衡(各分段按人数均衡)"_s, u"超强逐点均衡(分数点级精细平滑)"_s});
  edPVS->setCurrentIndex(0);
  options->addWidget(edPVS, 1);
  ckXingmingYin = new QCheckBox(u"同名易混读音识别"_s, this);
  ckXingmingYin->setObjectName(u"ckXingmingYin"_s);
  options->addWidget(ckXingmingYin);
  root->addLayout(options);

  // Foot bar: name, storage place, create, cancel.
  auto *foot = new QHBoxLayout;
  foot->setSpacing(designPx(4));
  foot->addWidget(label(u"任务命名"_s, this));
  edInstNameNative = new QLineEdit(this);
  edInstNameNative->setObjectName(u"edInstNameNative"_s);
  // The longest task name, less room for the number "(n)" that makes it unique.
  edInstNameNative->setMaxLength(MaxNameLength(TNameKind::Task) - 8);
  edInstNameNative->installEventFilter(this);
  foot->addWidget(edInstNameNative);
  foot->addSpacing(designPx(8));
  lb存储位置 = label(u"存储位置"_s, this);
  foot->addWidget(lb存储位置);
  cb存储位置 = new QComboBox(this);
  cb存储位置->setObjectName(u"cb存储位置"_s);
  cb存储位置->setMinimumWidth(designPx(70));
  foot->addWidget(cb存储位置);
  foot->addStretch(1);
  BtnOK = new QPushButton(u"创建分班任务"_s, this);
  BtnOK->setObjectName(u"BtnOK"_s);
  BtnOK->setToolTip(u"⑤完成任务创建"_s);
  BtnOK->setMinimumWidth(designPx(100));
  BtnCancel = new QPushButton(u"取消"_s, this);
  BtnCancel->setObjectName(u"BtnCancel"_s);
  for (QPushButton *b : {BtnOK, BtnCancel}) {
    b->setAutoDefault(false);
    foot->addWidget(b);
  }
  root->addLayout(foot);

  // A typed mark changes the statistics of its whole column.
  connect(&Grid->model(), &GridModel::cellEdited, this, [this] { Grid->model().refreshMarks(); });
  connect(btnXLSFile, &QPushButton::clicked, this, &NewTaskWizard::edXLSFileButtonClick);
  // activated is emitted for a user's choice but not for setCurrentIndex. Code that selects a
  // sheet itself must therefore call edXlsSheetChange, and edPVSChange can reset its own combo box
  // without being called again.
  connect(edXlsSheet, &QComboBox::activated, this, &NewTaskWizard::edXlsSheetChange);
  connect(BtnImport, &QPushButton::clicked, this, &NewTaskWizard::BtnImportClick);
  connect(BtnClear, &QPushButton::clicked, this, &NewTaskWizard::BtnClearClick);
  connect(btnBans, &QPushButton::clicked, this, &NewTaskWizard::edBansDblClick);
  connect(btnBzrs, &QPushButton::clicked, this, &NewTaskWizard::edBzrsDblClick);
  connect(edPVS, &QComboBox::activated, this, &NewTaskWizard::edPVSChange);
  // textChanged is also emitted for setText, so a name taken from the file reaches the task the
  // same way as a typed one.
  connect(edInstNameNative, &QLineEdit::textChanged, this, &NewTaskWizard::edInstNameNativeChange);
  connect(edInstNameNative, &QLineEdit::editingFinished, this,
          &NewTaskWizard::edInstNameNativeExit);
  connect(BtnOK, &QPushButton::clicked, this, &NewTaskWizard::BtnOKClick);
  connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void NewTaskWizard::FormCreate() {
  FAutoInstNameNative = true;
  edBans->parentWidget()->setFixedWidth(designPx(100));
  lbBzrs->show();
  edBzrs->parentWidget()->show();
  cb存储位置->addItems(StoragePlaceTexts(ClientUser()));
  cb存储位置->setCurrentIndex(0);
  // With a single storage place there is nothing to choose, so the box is hidden and the name
  // field takes over its room. The hidden box keeps its current item, which BtnOKClick still
  // reads.
  const bool several = cb存储位置->count() > 1;
  cb存储位置->setVisible(several);
  lb存储位置->setVisible(several);
  edInstNameNative->setFixedWidth(designPx(several ? 249 : 364));
}

void NewTaskWizard::showGuide() {
  const QString picture = AppPaths::programFolder() + u"NewTask.jpg"_s;
  QPixmap pixmap;
  // The picture is used only when 预涉可见 is off and the file loads; a file that exists but cannot be
  // decoded also falls through to the text below.
  if (!ClientUser().预涉可见 && QFile::exists(picture) && pixmap.load(picture)) {
    Image1->setScaledContents(true);
    Image1->setPixmap(pixmap);
    return;
  }
  // Without the guide picture: the steps of the wizard.
  Image1->setTextFormat(Qt::RichText);
  Image1->setText(u"<div style='color:#5b6b7f; line-height:160%;'>"
                  "<p style='font-size:15pt; color:#2f5f9f;'><b>新建分班任务</b></p>"
                  "<p>①选择学生名单所在的XLS文件(Excel97-2003格式)<br>"
                  "②选择名单所在的具体工作表Sheet<br>"
                  "③执行导入<br>"
                  "④核对名单、设置目标班级与班主任<br>"
                  "⑤完成任务创建</p></div>"_s);
}

QString NewTaskWizard::SelectedXLSFileName() const {
  return edXLSFile->text();
}

// The position in the combo box, not the index in the workbook; SheetIndexOfItem converts it.
int NewTaskWizard::SelectedXLSWorkSheetIndex() const {
  return edXlsSheet->currentIndex();
}

QString NewTaskWizard::TaskDescrip() const {
  return edInstNameNative->text();
}

// Hidden sheets are left out of the combo box, so positions and sheet indexes can differ. If
// sheets 0, 1 and 2 exist and 1 is hidden, item 1 stands for sheet 2.
int NewTaskWizard::SheetIndexOfItem(int item) const {
  return edXlsSheet->itemData(item).toInt();
}

// Sets just the controls and FImported; the caller must have emptied the grid and the imported
// rows beforehand, as BtnClearClick does.
void NewTaskWizard::enterImportState() {
  FImported = false;
  BtnImport->setEnabled(true);
  BtnClear->setEnabled(false);
  BtnOK->setEnabled(false);
  BtnCancel->setEnabled(true);
  Image1->show();
  Grid->hide();
  for (QWidget *w : {static_cast<QWidget *>(edXLSFile), static_cast<QWidget *>(btnXLSFile)})
    w->setEnabled(true);
  // One sheet or none leaves no choice to make.
  edXlsSheet->setEnabled(edXlsSheet->count() > 1);
}

// Locks file, button and sheet so that the chosen source cannot drift away from the rows already
// in the grid. BtnClearClick is the way back.
void NewTaskWizard::enterImportedState() {
  FImported = true;
  BtnImport->setEnabled(false);
  BtnClear->setEnabled(true);
  BtnOK->setEnabled(true);
  BtnCancel->setEnabled(true);
  Image1->hide();
  Grid->show();
  for (QWidget *w : {static_cast<QWidget *>(edXLSFile), static_cast<QWidget *>(btnXLSFile),
                     static_cast<QWidget *>(edXlsSheet)})
    w->setEnabled(false);
}

bool NewTaskWizard::eventFilter(QObject *watched, QEvent *event) {
  if (event->type() == QEvent::MouseButtonDblClick) {
    // The import locks the file edit, and a double click must not open the file dialog then. The
    // class and head teacher lists stay editable in both states.
    if (watched == edXLSFile && edXLSFile->isEnabled()) {
      edXLSFileButtonClick();
      return true;
    }
    if (watched == edBans) {
      edBansDblClick();
      return true;
    }
    if (watched == edBzrs) {
      edBzrsDblClick();
      return true;
    }
  }
  // Any key typed into the name: the name no longer follows the file.
  if (watched == edInstNameNative && event->type() == QEvent::KeyPress)
    FAutoInstNameNative = false;
  // The key press is only noted, not consumed, so the edit still receives it. A name set by
  // chooseXLSFile sends no key event and therefore keeps following the file.
  return QDialog::eventFilter(watched, event);
}

// --- workbook and sheet

void NewTaskWizard::edXLSFileButtonClick() {
  guardSlot(this, [&] {
    QString fileName;
    if (OpenXlsFileDialog(u"请选择Excel名单文件(97-2003格式)"_s, AppPaths::programFolder(),
                          fileName))
      chooseXLSFile(fileName);
  });
}

void NewTaskWizard::chooseXLSFile(const QString &fileName) {
  guardSlot(this, [&] {
    // Choosing the same file again keeps the selected sheet and its mapping and does not reread
    // the workbook.
    if (fileName == edXLSFile->text())
      return;
    // Drops what was read from the previous file before the new one is opened: with no current
    // item, edXlsSheetChange clears the columns, cells and refusal and stops. Otherwise a new
    // workbook that fails to open would leave the old sheet's data in place.
    if (!edXLSFile->text().isEmpty()) {
      edXlsSheet->setEnabled(true);
      edXlsSheet->setCurrentIndex(-1);
      edXlsSheetChange();
    }
    edXLSFile->setText(fileName);
    edXLSFile->setCursorPosition(0);
    edXlsSheet->clear();
    FXLSInfo = {};
    if (FAutoInstNameNative) {
      // The name follows the file: its base name, word characters only.
      edInstNameNative->clear();
      edInstNameNative->setText(KeepWordChars(QFileInfo(fileName).completeBaseName()));
    }
    // A non-empty result means the reader refused and the user has been told. The sheet list stays
    // empty then, so BtnImportClick stops at its sheet check.
    if (!readWorkbook([&] { FXLSInfo = ReadXlsInfo(fileName); }).isEmpty())
      return;
    // The sheet's own index travels as item data, since skipping hidden sheets breaks the match
    // with the item position.
    for (const TSheetInfo &sheet : FXLSInfo.Sheets)
      if (sheet.IsVisible())
        edXlsSheet->addItem(sheet.sheetName, sheet.sheetIndex);
    edXlsSheet->setEnabled(edXlsSheet->count() > 1);
    if (edXlsSheet->count() > 0) {
      // Selecting in code does not emit activated, so the sheet is loaded by the explicit call.
      edXlsSheet->setCurrentIndex(0);
      edXlsSheetChange();
    }
  });
}

void NewTaskWizard::edXlsSheetChange() {
  guardSlot(this, [&] {
    // Everything derived from a sheet is cleared first, so leaving early never keeps columns or
    // cells of the sheet chosen before.
    FMColumns.clear();
    FXLSColumns.clear();
    FSelectedSheetData = {};
    FSheetRefusal.clear();
    const int item = edXlsSheet->currentIndex();
    if (item < 0)
      return;
    // The reason is kept as well as shown, so that BtnImportClick can repeat it instead of opening
    // the mapping editor.
    FSheetRefusal = readWorkbook(
        [&] { ReadSheetCells(edXLSFile->text(), SheetIndexOfItem(item), FSelectedSheetData); });
    if (!FSheetRefusal.isEmpty())
      return;
    // The column list must be filled before the mapping, which is built from it and the rule book.
    FSelectedSheetData.TryGetColumnsHonest(FXLSColumns);
    FMColumns = FillMColumns(FXLSColumns, FNMRuleBook());
  });
}

QString NewTaskWizard::readWorkbook(const std::function<void()> &read) {
  // An empty return means success. Only KwError is turned into a message here; other exceptions
  // pass on to the caller's guardSlot.
  try {
    read();
    return QString();
  } catch (const KwError &e) {
    // The reader's own reason (a damaged file, a sheet beyond the bounds...), not the
    // mapping's complaint about a list it never saw.
    prompter().inform(e.message(), u"提示"_s, PromptIcon::Warning);
    return e.message();
  }
}

// --- import and clearing

void NewTaskWizard::BtnImportClick() {
  guardSlot(this, [&] {
    // The checks follow the order of the user's steps, so the message names the first step still
    // missing.
    if (edXLSFile->text().isEmpty()) {
      prompter().inform(u"请正确选择欲导入的Excel文件"_s);
      return;
    }
    if (edXlsSheet->currentIndex() < 0) {
      prompter().inform(u"请正确选择目标工作表"_s);
      return;
    }
    if (!FSheetRefusal.isEmpty()) {
      // The sheet could not be read: its reason again, not a mapping of nothing.
      prompter().inform(FSheetRefusal, u"提示"_s, PromptIcon::Warning);
      return;
    }
    // The mapping editor opens only when the automatic mapping does not pass. Cancelling it ends
    // the import with nothing written yet.
    if (!CheckImportFieldsMapping(FMColumns, true) &&
        !EditImportFieldsMapping(this, FStimb.get(), FMColumns))
      return;
    if (!tryImport())
      return;
    // The grid is filled while still hidden and shown by the state change afterwards.
    fillGrid();
    enterImportedState();
  });
}

bool NewTaskWizard::tryImport() {
  try {
    const QString file = edXLSFile->text();
    // A workbook may bring its own class list. When the sheet exists and its columns can be read,
    // it replaces the current list, including one the user edited; otherwise that list stays. The
    // head teacher sheet below works alike.
    if (FXLSInfo.ExistSheet(u"目标班级"_s)) {
      TVarnData bans;
      if (ReadSheetColumns(file, u"目标班级"_s, u"*名称,班额指定"_s, bans)) {
        FBansVarnData = bans;
        edBans->setText(BansListText(FBansVarnData, false));
        edBans->setCursorPosition(0);
      }
    }
    if (FXLSInfo.ExistSheet(u"班主任"_s)) {
      TVarnData bzrs;
      if (ReadSheetColumns(file, u"班主任"_s, u"*名称,预设班级"_s, bzrs)) {
        FBzrsVarnData = bzrs;
        edBzrs->setText(BzrsListText(FBzrsVarnData));
        edBzrs->setCursorPosition(0);
      }
    }
    // Set after both optional sheets, so the counts describe the lists now in force: six classes
    // and two head teachers give {6, true}.
    FStimb->ImportPlaces = {FBansVarnData.GetRecCount(), FBzrsVarnData.GetRecCount() > 0};
    ImportRowsIntoNewInst(*FNewInst, *FStimb, FMColumns, FSelectedSheetData);
    return true;
  } catch (const TStimbImportRefusal &e) {
    // Undoes the rows in the task and the working table. Class and head teacher lists already
    // taken from the workbook are not part of this and remain.
    ClearNewInstImport(*FNewInst, *FStimb);
    prompter().inform(e.message(), u"提示"_s, PromptIcon::Warning);
    return false;
  } catch (...) {
    // The import ends without a message; what it made is undone, so that another attempt
    // starts from the same place.
    ClearNewInstImport(*FNewInst, *FStimb);
    return false;
  }
}

void NewTaskWizard::fillGrid() {
  const TClientUser &profile = ClientUser();
  TStimb &stimb = *FStimb;
  FDMubjectOfField.clear();
  // Maps each skDMubject column's name to the index of its linked subject. The column setup and
  // the cell marker both look fields up here, so it must be filled before them.
  for (TStvield *column : FNewInst->Stvields->ToList())
    if (column->StvieldKind == TStvieldKind::skDMubject)
      FDMubjectOfField.insert(column->Name(),
                              FNewInst->Mubjects->IndexOf(column->LinkedObjectAsMubject()));

  const QStringList fields = stimb.FieldNames();
  // Chosen once, so every column is measured on the same rows.
  const QList<int> sample = ImportWidthSampleRows(stimb.RecordCount());
  const QFontMetrics fm(Grid->table()->font());
  QList<GridColumn> columns;
  for (int i = 0; i < fields.size(); ++i) {
    const QString field = fields.at(i);
    GridColumn c;
    c.field = field;
    c.title = field;
    c.width = fittedWidth(fm, field, sample, [&stimb, i](int row) { return stimb.Cell(row, i); });
    const bool dm = FDMubjectOfField.contains(field);
    c.readOnly = field == kSN1;
    if (field == kYin)
      c.visible = false;
    if (dm && !profile.cuv.iv_M)
      c.visible = false;
    // Stands last because it sets visibility outright, while the two tests above only switch it
    // off.
    if (field == k预涉)
      c.visible = profile.预涉可见;
    // -1 for a field that is no subject column; beforeStore uses the index just when dm is true.
    const int mubject = FDMubjectOfField.value(field, -1);
    // Every typed value goes into the imported rows; marks update the statistics first,
    // preset and scatter-group cells are cleaned.
    c.beforeStore = [this, field, dm, mubject](int sourceRow, QString &text) {
      // The update calls work on the current record, so it is moved to the edited one first.
      // sourceRow is the row in the imported table, which need not be the row on screen. text is a
      // reference, so a cleaned value is what SetFieldText stores.
      TStimb &s = *FStimb;
      s.SetRecNo(sourceRow);
      bool useText = true;
      if (dm)
        s.DoOnDMubjectDataUpdate(mubject, text);
      else if (field == k预涉)
        TStimb::DoOnFieldValueUpdate_预涉(text, useText);
      else if (field == k互斥分散 && s.HasColumn(TStvieldKind::sk互斥分散))
        TStimb::DoOnFieldValueUpdate_互斥分散(text, useText);
      s.SetFieldText(field, text);
    };
    columns.append(c);
  }

  GridModel &model = Grid->model();
  {
    // The inner block ends the bulk update before the marker is installed and a row is selected.
    GridModel::BulkUpdate bulk(model);
    model.setColumns(columns);
    for (int r = 0; r < stimb.RecordCount(); ++r) {
      // Cells are added in the order of fields, the same order in which columns was built, so
      // position i means the same in both.
      GridModel::Row cells;
      cells.reserve(size_t(fields.size()));
      for (int i = 0; i < fields.size(); ++i)
        cells.emplace_back(stimb.Cell(r, i));
      model.appendRow(std::move(cells));
    }
  }
  const int nameColumn = model.columnOfField(kXingming);
  model.setCellMarker([this, nameColumn](int row, int c) {
    TStimb &s = *FStimb;
    const GridModel &m = Grid->model();
    const QString field = m.column(c).field;
    const int mubject = FDMubjectOfField.value(field, -1);
    // Only the name column and subject columns can carry a mark; leaving here saves moving the
    // record for the others.
    if (c != nameColumn && mubject < 0)
      return GridMark::None;
    // The marker is called by the grid at moments this code does not control, so the current
    // record is put back before returning. Without that, drawing a cell could move the record
    // other code is working on.
    const int saved = s.RecNo();
    s.SetRecNo(m.sourceRow(row));
    GridMark mark = GridMark::None;
    // The name gets a warning if the setting is on and a character has no known reading. Subject
    // cells take over the result of CheckDMubject, where rkOK leaves them unmarked.
    if (c == nameColumn) {
      if (ClientUser().XingmingMarkWarningSetting.XingmingWarning &&
          !AllCharsHaveReadings(s.XingmingAsString()))
        mark = GridMark::Warning;
    } else {
      switch (s.CheckDMubject(mubject)) {
      case TStimbFieldCRET::rkWarning:
        mark = GridMark::Warning;
        break;
      case TStimbFieldCRET::rkError:
        mark = GridMark::Error;
        break;
      case TStimbFieldCRET::rkOK:
        break;
      }
    }
    s.SetRecNo(saved);
    return mark;
  });
  // An empty list has no row to select, hence -1.
  Grid->setCurrentRow(model.rowCount() > 0 ? 0 : -1);
  stimb.First();
}

void NewTaskWizard::BtnClearClick() {
  guardSlot(this, [&] {
    GridModel &model = Grid->model();
    // The marker and the columns' store functions read FStimb, so they are taken out of the grid
    // before its rows are cleared. File, sheet, mapping and both lists stay, so the import can be
    // repeated at once.
    model.setCellMarker({});
    model.setColumns({});
    FDMubjectOfField.clear();
    ClearNewInstImport(*FNewInst, *FStimb);
    enterImportState();
  });
}

// --- classes, head teachers, balance mode, name

void NewTaskWizard::edBansDblClick() {
  guardSlot(this, [&] {
    // The limits 0 and -1 allow an empty list and any number of rows. On Cancel the data is
    // unchanged, and so is the text.
    if (InputAAStrs(this, u"目标班级"_s, kBansSpec, 0, -1, FBansVarnData))
      edBans->setText(BansListText(FBansVarnData, true));
    edBans->setCursorPosition(0);
  });
}

void NewTaskWizard::edBzrsDblClick() {
  guardSlot(this, [&] {
    // A user who may not see preset classes gets the column hidden rather than removed. The editor
    // returns hidden columns too, so existing presets survive an edit.
    const QString spec = ClientUser().预涉可见 ? kBzrsSpec : kBzrsHiddenSpec;
    if (InputAAStrs(this, u"班主任设置"_s, spec, 0, -1, FBzrsVarnData))
      edBzrs->setText(BzrsListText(FBzrsVarnData));
    edBzrs->setCursorPosition(0);
  });
}

void NewTaskWizard::edPVSChange(int index) {
  guardSlot(this, [&] {
    // Only index 1 with the answer 6 switches the task to pvs拟值. Every other outcome sets the
    // combo box back to 0 and the task to pvs计数, so the display and the task agree.
    if (index == 1 && Confirm超强逐点均衡(this) == 6) {
      FNewInst->SetPVStyleZK(TPVStyle::pvs拟值);
      return;
    }
    edPVS->setCurrentIndex(0);
    FNewInst->SetPVStyleZK(TPVStyle::pvs计数);
  });
}

void NewTaskWizard::edInstNameNativeChange(const QString &text) {
  // Only word characters, as they are typed (the name becomes a file name).
  const QString kept = KeepWordChars(text);
  // The cursor moves back by the number of dropped characters: one dropped from five with the
  // cursor at 5 puts it at 4. The max covers more characters dropped than stood before the cursor.
  // setText calls this handler again with the kept text, and that inner call sets the task's name,
  // hence the return.
  if (kept != text) {
    const int cursor = edInstNameNative->cursorPosition() - int(text.size() - kept.size());
    edInstNameNative->setText(kept);
    edInstNameNative->setCursorPosition(std::max(0, cursor));
    return;
  }
  FNewInst->SetName(text);
}

void NewTaskWizard::edInstNameNativeExit() {
  // The change handler has normally filtered the text by now, so this usually leaves it alone.
  const QString kept = KeepWordChars(edInstNameNative->text());
  if (kept != edInstNameNative->text())
    edInstNameNative->setText(kept);
}

// --- creation

void NewTaskWizard::BtnOKClick() {
  // The buttons and the grid come back whatever happens.
  DisabledScope okOff(BtnOK);
  DisabledScope gridOff(Grid);
  // -1 means the wizard stays open. It differs from both dialog results, Rejected (0) and Accepted
  // (1).
  int result = -1;
  guardSlot(this, [&] {
    const QChar storage = StorageCharOf(cb存储位置->currentText());
    // A name the task cannot be stored under is refused before anything is made, and the
    // wizard keeps its work.
    if (!CheckNewTaskName(storage, edInstNameNative->text()))
      return;
    // Filled by the checks and handed to BuildNewInstFromStimb, so the build works with the groups
    // that were checked.
    TImportedGroups groups;
    const bool checked = RunNewTaskChecks(*FNewInst, *FStimb, FBansVarnData, FBzrsVarnData, groups,
                                          [this](const QStringList &lines) {
                                            ShowStringsBrowse(this, u"请检查以下信息："_s, lines);
                                          });
    // Nothing has been built yet, so the user can correct the list and press the button again.
    if (!checked)
      return;
    // From here on the task is being made: a failure discards it (the wizard closes with
    // Cancel) instead of leaving a half-made task behind a second press.
    result = QDialog::Rejected;
    BuildNewInstFromStimb(*FNewInst, *FStimb, groups, ckXingmingYin->isChecked(), storage);
    QString used;
    // used receives the name the task was registered under, which can differ from the typed one,
    // so the task is renamed to it. If registration is refused, result stays Rejected and the
    // wizard closes after the message.
    if (RegisterNewInst(*FNewInst, storage, edInstNameNative->text(), used, this)) {
      FNewInst->SetName(used);
      result = QDialog::Accepted;
    } else {
      prompter().inform(u"当前网络保护，服务被拒绝，请重新尝试!！"_s);
    }
  });
  // Placed after the guarded body, so the dialog also closes when that body ended early with
  // result already set.
  if (result != -1)
    done(result);
}

// --- entry

TInst *ShowNewTaskWizard(QWidget *owner, int initTrackCount) {
  // The task has to exist before the form, which imports straight into it. Every way out either
  // returns it as the current task or removes it and makes the previous one current again.
  TInstManager &manager = *InstManager();
  TInst *previous = CurrentInst();
  TInst *inst = manager.NewTask();
  int result = QDialog::Rejected;
  try {
    // The form lives inside the try block, so it and its working table are destroyed before the
    // task they refer to can be removed.
    NewTaskWizard form(owner, inst, initTrackCount);
    result = execModal(form);
  } catch (...) {
    // Same clean-up as after a cancel, with the task made current for its removal; the exception
    // then goes on to the caller.
    SetCurrentInst(inst);
    manager.RemoveInst(inst);
    SetCurrentInst(previous);
    throw;
  }
  if (result == QDialog::Accepted) {
    SetCurrentInst(inst);
    return inst;
  }
  // Reached for Cancel, for closing the window and for a creation that failed. The null result
  // tells the caller that no task was made.
  SetCurrentInst(inst);
  manager.RemoveInst(inst);
  SetCurrentInst(previous);
  return nullptr;
}
