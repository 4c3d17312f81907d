#pragma once
// The open-task dialog: the tasks the account may open, the server tasks the service
// reports and the local task files of the task folder, newest first, with a chooser of
// the storage place (shown when the account uses both) and the task name. The open
// command (storagecommands.h) calls OpenTaskDialog and then loads the chosen task.

#include <QChar>
#include <QDateTime>
#include <QDialog>
#include <QList>
#include <QString>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
struct TInstInfo;

// One listed task.
struct TInstXInfo {
  QChar 存储位置; // '网' a server task, '地' a local file
  QString Name;
  QDateTime LastPostTime;
  bool Living = true;
  QString XName; // the text shown: InstXName of the place and the name
};

// TInstXInfoComparer: later first; entries of equal time keep their order.
void SortInstXInfos(QList<TInstXInfo> &infos);
// The server tasks of QueryInstInfos as entries.
QList<TInstXInfo> ServerInstXInfos(const QList<TInstInfo> &infos, QChar account存储位置);
// The local task files of folder: regular files named "*.jsz", each as its name without
// the extension, its last-write time in local time, living. A missing folder lists none.
QList<TInstXInfo> LocalInstXInfos(const QString &folder, QChar account存储位置);
// The local tasks of the logged-in account: the files of its own task folder, then those of
// the shared task folder (where earlier versions kept every account's files) that it
// registered (ISr.QueryInstInfos, place '地', asked only when that folder holds task files)
// and has no file of the same name for in its own folder.
QList<TInstXInfo> AccountLocalInstXInfos(QChar account存储位置);
// The list of the dialog for the logged-in account: the server tasks (ISr.QueryInstInfos,
// place '网', 6000 days) when it may store on the server, its local tasks
// (AccountLocalInstXInfos) when it may store locally, newest first. A failed service call
// raises.
QList<TInstXInfo> QueryOpenableInstXInfos();

class TfmOpenDialog : public QDialog {
  Q_OBJECT
public:
  // The dialog over the entries (shown in list order) with Topic as its title; the
  // storage-place chooser holds the places of the logged-in account.
  TfmOpenDialog(QWidget *owner, const QString &Topic, const QList<TInstXInfo> &InstXInfos);

  // The chosen entry once the dialog was confirmed.
  const TInstXInfo &TargetInstXInfo() const { return FTargetInstXInfo; }
  const QList<TInstXInfo> &InstXInfos() const { return FInstXInfos; }

  QLabel *lbTopic;
  QTreeWidget *lv;
  QLabel *lb打开位置;
  QComboBox *cb打开位置;
  QLabel *lbTargetInstName;
  QLineEdit *edTargetInstName;
  QPushButton *BtnOk;
  QPushButton *BtnCancel;

public slots:
  // The row's place into the chooser and its name into the name field.
  void lvClick();
  // lvClick, then BtnOkClick.
  void lvDblClick();
  // The first entry of the chosen place whose name equals the name field (A-Z folded):
  // none: "请正确选择要打开的任务!"; a task whose page is open: that page made active and
  // "任务已加载,请不要重复打开!"; both keep the dialog open. Otherwise closes with OK.
  void BtnOkClick();

protected:
  void showEvent(QShowEvent *event) override;

private:
  void FormCreate();
  QList<TInstXInfo> FInstXInfos;
  TInstXInfo FTargetInstXInfo;
};

// OpenTaskDialog: runs the dialog over the list (QueryOpenableInstXInfos, which the open
// command asks for while its window is disabled) and gives the chosen task's place, living
// flag and name; false when the operator cancelled.
bool OpenTaskDialog(QWidget *owner, const QString &title, const QList<TInstXInfo> &infos,
                    QChar &存储位置, bool &living, QString &name);
