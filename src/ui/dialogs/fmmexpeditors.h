#pragma once
// The two editors of a segment item, opened from the segment list: the predefined item's
// single boundary (TfmMexpPreDefined) and the user-defined range (TfmMexpUserDefined). Both
// edit a copy of the item's description and hand it back; only the open routines change
// the segment list of the list's subject (MEXPsMubject, fmmexps.h), after OK.

#include "foundation/smallrecords.h"
#include "model/mexpinfo.h"

#include <QDialog>

#include <functional>

class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

// A number box of the editors. In mark style it shows the limit as a decimal number (empty
// for -1); the text it is left with is taken when it reads as a finite number of 0 or more,
// otherwise the limit becomes -1 and the box is emptied. In rank style it shows the rank
// text, the plain number (empty for -1) while it is being typed in, and takes a whole number
// above 0, otherwise -1. The box takes its text when it is left and when its dialog commits
// (OK, closing).
class SegmentNumberBox : public QObject {
  Q_OBJECT
public:
  struct Binding {
    std::function<double()> get;
    std::function<void(double)> set;
    std::function<bool()> rankStyle;
    std::function<QString()> rankText;
    std::function<void()> changed; // after a value was taken
  };
  SegmentNumberBox(QLineEdit *edit, Binding binding);

  QLineEdit *edit() const { return m_edit; }
  // Shows the limit by the style (the rank text, or the number).
  void showValue();

public slots:
  // The box is entered: in rank style the plain number for typing.
  void enter();
  // The box is left: the text is read and taken (or the limit cleared). A rank box that
  // still shows its rank text holds nothing typed and keeps its limit.
  void leave();

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  QLineEdit *m_edit;
  Binding m_b;
  bool m_typing = false;
};

// What the two editors share: the state, the basis and balance-mode menus, the direction
// button, the browse note and the two buttons.
class SegmentEditorBase : public QDialog {
  Q_OBJECT
public:
  TFormState FFormState;
  TMexpInfo FMexpInfo; // the edited copy
  int FItemIndex;      // the item's position in the facade list, -1 for a new item
  const TMexpInfo &MexpInfo() const { return FMexpInfo; }

  QLabel *lb界定依据 = nullptr;
  QToolButton *btn界定依据 = nullptr;
  QAction *mi分值 = nullptr;
  QAction *mi名次 = nullptr;
  QToolButton *btn顺倒 = nullptr;
  QLabel *lb均衡模式 = nullptr;
  QToolButton *btn均衡模式 = nullptr;
  QAction *mi常规 = nullptr;
  QAction *mi精细 = nullptr;
  QLabel *lbNote = nullptr;
  QPushButton *BtnOk = nullptr;
  QPushButton *BtnCancel = nullptr;

public slots:
  void miPVStyleCountClick(); // mi常规Click
  void miPVStyleValueClick(); // mi精细Click
  virtual void BtnOkClick() = 0;
  void BtnCancelClick();

protected:
  SegmentEditorBase(QWidget *owner, TFormState fs, const TMexpInfo &info, int itemIndex);
  // The controls' texts and visibility from the copy.
  void showBasis();
  void showDirection();
  void showPVStyle();
  void showBrowseNote(const QString &note);
  // What was typed but not yet taken (number boxes, title).
  virtual void commitEdits() {}
  void reject() override;
};

// The predefined item's editor: the one boundary its definition's mode ("↑" or "↓") asks
// for, by mark or by rank.
class PreDefinedSegmentEditor : public SegmentEditorBase {
  Q_OBJECT
public:
  PreDefinedSegmentEditor(QWidget *owner, TFormState fs, const TMexpInfo &info, int itemIndex);

  QLineEdit *edLimit = nullptr;
  SegmentNumberBox *LimitBox = nullptr;

  void LoadView();

public slots:
  void miMarksClick() { switchBasis(TPBStyle::pbs分值); } // mi分值Click
  void miRanksClick() { switchBasis(TPBStyle::pbs名次); } // mi名次Click
  void btnDirectionClick();                               // btn顺倒Click
  void BtnOkClick() override;

protected:
  void commitEdits() override;

private:
  void switchBasis(TPBStyle basis);
};

// The user-defined range editor: both bounds (each optional, included or not), the basis,
// the direction of ranks, the balance mode and the title.
class UserDefinedSegmentEditor : public SegmentEditorBase {
  Q_OBJECT
public:
  UserDefinedSegmentEditor(QWidget *owner, TFormState fs, const TMexpInfo &info, int itemIndex);

  QGroupBox *gbL = nullptr;
  QToolButton *btnLIncluded = nullptr;
  QLineEdit *edL = nullptr;
  SegmentNumberBox *LBox = nullptr;
  QGroupBox *gbR = nullptr;
  QToolButton *btnRIncluded = nullptr;
  QLineEdit *edR = nullptr;
  SegmentNumberBox *RBox = nullptr;
  QLineEdit *edTitle = nullptr;
  QCheckBox *ckTitleNative = nullptr;

  void LoadView();

public slots:
  void gbLCheckBoxChanged();
  void gbRCheckBoxChanged();
  void miLIncludedClick() { setIncluded(true, true); }
  void miLExcludedClick() { setIncluded(true, false); }
  void miRIncludedClick() { setIncluded(false, true); }
  void miRExcludedClick() { setIncluded(false, false); }
  void miMarksClick(); // the basis menu: "分值"
  void miRanksClick(); // the basis menu: "名次"
  void btnDirectionClick();
  void ckTitleNativeClick();
  void edTitleExit();
  void BtnOkClick() override;

protected:
  void commitEdits() override;

private:
  void showSide(bool left);
  void setIncluded(bool left, bool included);
  void setBasis(TPBStyle basis);
  // While "自动命名" is ticked: the native title of a complete range, else nothing.
  void refreshNativeTitle();
};

using TfmMexpPreDefined = PreDefinedSegmentEditor;
using TfmMexpUserDefined = UserDefinedSegmentEditor;

// A manual title: empty, or made only of "()-.<=>[]", digits, A-Z, a-z, "≤", "≥" and the
// characters U+4E00 to U+9FA5.
bool IsAcceptableMexpTitle(const QString &title);

// The open routines, on the segment list of the list's subject (MEXPsMubject). Each runs
// its editor modally with owner as parent.
// A new user-defined item, appended to the list disabled on OK; none otherwise.
PMexpInfo NewMexpUserDefined(QWidget *Owner);
// Edits a disabled item; on OK the item takes the edited description and true is given.
bool EditMexpUserDefined(QWidget *Owner, PMexpInfo item);
bool EditMexpPreDefined(QWidget *Owner, PMexpInfo item);
// Shows an enabled item read-only.
void BrowseMexpUserDefined(QWidget *Owner, PMexpInfo item);
void BrowseMexpPreDefined(QWidget *Owner, PMexpInfo item);
