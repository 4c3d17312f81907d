#include "ui/main/storagecommands.h"

#include "engine/exportfigures.h"
#include "foundation/basics.h"
#include "foundation/filechooser.h"
#include "foundation/kwerror.h"
#include "foundation/prompter.h"
#include "foundation/wholefile.h"
#include "model/inst.h"
#include "model/instmanager.h"
#include "model/kwexports.h"
#include "service/attachmentcodec.h"
#include "service/clientuser.h"
#include "service/cuclasses.h"
#include "service/currentaccount.h"
#include "service/isr.h"
#include "service/localtaskcommit.h"
#include "service/scunit.h"
#include "service/soaperror.h"
#include "ui/main/commandhost.h"
#include "ui/main/mainform.h"
#include "ui/main/opentaskdialog.h"
#include "ui/widgets/fmmessage.h"
#include "ui/widgets/slotguard.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <QWidget>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kCaption = u"提示"_s;
const QString kErrorCaption = u"错误"_s;

// A failure told with its reason, when there is one, on a line of its own.
void informFailed(const QString &head, const QString &why, const QString &caption) {
  prompter().inform(head + (why.isEmpty() ? QString() : u"\n"_s + why), caption, PromptIcon::Error);
}

void informSaveFailed(const QString &why = QString()) {
  informFailed(u"保存失败！"_s, why, kErrorCaption);
}

// The window and its command actions disabled while the service is asked; the window's
// rules put the actions back.
class TServiceWait {
public:
  explicit TServiceWait(TMainCommandHost &host) : m_actions(host), m_window(host.CommandWindow()) {}

private:
  TCommandsOff m_actions;
  DisabledScope m_window;
};

void saveLocal(TMainCommandHost &host, TInst &inst) {
  if (!IsTaskFileName(inst.Name)) {
    prompter().inform(u"任务名称不能用作文件名："_s + inst.Name, kCaption, PromptIcon::Error);
    return;
  }
  // The new file waits beside the old one until the service has its digest and it has the
  // service's time: a refused save keeps the file (and digest) the service knows, and a
  // save cut short is settled at the next start (localtaskcommit.h).
  std::unique_ptr<ISr> isr = GetISr();
  TLocalCommit outcome;
  QString why;
  try {
    outcome = CommitLocalTaskFile(
        *isr, inst.Name, [&](const QString &path) { inst.SaveJSZFileToDisk(path); },
        [&](const QString &digest, QString &time) {
          TServiceWait wait(host);
          return isr->SaveInstLocal(CurrentUserCode(), CurrentPassword(), inst.Name, digest, time);
        },
        &why);
  } catch (const SoapTransportError &) {
    throw;
  } catch (const SoapFaultError &) {
    throw;
  } catch (const KwError &e) {
    informSaveFailed(e.message());
    return;
  }
  if (outcome != TLocalCommit::Done) {
    informSaveFailed(why);
    return;
  }
  prompter().inform(u"保存成功！"_s, kCaption, PromptIcon::Information);
}

void saveServer(TMainCommandHost &host, TInst &inst) {
  QByteArray attachment;
  try {
    attachment = JsonToAttachment(inst.SaveToJosn());
  } catch (const KwError &e) {
    informSaveFailed(e.message());
    return;
  }
  QString ret;
  bool accepted;
  PassCommitPoint(TCommitPoint::BeforeConfirm);
  {
    TServiceWait wait(host);
    accepted =
        GetISr()->SaveInstSvr(CurrentUserCode(), CurrentPassword(), inst.Name, attachment, ret);
  }
  PassCommitPoint(TCommitPoint::AfterConfirm);
  if (accepted)
    prompter().inform(u"保存成功！"_s, kCaption, PromptIcon::Information);
  else
    ret.isEmpty() ? informSaveFailed() : prompter().inform(ret, kErrorCaption, PromptIcon::Error);
}

// The document of a local task file the service approves, or null when it refuses, the
// file cannot be read or a save of the task waits (*why then says so).
QJsonDocument loadLocal(TMainCommandHost &host, const QString &name, QString *why) {
  std::unique_ptr<ISr> isr = GetISr();
  QString path, digest, time;
  bool approved;
  {
    TServiceWait wait(host);
    // A save of this task cut short first goes in place or away; one that cannot be settled
    // now keeps its files and says why.
    const QStringList waiting = SettlePendingFiles(*isr, name);
    if (!waiting.isEmpty())
      *why = PendingWaitText(waiting);
    try {
      // The account's own file, else one an earlier version kept in the shared folder.
      path = TaskFileToOpen(name);
      digest = FileMD5Hex(path);
      time = GetFileTimeText(path, 2);
    } catch (const KwError &) {
      return {};
    }
    try {
      approved = isr->LoadInstLocalTry(CurrentUserCode(), CurrentPassword(), name, digest, time);
    } catch (const SoapFaultError &e) {
      // The service refused the caller (not the file): said as the service put it.
      if (why->isEmpty())
        *why = e.message();
      return {};
    }
  }
  if (!approved)
    return {};
  try {
    return LoadCompressedJsonFile(path);
  } catch (const KwError &) {
    return {};
  }
}

