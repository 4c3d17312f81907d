// The open-task dialog: the list of server tasks and local files newest first, the
// storage-place chooser by the account's places, picking a row, names matched with A-Z
// folded, and the refusals that keep the dialog open.

#include "foundation/basics.h"
#include "model/inst.h"
#include "model/instmanager.h"
#include "service/clientuser.h"
#include "service/cuclasses.h"
#include "service/instinfo.h"
#include "support/fixturetask.h"
#include "support/scriptedprompter.h"
#include "support/testenv.h"
#include "ui/commandhoststub.h"
#include "ui/main/opentaskdialog.h"
#include "ui/widgets/looks.h"
#include "ui/wizardtestdata.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// Builds task rows with fixed times, passes them to the list functions or straight to the dialog,
// and compares the texts, widgets and result that come out. The helpers make times, files and
// rows. Before each test the account's places are set to ■, which gives the chooser both places,
// and the client user is cleared afterwards; a test that needs another place sets it before it
// builds the dialog. The picking tests drive the widgets by signals and clicks, with a
// ScriptedPrompter collecting the messages raised meanwhile.
QDateTime at(const QString &text) {
  return QDateTime::fromString(text, u"yyyy-MM-dd HH:mm:ss"_s);
}

// The time is set after the file is closed, since a later write would move it again. A failing
// check returns only from this helper: the test is marked as failed, but its caller goes on.
void touch(const QString &path, const QString &time) {
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.write("x");
  f.close();
  QCOMPARE(SetFileTimeValue(path, 2, at(time)), 0);
}

// Folds each row into one string, so that a single comparison checks the order, the names and the
// Living flag together.
QStringList shown(const QList<TInstXInfo> &infos) {
  QStringList out;
  for (const TInstXInfo &i : infos)
    out.append(i.XName + (i.Living ? u""_s : u" (dormant)"_s));
  return out;
}

// The last field is the name as shown. InstXName gets ■ as the account's places, so a 地 row named
// 初一 reads 【本地】初一 in the list.
TInstXInfo entry(QChar place, const QString &name, const QString &time) {
  return {place, name, at(time), true, InstXName(place, name, u'■')};
}

} // namespace

class TestOpenTaskDialog : public QObject {
  Q_OBJECT
private slots:
  void init() { ClientUser().存储位置 = u'■'; }
  void cleanup() { ClearClientUser(); }

  void listNewestFirst();
  void localFilesOnlyRegularOnes();
  void chooserByTheAccountsPlaces_data();
  void chooserByTheAccountsPlaces();
  void rowsAndPicking();
  void nameInAnotherCaseMatches();
  void noMatchKeepsTheDialogOpen();
  void openTaskActivatedAndDialogKeptOpen();
};

void TestOpenTaskDialog::listNewestFirst() {
  QTemporaryDir folder;
  touch(folder.filePath(u"本地新.jsz"_s), u"2025-03-01 10:00:00"_s);
  touch(folder.filePath(u"本地旧.jsz"_s), u"2023-01-01 08:00:00"_s);
  QList<TInstInfo> server(2);
  server[0].InstName = u"网络中"_s;
  server[0].LastPostTime = at(u"2024-06-01 12:00:00"_s);
  server[0].Living = false;
  server[1].InstName = u"网络最旧"_s;
  server[1].LastPostTime = at(u"2022-05-01 12:00:00"_s);
  server[1].Living = true;
  QList<TInstXInfo> infos = ServerInstXInfos(server, u'■');
  infos += LocalInstXInfos(folder.path(), u'■');
  // The times of the two sources interleave: 2025 local, 2024 server, 2023 local, 2022 server.
  // Joining one list to the other cannot give the expected order, so the sort has to do it.
  SortInstXInfos(infos);
  QCOMPARE(shown(infos), (QStringList{u"【本地】本地新"_s, u"【网络】网络中 (dormant)"_s,
                                      u"【本地】本地旧"_s, u"【网络】网络最旧"_s}));
  // The prefix is part of the shown name only. The entry keeps its single place 地 and the bare
  // name, without prefix or extension, and the time that touch gave the file.
  QCOMPARE(infos.first().存储位置, QChar(u'地'));
  QCOMPARE(infos.first().Name, u"本地新"_s);
  QCOMPARE(infos.first().LastPostTime, at(u"2025-03-01 10:00:00"_s));
}

