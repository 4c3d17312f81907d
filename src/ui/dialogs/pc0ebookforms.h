#pragma once
// The optimisation-adjustment dialog ("优化调节"): five of the current task's evaluation
// weights, each halved, doubled, reset to the standard strength or typed in. Every change
// goes into the task at once; there is no undo. Nothing can be changed once the task's
// student division is locked.

#include "model/mextremekind.h"
#include "model/pc0ebook.h"

#include <QDialog>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

// One row: binds a weight kind to its edit box and its three buttons.
class TSettingItem : public QObject {
  Q_OBJECT
public:
  TSettingItem(TPC0EKind kind, QLineEdit *edit, QPushButton *lower, QPushButton *raise,
               QPushButton *reset, QObject *parent);

  TPC0EKind pc0ek;
  QLineEdit *Edit;
  QPushButton *提升按钮;
  QPushButton *降低按钮;
  QPushButton *重置按钮;

  // The weight of the kind in the current task (a predefined segment weight reads 0 and
  // is never written here).
  double GetEhance() const;
  void SetEhance(double value);

  // "标准强度" for exactly 1, else "标准强度×" and the weight.
  void RefreshEditText非编辑态();
  void DoOn降低按钮Click();
  void DoOn提升按钮Click();
  void DoOn重置按钮Click();
  // The box is being typed in.
  bool Editing() const { return FEditing; }

public slots:
  // The box is entered: the bare weight, ready to be typed over.
  void DoOnEditEnter();
  // The box is left: a finite number of 0 or more becomes the weight; anything else leaves
  // the weight as it was. The box shows the weight again.
  void DoOnEditExit();
  void lowerClick() { DoOn降低按钮Click(); }
  void raiseClick() { DoOn提升按钮Click(); }
  void resetClick() { DoOn重置按钮Click(); }

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  bool FEditing = false;
};

class WeightsDialog : public QDialog {
  Q_OBJECT
public:
  explicit WeightsDialog(QWidget *owner);

  QLabel *lbHint = nullptr;
  QGroupBox *gb = nullptr;
  QPushButton *btnClose = nullptr;
  // The rows, bound in this order: class averages, high side, low side, attribute values,
  // scatter groups.
  TSettingItem *Maverage = nullptr;
  TMekArray<TSettingItem *> MextremeHLSides{};
  TSettingItem *Divisitem = nullptr;
  TSettingItem *San = nullptr;

  QList<TSettingItem *> Items() const;

  // Closing takes a weight still being typed.
  void done(int r) override;
};

using TFMPC0EBook = WeightsDialog;

// Shows the weights of the current task modally.
void OpenPC0EBookDialog(QWidget *Owner);
