#pragma once
// The new-task wizard: the operator picks the student list workbook (①) and its sheet (②),
// confirms the column kinds, imports the rows (③), reviews and corrects them in the grid,
// states the classes, head teachers, balance mode, name and storage place, and creates the
// task (⑤): checked, loaded from the rows, registered with the service and stored locally,
// on the service or not at all.

#include "foundation/smallrecords.h"
#include "model/workbookreader.h"
#include "ui/wizard/cuimportfields.h"
#include "ui/wizard/newtaskcreation.h"

#include <QDialog>
#include <QHash>
#include <QStringList>

#include <functional>
#include <memory>

class GridView;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;
class TInst;
class TStimb;

// The widths of the imported rows' columns: the texts of at most kImportWidthSampleRows rows
// are measured (the first half of them from the top of the list, the rest spread evenly over
// it), each only up to kImportMeasuredChars characters, and no column is wider than
// kImportMaxColumnWidth design pixels: a long list is sized as fast as a short one.
constexpr int kImportWidthSampleRows = 200;
constexpr int kImportMeasuredChars = 64;
constexpr int kImportMaxColumnWidth = 220;
// The rows measured of a list of rowCount rows, ascending.
QList<int> ImportWidthSampleRows(int rowCount);

// TfmNewTask (an ASCII class name: moc cuts names at their first Chinese character).
class NewTaskWizard : public QDialog {
  Q_OBJECT
public:
  // The wizard for a new, empty task (owned by the task manager) with initTrackCount
  // classes named "1", "2", ... to start with.
  NewTaskWizard(QWidget *owner, TInst *newInst, int initTrackCount);
  ~NewTaskWizard() override;

  TInst *NewInst() const { return FNewInst; }
  TStimb &Stimb() const { return *FStimb; }
  QString SelectedXLSFileName() const;
  int SelectedXLSWorkSheetIndex() const;
  QString TaskDescrip() const;
  const TMColumns &MColumns() const { return FMColumns; }
  TMColumns &MColumns() { return FMColumns; }
  const TVarnData &BansVarnData() const { return FBansVarnData; }
  const TVarnData &BzrsVarnData() const { return FBzrsVarnData; }
  bool AutoInstNameNative() const { return FAutoInstNameNative; }
  // The imported state (the rows are in the grid).
  bool Imported() const { return FImported; }
  // The workbook position of each sheet item of the combo.
  int SheetIndexOfItem(int item) const;

  // Source bar
  QLineEdit *edXLSFile = nullptr;
  QPushButton *btnXLSFile = nullptr;
  QComboBox *edXlsSheet = nullptr;
  QPushButton *BtnImport = nullptr;
  QPushButton *BtnClear = nullptr;
  // Centre
  QLabel *Image1 = nullptr;
  GridView *Grid = nullptr;
  // Options bar
  QLineEdit *edBans = nullptr;
  QPushButton *btnBans = nullptr;
  QLabel *lbBzrs = nullptr;
  QLineEdit *edBzrs = nullptr;
  QPushButton *btnBzrs = nullptr;
  QComboBox *edPVS = nullptr;
  QCheckBox *ckXingmingYin = nullptr;
  // Foot bar
  QLineEdit *edInstNameNative = nullptr;
  QLabel *lb存储位置 = nullptr;
  QComboBox *cb存储位置 = nullptr;
  QPushButton *BtnOK = nullptr;
  QPushButton *BtnCancel = nullptr;

public slots:
  // The file button (and a double click on the file edit): the file dialog, then the file.
  void edXLSFileButtonClick();
  // A chosen file, as the dialog would give it.
  void chooseXLSFile(const QString &fileName);
  // The sheet combo's item changed.
  void edXlsSheetChange();
  void BtnImportClick();
  void BtnClearClick();
  void edBansDblClick();
  void edBzrsDblClick();
  void edPVSChange(int index);
  void BtnOKClick();
  void edInstNameNativeChange(const QString &text);
  void edInstNameNativeExit();

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void FormCreate();
  void buildWindow();
  void enterImportState();
  void enterImportedState();
  void fillGrid();
  bool tryImport();
  void showGuide();
  // Runs a read of the workbook; a refusal of the reader is shown, and its reason given
  // (empty when the read went through).
  QString readWorkbook(const std::function<void()> &read);

  TInst *FNewInst;
  std::unique_ptr<TStimb> FStimb;
  TXlsInfo FXLSInfo;
  TSheetData FSelectedSheetData;
  // The reader's reason when the chosen sheet could not be loaded.
  QString FSheetRefusal;
  QStringList FXLSColumns;
  TMColumns FMColumns;
  bool FAutoInstNameNative = true;
  bool FImported = false;
  TVarnData FBansVarnData;
  TVarnData FBzrsVarnData;
  // The task's subject index of each directly marked column of the grid (by field).
  QHash<QString, int> FDMubjectOfField;
};

using TfmNewTask = NewTaskWizard;

// The new-task command: a new task, the wizard over it, shown modally. Gives the created
// task (owned by the task manager, current) on OK; on cancel the task is removed and freed,
// the task that was current before is current again, and the answer is null.
TInst *ShowNewTaskWizard(QWidget *owner, int initTrackCount);
