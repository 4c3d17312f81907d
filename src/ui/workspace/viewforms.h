#pragma once
// The three view forms of a task workspace: all students, one class, result summary. Each
// shows a read-only grid whose model holds copies of the task's figures, rebuilt in the
// hooks; nothing in a grid points into the task.

#include "ui/grid/gridview.h"
#include "ui/workspace/facetab.h"
#include "ui/workspace/viewlayout.h"

#include <QUrl>

#include <functional>

class QLabel;
class QMenu;
class QAction;
class QPushButton;
class QGroupBox;
class QWidget;

// What the three forms share: the grid (its model holds the copies of the task's figures),
// the column look-up, the footers and the selection.
class TViewForm : public Tfacetabfm {
  Q_OBJECT
public:
  TViewForm(TInst *Inst, Tfacetab *facetab, TInstudioForm *InstudioForm, bool ignoreCase);
  GridView *gd() const { return Fgd; }
  GridModel &model() const { return Fgd->model(); }

  // The column titled Caption (this form's comparison), or -1 after the plain message
  // "FindColumn(" + Caption + "):失败".
  int FindColumn(const QString &Caption);
  // Sets footer FooterIndex of the column titled FullCaption; nothing when there is none.
  void ResetFooterOfColumn(const QString &FullCaption, int FooterIndex, const QString &FooterText);
  // The students of the selected rows (top to bottom), else the current row's student.
  QList<TStudent *> SelectedStudents() const;

protected:
  // Replaces the columns (and so the rows).
  void setColumns(const QList<GridColumn> &columns);
  // Widens each column, where its width is too small, to its title, the rows' texts and the
  // extra texts given for its field (texts it will show later), up to a limit.
  void fitColumnWidths(QList<GridColumn> &columns, const TViewDataSet &rows,
                       const QHash<QString, QStringList> &extraTexts) const;
  // Replaces the rows by one per record, in one update.
  void setRows(const TViewDataSet &rows);
  // Sets the row's cells from a record (a field the record lacks becomes empty).
  void setRowValues(int row, const TViewRecord &record);
  // A record of the row's cells (empty cells left out).
  TViewRecord rowValues(int row) const;
  // The first row whose field holds value, -1 when none.
  int rowOf(const QString &field, const GridValue &value) const;
  void setCell(int row, const QString &field, const GridValue &value);
  void selectFirstRow();
  GridView *Fgd;

private:
  bool FIgnoreCase;
};

// What the two student views share: the right-click menu with "调班", shown only while the
// task has a student division result, which starts a move of the selected students.
class TStudentViewForm : public TViewForm {
  Q_OBJECT
public:
  TStudentViewForm(TInst *Inst, Tfacetab *facetab, TInstudioForm *InstudioForm,
                   bool checkSameClass);
  QMenu *pm() const { return Fpm; }
  QAction *mi调班() const { return Fmi调班; }
  // Handlers of pm.
  void pmPopup();
  void mi调班Click();

private:
  QMenu *Fpm;
  QAction *Fmi调班;
  bool FCheckSameClass;
};

// No Q_OBJECT: moc cannot read the class name; the handlers are connected directly.
class Tfacetabfm全体总表 : public TStudentViewForm {
public:
  Tfacetabfm全体总表(TInst *Inst, Tfacetab *facetab, TInstudioForm *InstudioForm);

  void DoBefore_ud生抽() override;
  void DoAfter_Do生抽() override;
  void DoAfter已决学生调班(TBan *BanA, TBan *BanB, const QList<TStudent *> &stusA,
                           const QList<TStudent *> &stusB) override;

  void RefreshMMFieldsAndColumnsAndDataset();
  QMenu *pm录取班级() const { return Fpm录取班级; }

  // Handlers.
  // A click on a cell (row, column): the class cell, with the left button, while the task
  // has a student division result, opens pm录取班级 at the cell's lower left corner.
  void gdCellMouseClick(int row, int column, Qt::MouseButton button);
  // Rebuilds pm录取班级: one "调整到" + class item per class every selected student may go
  // to, but the current row's class.
  void pm录取班级Popup();
  // A class of pm录取班级 was chosen.
  void onMoveTargetChosen(QAction *action);

private:
  QMenu *Fpm录取班级;
};

