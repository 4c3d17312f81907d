#pragma once
// The row-grid editor: a small modal editor for a table of text rows whose columns are
// described by a column layout text ("名称[汉英阿,禁重,禁空],班额指定[1toN]"): per column a
// title and optional rules (hidden, no duplicates, not empty, comma list with minus signs,
// word characters, positive whole number). The new-task wizard edits its target classes
// and its head teachers with it.

#include "foundation/smallrecords.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

class QTableWidget;
class QPushButton;
class QMenu;

// The content rule of a column: none; word characters; a whole number of at least 1.
enum class TFieldRestrictedType { frtNone, frt汉英阿, frt1ToN };

struct TFieldInfo {
  QString Title;
  TFieldRestrictedType frt = TFieldRestrictedType::frtNone;
  bool 隐藏 = false;
  bool 禁重 = false;
  bool 禁空 = false;
  bool 逗减 = false;

  // The column descriptions of a layout text: items separated by "," outside "[" "]",
  // each a title alone or a title followed by "[" flags "]" and nothing more. Raises
  // "TFieldInfo.SSTo" for text after the "]" and "Error Message" for invalid flags (one
  // named twice, an unknown or empty one, "汉英阿" together with "1ToN").
  static QList<TFieldInfo> SSTo(const QString &spec);
};

// A count written in a cell: decimal digits only (no sign, no blank), within int.
bool TryReadCount(const QString &text, int &count);

// The OK test of the editor on rows of texts (one text per column): every cell trimmed,
// the rows after the last one with text in a visible column dropped, then the column rules
// and the row-count limits (-1: none) applied. True when all pass; rows then holds the
// result (trimmed, cut). On false rows holds the trimmed rows, not cut.
bool CheckAAStrsRows(const QList<TFieldInfo> &fields, QList<QStringList> &rows, int recCountMin,
                     int recCountMax);

class TfmAAStrsInput : public QDialog {
  Q_OBJECT
public:
  TfmAAStrsInput(QWidget *owner, const QString &caption, const QList<TFieldInfo> &fieldInfos,
                 int recCountMin, int recCountMax, const TVarnData &data);

  // The rows the grid holds now, one text per column (hidden ones included).
  QList<QStringList> GridRows() const;
  // The edited rows, set when OK passed.
  const TVarnData &Result() const { return FResult; }

  QTableWidget *advsgd = nullptr;
  QPushButton *btnAdd = nullptr;
  QPushButton *btnEdit = nullptr;
  QPushButton *btnDel = nullptr;
  QPushButton *btnClear = nullptr;
  QPushButton *btnUp = nullptr;
  QPushButton *btnDown = nullptr;
  QPushButton *btnOK = nullptr;
  QPushButton *btnCancel = nullptr;
  QMenu *popup = nullptr;

public slots:
  void btnAddClick();
  void btnEditClick();
  void btnDelClick();
  void btnClearClick();
  void btnUpClick();
  void btnDownClick();
  void c1Click();
  void btnOKClick();

private:
  void setRowCount(int n);
  void ensureItems(int row);
  void swapRows(int a, int b);
  int currentRow() const;
  int currentColumn() const;

  QList<TFieldInfo> FFieldInfos;
  int FFieldCount = 0;
  int FRecCountMin = -1;
  int FRecCountMax = -1;
  TVarnData FResult;
};

// Parses spec, shows the editor over data's rows and, on OK, replaces data by the edited
// rows (true). Raises "TfmAAStrsInput.Create至少需要一个可见且禁空的列" when no column is both
// visible and not-empty, and the parser's errors.
bool InputAAStrs(QWidget *owner, const QString &caption, const QString &spec, int recCountMin,
                 int recCountMax, TVarnData &data);
