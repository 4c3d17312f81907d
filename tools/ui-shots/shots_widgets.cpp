// The progress windows, message boxes and common dialogs.

#include "uishot.h"

#include "engine/bzrdraw.h"
#include "model/instmanager.h"
#include "support/fixturetask.h"
#include "ui/widgets/messageboxprompter.h"
#include "ui/widgets/partsbar.h"
#include "ui/widgets/progressform.h"
#include "ui/widgets/progressline.h"
#include "ui/widgets/shadowlabel.h"

#include "app/recoveryform.h"
#include "service/brandinfo.h"
#include "support/longmessages.h"
#include "support/scriptedprompter.h"
#include "ui/widgets/dialogfilechooser.h"
#include "ui/widgets/fmabout.h"
#include "ui/widgets/fmmessage.h"
#include "ui/widgets/stringform.h"
#include "ui/widgets/stringsform.h"
#include "ui/widgets/textform.h"

#include <QFile>
#include <QFileDialog>
#include <QListWidget>
#include <QMessageBox>
#include <QTemporaryDir>

#include <deque>

namespace {

// The three line shots below share this factory and differ in width alone. The progress is set
// before the window is handed over, since a factory gives its window unshown and ui-shots paints
// it later.
QWidget *progressLine(int width) {
  auto *w = new TfmProgressLine(nullptr, width, 40);
  w->SetProPartsComplete(17);
  return w;
}

UiShot progressFormShot("progress-form", [] {
  auto *w = new TProgressForm;
  w->lbTitle->setText(QStringLiteral("正在自动分班,请稍候..."));
  w->ProTotalPartsReset(200, 74);
  return w;
});
UiShot progressLineShot("progress-line", [] { return progressLine(-1); });
UiShot progressLine500Shot("progress-line-500", [] { return progressLine(500); });
UiShot progressLine250Shot("progress-line-250", [] { return progressLine(250); });

UiShot questionShot("messagebox-question", [] {
  return MessageBoxPrompter::makeBox(QStringLiteral("确定要退出程序吗？！"), QStringLiteral("提示"),
                                     PromptIcon::None, PromptButtons::YesNo, nullptr);
});
UiShot informationShot("messagebox-information", [] {
  return MessageBoxPrompter::makeBox(QStringLiteral("当前没有分班任务！"), QStringLiteral("提示"),
                                     PromptIcon::Information, PromptButtons::Ok, nullptr);
});

// The warning before a student division whose linked head teachers cannot be weighed
// exactly, with the engine's own text (on a fixture task, its budgets lowered).
UiShot linkedChoiceShot("messagebox-linked-choice", [] {
  FixtureTaskOptions o;
  // The task stays undivided, as the pictured notice belongs to the moment before a division.
  o.divide = false;
  TInst *inst = MakeFixtureTask(o);
  // These budgets are shared state, not part of the task. A count budget of 0 leaves no work for
  // the exact weighing, which brings up the notice.
  LinkedTeachersBatchBudgets().countWork = 0;
  // Declared outside the inner block so that the text outlives the capturing prompter, which is
  // gone again before the real box is built.
  ShownPrompt shown;
  {
    ScriptedPrompter capture;
    NoticeLinkedTeachersChoice();
    // If no prompt was captured, value(0) gives a default record instead of reading past the end.
    shown = capture.shown().value(0);
  }
  // Puts the default budgets back, so that shots made later in the same run do not work with the
  // lowered one.
  LinkedTeachersBatchBudgets() = TBatchBudgets();
  // The task can go before the box is made: the box needs just the copied text, caption and icon.
  InstManager()->RemoveInst(inst);
  return MessageBoxPrompter::makeBox(shown.text, shown.caption, shown.icon, PromptButtons::Ok,
                                     nullptr);
});

// Every text of the message box table, as the program shows it.
const bool g_boxes = [] {
  // Each UiShot registers its own address, so the shots must neither move nor die. A deque keeps
  // its elements in place while it grows at the end, where a vector could reallocate and leave
  // stale pointers in the registry; static keeps them after this lambda returns.
  static std::deque<UiShot> shots;
  for (const LongMessage &m : LongMessages())
    shots.emplace_back(QStringLiteral("messagebox-%1").arg(m.key), QSize(), false, [m] {
      // The message is captured by value because the factory runs long after the loop has ended.
      // The invalid QSize above leaves the box at its own size, and false keeps it out of the
      // heavy shots.
      return MessageBoxPrompter::makeBox(m.text, m.caption, m.icon, m.buttons, nullptr);
    });
  return true;
}();

UiShot stringsBrowseShot("strings-browse", [] {
  return TStringsForm::CreateBrowse(
      nullptr, QStringLiteral("请检查以下信息："),
      {QStringLiteral("第3条: 姓名为空"), QStringLiteral("第7条: 数学 分值不是数字"),
       QStringLiteral("第12条: 同班捆绑 格式有误"), QStringLiteral("第15条: 互斥分散 格式有误")});
});
UiShot textWriteShot("text-write", [] {
  return TTextForm::CreateWrite(
      nullptr, QStringLiteral("您有任何建议或评论，请在此给我们留言："),
      {QStringLiteral("分班结果很均衡，"), QStringLiteral("希望导出时能保留列宽。")});
});
UiShot textBrowseShot("text-browse", [] {
  // The account recovery's result as it shows it.
  return TTextForm::CreateBrowse(nullptr, QStringLiteral("帐密找回结果"),
                                 QStringLiteral("==Pelsa分班帐密找回结果==\n已经找回帐号:demo\n") +
                                     kRecoveredPasswordText,
                                 20);
});
UiShot inputStringShot("input-string", [] {
  auto *f = TStringForm::CreateWrite(nullptr, QStringLiteral("请输入分班轨数,以逗号间隔,例:3,4,6"),
                                     QStringLiteral("3,4,6"), QChar(), false);
  return f;
});
UiShot inputStringEmptyShot("input-string-empty", [] {
  return TStringForm::CreateWrite(nullptr, QStringLiteral("请输入分班轨数,以逗号间隔,例:3,4,6"),
                                  QString(), QChar(), false);
});
UiShot aboutShot("about", [] {
  // A reference to the shared brand record: the texts must be set before the form is constructed,
  // and they stay set for windows made afterwards.
  TBrandInfo &b = BrandInfo();
  b.NameCH = QStringLiteral("Pelsa");
  b.Producer = QStringLiteral("示例教育科技有限公司");
  b.PageHome = QStringLiteral("https://www.example.com");
  b.ServiceCall = QStringLiteral("400-000-0000");
  return new TfmAbout(nullptr);
});
UiShot messageFormShot("message-form", [] {
  return new TFMMessage(
      nullptr, QString(),
      QStringLiteral("尊敬的用户：系统将于本周六晚间进行升级维护，届时暂停服务两小时。"));
});
UiShot messageFormLongShot("message-form-long", [] {
  QString text;
  // Joins six numbered sentences, 第1条 to 第6条, with no line break between them, so the form gets
  // one long paragraph to wrap.
  for (int i = 1; i <= 6; ++i)
    text += QStringLiteral("第%1条：本学期分班任务请于开学前完成并导出结果，逾期任务将自动休眠。")
                .arg(i);
  return new TFMMessage(nullptr, QString(), text);
});
UiShot saveFileShot("file-save", [] {
  // A folder of its own with two earlier results, removed with the dialog.
  auto *folder = new QTemporaryDir;
  for (const char *name : {"2023级新生分班结果.xls", "2024级新生分班结果.xls"}) {
    // Opening for writing is enough to create an empty file, which the dialog can list; the QFile
    // closes it at the end of each pass.
    QFile f(folder->filePath(QString::fromUtf8(name)));
    f.open(QIODevice::WriteOnly);
  }
  QFileDialog *dlg = DialogFileChooser::makeSaveDialog(
      QStringLiteral("导出结果"), QStringLiteral("2025级新生分班结果.xls"),
      QStringLiteral("Excel97-2003|*.xls"), folder->path());
  // QTemporaryDir is not a QObject and cannot be parented to the dialog, so its lifetime hangs on
  // destroyed(). Deleting it removes the folder and the files from disk.
  QObject::connect(dlg, &QObject::destroyed, [folder] { delete folder; });
  return dlg;
});

} // namespace
