#pragma once
// The manual class-move dialog ("调班", Tfm调班): after a division the operator moves chosen
// students from one class (the source, "调出班级") to another (the target, "目标班级") and may
// send students of the target back in exchange (the swap-back students, "回调学生"). The
// dialog proposes ranked swap-back sets (the manual-move suggestions, 100 to a page), checks
// the choice, makes the exchange and tells the active workspace (hook 5).
//
// Free mode (the main window's "调班", Open调班Dialog): nothing preselected; after each move
// the dialog resets for the next one and stays open until "关闭". One-move mode (the move
// commands of the student views, Open调班DialogFor of ui/workspace/movechecks.h, which
// this unit's Exec调班DialogFor answers): the students to move and their class are fixed,
// sometimes the target too; the move closes the dialog, "取消" leaves without one.
//
// Every student to move must be allowed in the target and every swap-back student in the
// source (their candidate classes): a preselected target that does not fit is refused when
// the dialog opens, and "执行" checks both again.

#include <QDialog>
#include <QList>

#include <memory>

class QComboBox;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;
class TBan;
class TStudent;
class T调班RoxList;

// A read-only text box with a side button and a clear button; a double-click on the text
// counts as the side button.
class TStuArrayEdit : public QWidget {
  Q_OBJECT
public:
  TStuArrayEdit(QWidget *parent, const QString &hint, const QString &buttonHint,
                const QString &clearHint);
  void setText(const QString &text);
  QString text() const;
  QLineEdit *edit() const { return FEdit; }
  QToolButton *button() const { return FButton; }
  QToolButton *clearButton() const { return FClear; }

signals:
  void dblClicked();
  void clearClicked();

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  QLineEdit *FEdit;
  QToolButton *FButton;
  QToolButton *FClear;
};

class ClassMoveDialog : public QDialog {
  Q_OBJECT
public:
  // Suggestions listed per page.
  static constexpr int kPageSize = 100;

  // Source Ban1, target Ban2 (either may be none) and the students to move (none: free
  // mode). Computes the suggestions at once when all three are given, the target differs
  // from the source and the number of candidate exchanges is within the limit.
  ClassMoveDialog(QWidget *Owner, TBan *Ban1, TBan *Ban2, const QList<TStudent *> &stuArray1);
  ~ClassMoveDialog() override;

  bool DoOnce() const { return FDoOnce; }
  TBan *Ban1() const { return FBan1; }
  TBan *Ban2() const { return FBan2; }
  const QList<TStudent *> &StuArray1() const { return FStuArray1; }
  const QList<TStudent *> &StuArray2() const { return FStuArray2; }
  int PageCurrent() const { return FPageCurrent; }
  int PageCount() const { return FPageCount; }
  // The suggestions while they exist, else none.
  const T调班RoxList *RoxList() const { return FRoxList.get(); }

  QComboBox *edBan1;
  TStuArrayEdit *edStuArray1;
  QComboBox *edBan2;
  QGroupBox *gbRox;
  QPushButton *btnRoxList;
  QListWidget *lv;
  QWidget *pnlNav;
  QPushButton *btnFirst;
  QPushButton *btnPrior;
  QPushButton *btnNext;
  QPushButton *btnLast;
  TStuArrayEdit *edStuArray2;
  QPushButton *BtnDo;
  QPushButton *btnClose;

public slots:
  // The class chosen in edBan1 / edBan2 (its current index).
  void edBan1Select();
  void edBan2Select();
  // The pickers of the students to move and of the swap-back students, and their clears.
  void edStuArray1DblClick();
  void edStuArray1ButtonClick();
  void edStuArray2DblClick();
  void edStuArray2ButtonClick();
  void btnRoxListClick();
  // The entry at lv's current row.
  void lvClick();
  void btnFirstClick();
  void btnPriorClick();
  void btnNextClick();
  void btnlastClick();
  void BtnDoClick();

protected:
  // The wheel never changes a class (FormMouseWheel).
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void ComputeRoxList();
  void ResetRoxList();
  void ShowPage(int p);
  void ShowStuArray1();
  void ShowStuArray2();
  void ShowBan(QComboBox *box, TBan *ban);
  TBan *SelectedBan(const QComboBox *box) const;
  // The class chosen in box, or none: nothing for none or the current class; refused (and
  // the current class shown again) when it is the other box's class or one of mustFit may
  // not go to it (misfit).
  TBan *ChosenBan(QComboBox *box, TBan *current, TBan *other, const QList<TStudent *> &mustFit,
                  const QString &misfit);

  bool FDoOnce;
  TBan *FBan1;
  TBan *FBan2;
  QList<TStudent *> FStuArray1;
  QList<TStudent *> FStuArray2;
  int FPageCurrent = -1;
  int FPageCount = 0;
  std::unique_ptr<T调班RoxList> FRoxList;
};
using Tfm调班 = ClassMoveDialog;

// The caption of a suggestion: "===不作回调===" without swap-back students, the student's
// SN1Xingming for one, else "【" + their SN1Xingming texts joined by "," + "】".
QString RoxCaption(const QList<TStudent *> &Side1);

// The main window's "调班": the dialog in free mode on the current task, modally. Nothing
// without a current task.
void Open调班Dialog(QWidget *Owner);
// The dialog in one-move mode, modally: true after a move, with its swap-back students.
// Open调班DialogFor (movechecks.h) holds it.
bool Exec调班DialogFor(QWidget *Owner, TBan *SourceBan, TBan *TargetBan,
                       QList<TStudent *> &SwapBackStudents, const QList<TStudent *> &Students);