QJsonDocument loadServer(TMainCommandHost &host, const QString &name) {
  QByteArray attachment;
  bool found;
  {
    TServiceWait wait(host);
    found = GetISr()->LoadInstSvr(CurrentUserCode(), CurrentPassword(), name, attachment);
  }
  if (!found)
    return {};
  try {
    return AttachmentToJson(attachment);
  } catch (const KwError &) {
    return {};
  }
}

} // namespace

QString ExportFileName(const QString &chosen) {
  return chosen.right(3).toUpper() == u"XLS"_s ? chosen : chosen + u".xls"_s;
}

void OpenStoredTask(TMainCommandHost &host) {
  QWidget *window = host.CommandWindow();
  guardSlot(window, [&] {
    QList<TInstXInfo> infos;
    {
      TServiceWait wait(host);
      infos = QueryOpenableInstXInfos();
    }
    QChar place;
    bool living = true;
    QString name;
    if (!OpenTaskDialog(window, u"选择要打开的分班实例"_s, infos, place, living, name))
      return;
    QString why;
    const QJsonDocument doc = place == u'地'   ? loadLocal(host, name, &why)
                              : place == u'网' ? loadServer(host, name)
                                               : QJsonDocument();
    if (!doc.isObject()) {
      informFailed(u"打开失败！"_s, why, kCaption);
      return;
    }
    TInst *inst = InstManager()->LoadInstFromJosn(doc.object(), place, name, living);
    host.OpenInstudioTab(inst);
  });
}

void SaveActiveTask(TMainCommandHost &host) {
  guardSlot(host.CommandWindow(), [&] {
    TInst *inst = host.ActiveInst();
    if (!inst)
      return;
    if (inst->存储位置 == u'地')
      saveLocal(host, *inst);
    else if (inst->存储位置 == u'网')
      saveServer(host, *inst);
    else
      prompter().inform(u"当前不支持存储！"_s, kCaption, PromptIcon::Error);
  });
}

void ExportActiveResult(TMainCommandHost &host) {
  QWidget *window = host.CommandWindow();
  guardSlot(window, [&] {
    TInst *inst = host.ActiveInst();
    if (!inst)
      return;
    const std::optional<QString> chosen = fileChooser().chooseSaveFile(
        u"导出结果"_s, inst->Name + u"_分班结果"_s, u"Microsoft Excel Workbook (*.xls)|*.XLS"_s);
    if (!chosen)
      return;
    const QString file = ExportFileName(*chosen);
    if (QFileInfo::exists(file) &&
        !prompter().confirmYesNo(u"已存在同名文件,继续执行将导致原文件被删除！是否继续?"_s))
      return;

    // The workbook waits beside the chosen file until its usage record went through; the
    // old file is replaced only then. One left by a program that died goes at the next start.
    auto failed = [](const QString &error) { informFailed(u"导出失败！"_s, error, kErrorCaption); };
    std::unique_ptr<TPendingFile> pending;
    try {
      pending = std::make_unique<TPendingFile>(QFileInfo(file).absolutePath(), u"export"_s,
                                               u".xls"_s, file, PendingLedgerFolder(),
                                               QJsonObject{{u"kind"_s, u"export"_s}});
    } catch (const KwError &e) {
      failed(e.message());
      return;
    }
    TExportData data;
    ReadExportData(*inst, data);
    QString error;
    if (!ExportDivisionResultToXLS(data, pending->path(), &error)) {
      failed(error);
      return;
    }
    bool recorded = false;
    PassCommitPoint(TCommitPoint::BeforeConfirm);
    {
      TServiceWait wait(host);
      try {
        GetISr()->WriteUserLog(CurrentUserCode(), CurrentPassword(),
                               u"导出结果"_s + StorageTag(inst->存储位置), inst->Name);
        recorded = true;
      } catch (...) {
        handleException(window, std::current_exception());
      }
    }
    PassCommitPoint(TCommitPoint::AfterConfirm);
    if (!recorded)
      return;
    try {
      pending->sync();
      pending->putInPlace();
    } catch (const KwError &e) {
      failed(e.message());
      return;
    }
    PassCommitPoint(TCommitPoint::AfterPutInPlace);

    prompter().inform(u"分班结果已成功导出!"_s, kCaption, PromptIcon::Information);
    const TTipInfo &tips = ClientUser().TipInfo;
    if (!tips.ExportAfterMessage.isEmpty())
      ShowMessageForm(window, tips.ExportAfterMessage, QString());
    Tmainform::OpenServicePage(tips.ExportAfterPage);
    if (!Tmainform::OpenUrl(QUrl::fromLocalFile(file)))
      prompter().inform(u"没有能打开导出文件的程序，导出的文件保存在：\n"_s +
                            QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath()),
                        kCaption, PromptIcon::Information);
  });
}
