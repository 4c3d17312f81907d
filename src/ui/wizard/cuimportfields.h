#pragma once
// The mapping table of an import (one row per sheet header: the header, the column kind
// title, the task column's name), its checks, the edit rules of its kind and name cells,
// and the dialog in which the operator corrects it before the rows are imported. The
// dialog edits the wizard's table in place: what was changed before "取消" stays.

#include <QAbstractTableModel>
#include <QDialog>
#include <QList>
#include <QString>

class QLabel;
class QPushButton;
class QTableView;
class TStimb;

struct TMColumnsRow {
  QString XLSColumnName;       // the sheet header
  QString StvieldKindAsString; // a column kind title, or empty when not decided
  QString StvieldName;         // the name the task column will have
};
using TMColumns = QList<TMColumnsRow>;

// "姓名", "录取班级", "预设班级", "同班捆绑", "互斥分散": a column of such a kind is named by
// its kind title.
bool IsSingleKindTitle(const QString &title);
// Some column kind's title, A-Z folded.
bool IsKindTitle(const QString &text);

// The six ordered tests of the mapping table; the first failing one shows its message
// (caption "提示") when showMessages and gives false. A "总分" row of the automatic-score
// kind raises "CheckStimbMap_总分字段命名".
bool CheckImportFieldsMapping(const TMColumns &columns, bool showMessages);

// The kind cell of a row changed to newKind: stored, and the name follows the rules of the
// single kinds.
void ApplyKindEdit(TMColumnsRow &row, const QString &newKind);
// The name cell of a row is to become newName: true when it may (the caller stores it);
// false with the refusal shown ("当前字段名禁止编辑！", "字段名称非法！").
bool AcceptNameEdit(const TMColumnsRow &row, const QString &newName);

// The mapping table as the dialog's grid shows and edits it, in place.
class TMColumnsModel : public QAbstractTableModel {
  Q_OBJECT
public:
  TMColumnsModel(TMColumns &columns, QObject *parent);
  int rowCount(const QModelIndex &parent = {}) const override;
  int columnCount(const QModelIndex &parent = {}) const override;
  QVariant data(const QModelIndex &index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex &index) const override;
  // Kind cells go through ApplyKindEdit (GridColumns1UpdateData), name cells through
  // AcceptNameEdit (GridColumns2UpdateData); the header cell is read-only.
  bool setData(const QModelIndex &index, const QVariant &value, int role) override;

private:
  TMColumns &FColumns;
};

class TCuFormImportFields : public QDialog {
  Q_OBJECT
public:
  TCuFormImportFields(QWidget *owner, TStimb *stimb, TMColumns &columns);

  // The kinds offered in the kind cell's pick list, the empty text last.
  static QStringList KindPickList();

  QLabel *lbTop = nullptr;
  QTableView *Grid = nullptr;
  QPushButton *BtnOk = nullptr;
  QPushButton *BtnCancel = nullptr;

public slots:
  void BtnOkClick();
  // The kind cell of a row chosen in the grid (as the pick list does).
  void setKind(int row, const QString &kind);
  // A name typed into the name cell of a row.
  void setName(int row, const QString &name);

private:
  TMColumns &FMColumns;
  TStimb *FStimb;
  TMColumnsModel *FModel;
};

// Shows the dialog over the mapping table; true when it closed with OK (the checks passed).
bool EditImportFieldsMapping(QWidget *owner, TStimb *stimb, TMColumns &columns);
