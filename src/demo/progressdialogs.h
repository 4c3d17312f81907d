#pragma once
// The three progress windows of the walkthrough (import, division, export): a message, a
// bar of 50 parts and a timer that fills it. Showing a window starts its timer; each tick
// adds one part; a full bar ends a pass, and after its last pass the window stops its timer
// and closes itself. The division window runs three passes, the other two one.
//
// The windows have no close button, and Esc and the window's close do nothing: only a full
// bar closes them.

#include <QDialog>

class QLabel;
class QProgressBar;
class QTimer;

class DemoProgressDialog : public QDialog {
  Q_OBJECT
public:
  static constexpr int kTotalParts = 50;

  int CompletedParts() const;
  int TotalParts() const { return kTotalParts; }
  // Passes done so far (`FCompletedTripCount`) and passes to run.
  int CompletedTrips() const { return FCompletedTripCount; }
  int Trips() const { return m_trips; }

  QLabel *Label1 = nullptr;
  QProgressBar *RzProgressBar1 = nullptr;
  QTimer *Timer1 = nullptr;

public slots:
  // One tick of Timer1.
  void Timer1Timer();
  // Esc: nothing.
  void reject() override;

protected:
  DemoProgressDialog(QWidget *owner, const QString &caption, const QString &message,
                     int designIntervalMs, int trips);
  void showEvent(QShowEvent *event) override;
  void closeEvent(QCloseEvent *event) override;

private:
  int FCompletedTripCount = 0;
  int m_trips;
};

// "导入": 10 ms, one pass.
class ImportProgressDialog : public DemoProgressDialog {
  Q_OBJECT
public:
  explicit ImportProgressDialog(QWidget *owner);
};

// "正在分班": 2 ms, three passes.
class DivisionProgressDialog : public DemoProgressDialog {
  Q_OBJECT
public:
  explicit DivisionProgressDialog(QWidget *owner);
};

// "导出": 10 ms, one pass.
class ExportProgressDialog : public DemoProgressDialog {
  Q_OBJECT
public:
  explicit ExportProgressDialog(QWidget *owner);
};

using TFM导入名单进度窗 = ImportProgressDialog;
using TFM分班进度窗 = DivisionProgressDialog;
using TFM导出结果进度窗 = ExportProgressDialog;

// Each unit's routine: makes the window, shows it modally until it closes itself, frees it.
namespace 导入名单进度窗 {
void Dialog(QWidget *owner);
}
namespace 分班进度窗 {
void Dialog(QWidget *owner);
}
namespace 导出结果进度窗 {
void Dialog(QWidget *owner);
}