// One of four directory entries is listed: the text file, the folder named like a task and the
// link are left out. With 地 as the only place the name carries no 【本地】 prefix.
void TestOpenTaskDialog::localFilesOnlyRegularOnes() {
  QTemporaryDir folder;
  touch(folder.filePath(u"任务一.jsz"_s), u"2025-01-01 10:00:00"_s);
  touch(folder.filePath(u"说明.txt"_s), u"2025-01-01 10:00:00"_s);
  QVERIFY(QDir(folder.path()).mkdir(u"文件夹.jsz"_s));
  // The link's target is a regular file, so a check that follows links would list the task a
  // second time.
  QVERIFY(QFile::link(folder.filePath(u"任务一.jsz"_s), folder.filePath(u"链接.jsz"_s)));
  const QList<TInstXInfo> infos = LocalInstXInfos(folder.path(), u'地');
  QCOMPARE(shown(infos), QStringList{u"任务一"_s});
  // A missing task folder lists nothing.
  QVERIFY(LocalInstXInfos(folder.filePath(u"无此文件夹"_s), u'地').isEmpty());
}

// With a single place there is nothing to choose: the chooser and its label are hidden and the
// name field is wider, 287 against 180.
void TestOpenTaskDialog::chooserByTheAccountsPlaces_data() {
  QTest::addColumn<QChar>("places");
  QTest::addColumn<QStringList>("items");
  QTest::addColumn<int>("fieldWidth");
  QTest::newRow("both") << QChar(u'■') << QStringList{u"网络"_s, u"本地"_s} << 180;
  QTest::newRow("server only") << QChar(u'网') << QStringList{u"网络"_s} << 287;
  QTest::newRow("local only") << QChar(u'地') << QStringList{u"本地"_s} << 287;
}

void TestOpenTaskDialog::chooserByTheAccountsPlaces() {
  QFETCH(QChar, places);
  QFETCH(QStringList, items);
  QFETCH(int, fieldWidth);
  ClientUser().存储位置 = places;
  // The task list is empty, so the chooser's items must come from the account's places and not
  // from the rows.
  TfmOpenDialog dlg(nullptr, u"选择要打开的分班实例"_s, {});
  QStringList got;
  for (int i = 0; i < dlg.cb打开位置->count(); ++i)
    got.append(dlg.cb打开位置->itemText(i));
  QCOMPARE(got, items);
  QCOMPARE(dlg.cb打开位置->currentIndex(), 0);
  // The dialog is not shown here, and a child of a window that is not shown is never visible.
  // isHidden tells the widget's own state instead.
  QCOMPARE(!dlg.cb打开位置->isHidden(), items.size() > 1);
  QCOMPARE(!dlg.lb打开位置->isHidden(), items.size() > 1);
  QCOMPARE(dlg.edTargetInstName->width(), designPx(fieldWidth));
  QCOMPARE(dlg.lbTopic->text(), u"选择要打开的分班实例"_s);
}

void TestOpenTaskDialog::rowsAndPicking() {
  // The same name as a local file and as a server task: the chooser tells them apart.
  const QList<TInstXInfo> infos{entry(u'地', u"初一"_s, u"2025-01-02 08:00:00"_s),
                                entry(u'网', u"初一"_s, u"2025-01-01 08:00:00"_s)};
  TfmOpenDialog dlg(nullptr, u"选择要打开的分班实例"_s, infos);
  QCOMPARE(dlg.lv->topLevelItemCount(), 2);
  QCOMPARE(dlg.lv->topLevelItem(0)->text(0), u"【本地】初一"_s);
  QCOMPARE(dlg.lv->topLevelItem(0)->text(1), u"2025-01-02 08:00:00"_s);
  QCOMPARE(dlg.lv->topLevelItem(1)->text(0), u"【网络】初一"_s);

  // Making a row current does not emit itemClicked, so the signal is sent by hand afterwards, in
  // the order of a real click.
  dlg.lv->setCurrentItem(dlg.lv->topLevelItem(1));
  emit dlg.lv->itemClicked(dlg.lv->currentItem(), 0);
  QCOMPARE(dlg.cb打开位置->currentText(), u"网络"_s);
  QCOMPARE(dlg.edTargetInstName->text(), u"初一"_s);
  dlg.lv->setCurrentItem(dlg.lv->topLevelItem(0));
  emit dlg.lv->itemClicked(dlg.lv->currentItem(), 0);
  // Both rows have the same name, so only the chooser can show that the second pick took effect.
  QCOMPARE(dlg.cb打开位置->currentText(), u"本地"_s);

  dlg.show();
  ScriptedPrompter prompts;
  // The chooser still stands on 本地 from the last pick while the 网 row is double-clicked. The
  // result must therefore come from the new row, and it is accepted without pressing OK.
  dlg.lv->setCurrentItem(dlg.lv->topLevelItem(1));
  emit dlg.lv->itemDoubleClicked(dlg.lv->currentItem(), 0);
  QVERIFY(prompts.shown().isEmpty());
  QCOMPARE(dlg.result(), int(QDialog::Accepted));
  QCOMPARE(dlg.TargetInstXInfo().存储位置, QChar(u'网'));
  QCOMPARE(dlg.TargetInstXInfo().Name, u"初一"_s);
}