// No Q_OBJECT: moc cannot read the class name; the handlers are connected directly.
class Tfacetabfm单班分表 : public TStudentViewForm {
public:
  Tfacetabfm单班分表(TInst *Inst, Tfacetab *facetab, TInstudioForm *InstudioForm, TBan *Ban);

  void DoBefore_ud生抽() override;
  void DoAfter_Do生抽() override;
  void DoBefore_Ud师抽() override;
  void DoAfter_do师抽() override;
  void DoAfter已决学生调班(TBan *BanA, TBan *BanB, const QList<TStudent *> &stusA,
                           const QList<TStudent *> &stusB) override;

  void RefreshMMFieldsAndColumnsAndDataset();
  TBan *Ban() const { return FBan; }
  QWidget *pl班主任() const { return Fpl班主任; }
  QLabel *lbSettledBzr() const { return FlbSettledBzr; }

private:
  void fillRows();
  void setBzrText(const QString &text);
  TBan *FBan;
  QWidget *Fpl班主任;
  QLabel *FlbSettledBzr;
};

class TfacetabfmRet : public TViewForm {
  Q_OBJECT
public:
  // The customer-service contact of the logged-in account (the login installs it); the
  // contact button is hidden while it gives nothing.
  static std::function<QString()> ContactSource;
  // Opens an address (QDesktopServices::openUrl; tests install their own).
  static std::function<void(const QUrl &)> OpenUrl;

  TfacetabfmRet(TInst *Inst, Tfacetab *facetab, TInstudioForm *InstudioForm);

  void DoBefore_ud生抽() override;
  void DoAfter_Do生抽() override;
  void DoBefore_Ud师抽() override;
  void DoAfter_do师抽() override;
  void DoAfter已决学生调班(TBan *BanA, TBan *BanB, const QList<TStudent *> &stusA,
                           const QList<TStudent *> &stusB) override;
  void DoAfterMexprEnable计数FacadeItem(TMubject *Mubject, PMexpInfo MexpInfo) override;
  void DoBeforeMexprDisable计数FacadeItem(TMubject *Mubject, PMexpInfo MexpInfo) override;

  QGroupBox *gb结果异常警示() const { return Fgb结果异常警示; }
  QPushButton *btn呼叫在线客服QQ() const { return Fbtn呼叫在线客服QQ; }
  // The parameter fields per subject, in the order of the subject's block.
  const QList<QStringList> &MexparaFields() const { return FMexparaFields; }
  // The fields of the result table (those without a column included).
  const QList<TViewField> &Fields() const { return FFields; }

  // Handlers.
  void btn呼叫在线客服QQClick();
  void btnClose异常结果警示Click();

private:
  void MemFieldsColumnsFootersInit();
  void MemFieldsColumnsFootersAdd_Mexpara计数(TMubject *Mubject, TMexpara *Mexpara, int ci,
                                              int pos);
  void MemFieldsColumnsFootersRemove_Mexpara计数(TMubject *Mubject, int ci, int pos);
  void appendRows();
  void fillClassValues(int row);
  TBan *banOfRow(int row) const;
  void updateFootersAndWarning();
  void updateSubjectFooters();
  void setupContactButton();

  bool FMarksShown;
  bool FPresetsVisible;
  QList<TViewField> FFields;
  QList<QStringList> FMexparaFields;

  QGroupBox *Fgb结果异常警示;
  QPushButton *Fbtn呼叫在线客服QQ;
  QString FContact;
};

// The contact button's caption: "立即呼叫在线客服帮我查看" for a web address (begins with
// "http", A-Z folded), "立即呼叫在线客服QQ" + contact + "帮我查看" for a messenger number.
QString ContactButtonCaption(const QString &contact);
// What a click opens: the web address when it is an http or https URL with a host, the
// messenger's chat link for an all-digit number, nothing (an empty URL) otherwise.
QUrl ContactTarget(const QString &contact);

// The view form of a tab's kind.
Tfacetabfm *CreateViewForm(TInst *Inst, Tfacetab *facetab, TInstudioForm *InstudioForm,
                           TfacetabKind kind, TBan *Ban);
