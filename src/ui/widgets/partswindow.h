#pragma once
// What the progress window and the progress strip share: a parentless stay-on-top window
// centred on its owner (so that disabling the owner for the work does not grey it) that
// the operator cannot close, with a parts bar whose total, completed parts and percent are
// the window's properties, and a step that lets the window system breathe.

#include <QPointer>
#include <QWidget>

class TPartsBar;

class TPartsWindow : public QWidget {
  Q_OBJECT
public:
  TPartsBar *ProgressBar1;

  int ProTotalParts() const;
  void SetProTotalParts(int v);
  int ProPartsComplete() const;
  void SetProPartsComplete(int v);
  int ProPercent() const;
  void SetProPercent(int v);
  // Sets the total parts, then the completed parts.
  void ProTotalPartsReset(int ProTotalParts, int ProPartsComplete);

  QWidget *owner() const { return m_owner; }
  // Centres on the owner and shows, on top, without being modal.
  void showOverOwner();

protected:
  TPartsWindow(QWidget *owner, Qt::WindowFlags flags);
  // Adds Num to the completed parts, then processes the pending events (no user input).
  void stepParts(int Num);
  void closeEvent(QCloseEvent *event) override;

private:
  QPointer<QWidget> m_owner;
};