void TestOpenTaskDialog::nameInAnotherCaseMatches() {
  const QList<TInstXInfo> infos{entry(u'网', u"Grade7A"_s, u"2025-01-01 08:00:00"_s)};
  TfmOpenDialog dlg(nullptr, u"选择要打开的分班实例"_s, infos);
  dlg.show();
  dlg.cb打开位置->setCurrentText(u"网络"_s);
  // Each letter is typed in the opposite case. The entry handed back is the listed one, so the
  // caller gets the spelling Grade7A and not the typed text.
  dlg.edTargetInstName->setText(u"gRADE7a"_s);
  ScriptedPrompter prompts;
  dlg.BtnOk->click();
  QVERIFY(prompts.shown().isEmpty());
  QCOMPARE(dlg.result(), int(QDialog::Accepted));
  QCOMPARE(dlg.TargetInstXInfo().Name, u"Grade7A"_s);
}

void TestOpenTaskDialog::noMatchKeepsTheDialogOpen() {
  const QList<TInstXInfo> infos{entry(u'网', u"初二"_s, u"2025-01-01 08:00:00"_s)};
  TfmOpenDialog dlg(nullptr, u"选择要打开的分班实例"_s, infos);
  dlg.show();
  ScriptedPrompter prompts;
  // A name that is not listed, and a listed name under the other place.
  dlg.edTargetInstName->setText(u"初三"_s);
  dlg.BtnOk->click();
  dlg.cb打开位置->setCurrentText(u"本地"_s);
  // 初二 is listed under 网 only, so it is not found under 本地: place and name must both match. The
  // dialog stays usable after the first refusal, so one dialog serves both cases.
  dlg.edTargetInstName->setText(u"初二"_s);
  dlg.BtnOk->click();
  QCOMPARE(texts(prompts), QStringList(2, u"请正确选择要打开的任务!"_s));
  QVERIFY(dlg.isVisible());
  QVERIFY(dlg.result() != int(QDialog::Accepted));
}

void TestOpenTaskDialog::openTaskActivatedAndDialogKeptOpen() {
  CommandHostStub host;
  TInst *first = MakeFixtureTask();
  first->Name = u"初一甲"_s;
  host.OpenInstudioTab(first);
  TInst *second = MakeFixtureTask();
  second->Name = u"初一乙"_s;
  host.OpenInstudioTab(second);
  ClientUser().存储位置 = u'■';
  // The second task is active before the dialog opens. Without it the test could not show that the
  // refused choice brings the first task's tab to the front.
  QCOMPARE(host.ActiveInst(), second);

  const QList<TInstXInfo> infos{entry(u'地', u"初一甲"_s, u"2025-01-01 08:00:00"_s)};
  TfmOpenDialog dlg(host.window.get(), u"选择要打开的分班实例"_s, infos);
  dlg.show();
  dlg.cb打开位置->setCurrentText(u"本地"_s);
  dlg.edTargetInstName->setText(u"初一甲"_s);
  ScriptedPrompter prompts;
  dlg.BtnOk->click();
  QCOMPARE(texts(prompts), QStringList{u"任务已加载,请不要重复打开!"_s});
  QCOMPARE(host.ActiveInst(), first);
  // The host's active tab and the model's current task have to change together, so both are
  // checked.
  QCOMPARE(CurrentInst(), first);
  QVERIFY(dlg.isVisible());
  QVERIFY(dlg.result() != int(QDialog::Accepted));
  dlg.close();
  // Each Destroy shortens the tab list, so the loop takes index 0 until none is left. The tabs go
  // before ModelShutdown, so that none is left showing a task when the model ends.
  while (host.pg->count() > 0)
    static_cast<TInstudioTab *>(host.pg->widget(0))->Destroy();
  ModelShutdown();
}

QTEST_MAIN(TestOpenTaskDialog)
#include "test_opentaskdialog.moc"
