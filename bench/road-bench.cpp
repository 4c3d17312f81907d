// road-bench LIST.xls[x] [TASK.jsz]: the operator's road on one student list, as the client
// takes it, timed stage by stage on stderr: the wizard picks the file and its first sheet,
// imports it (with the grid and its column widths), runs the creation checks and builds the
// task, the division runs, the task file is written and opened again. The first column is
// taken as the names, the next ROAD_BENCH_SCORES (environment, default 0) as scores, the others
// as the rule book proposes (notes without rules). The task is closed before it is opened
// again. ROAD_BENCH_SAVE_PARTS=1 times the parts of the save apart. Runs on
// the offscreen platform; measure the whole process with /usr/bin/time -v for its peak.

#include "engine/divisionops.h"
#include "foundation/kwerror.h"
#include "foundation/prompter.h"
#include "model/inst.h"
#include "model/instdocument.h"
#include "model/instmanager.h"
#include "model/stimb.h"
#include "model/student.h"
#include "service/attachmentcodec.h"
#include "support/modelglobals.h"
#include "ui/wizard/fmnewtask.h"
#include "ui/wizard/newtaskcreation.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>

namespace {

// Messages go to stderr instead of boxes; questions are answered yes.
class PrintingPrompter : public Prompter {
public:
  PromptAnswer ask(const QString &text, const QString &caption, PromptIcon,
                   PromptButtons buttons) override {
    QTextStream(stderr) << "message [" << caption << "]: " << text << '\n';
    return buttons == PromptButtons::YesNo ? PromptAnswer::Yes : PromptAnswer::Ok;
  }
};

// The process's peak resident size so far, in MB (VmHWM).
qint64 peakMb() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly))
    return -1;
  for (const QByteArray &line : status.readAll().split('\n'))
    if (line.startsWith("VmHWM:"))
      return line.mid(6).trimmed().split(' ').value(0).toLongLong() / 1024;
  return -1;
}

} // namespace

int main(int argc, char **argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const QStringList args = app.arguments();
  QTextStream err(stderr);
  if (args.size() < 2 || args.size() > 3) {
    err << "usage: road-bench LIST.xls[x] [TASK.jsz]\n";
    return 2;
  }
  const QString taskFile =
      args.size() == 3 ? args[2] : QDir::temp().filePath(QStringLiteral("road-bench.jsz"));
  PrintingPrompter printing;
  PrompterScope prompts(&printing);
  StartModelWithUsableNormalisers();

  QElapsedTimer clock;
  clock.start();
  qint64 last = 0;
  const auto stage = [&](const char *name) {
    const qint64 now = clock.elapsed();
    err << name << '\t' << (now - last) << " ms\tpeak " << peakMb() << " MB\n";
    err.flush();
    last = now;
  };
  int status = 0;
  TInst *inst = InstManager()->NewTask();
  try {
    {
      NewTaskWizard w(nullptr, inst, 8);
      w.chooseXLSFile(args[1]);
      stage("read");
      if (w.MColumns().isEmpty())
        kwRaise(QStringLiteral("no columns"));
      w.MColumns()[0].StvieldKindAsString = QStringLiteral("姓名");
      w.MColumns()[0].StvieldName = QStringLiteral("姓名");
      // ROAD_BENCH_SCORES=k: the next k columns are scores.
      const int scores = qEnvironmentVariableIntValue("ROAD_BENCH_SCORES");
      for (int k = 1; k <= scores && k < w.MColumns().size(); ++k)
        w.MColumns()[k].StvieldKindAsString = QStringLiteral("分值");
      w.BtnImportClick();
      if (!w.Imported())
        kwRaise(QStringLiteral("not imported"));
      stage("import");
      TImportedGroups groups;
      if (!RunNewTaskChecks(*inst, w.Stimb(), w.BansVarnData(), w.BzrsVarnData(), groups,
                            [&](const QStringList &lines) {
                              err << "check: " << lines.join(QLatin1Char('\n')) << '\n';
                            }))
        kwRaise(QStringLiteral("checks failed"));
      BuildNewInstFromStimb(*inst, w.Stimb(), groups, false, QChar(u'-'));
      stage("create");
    }
    SetCurrentInst(inst);
    ExecuteStudentDivision(false);
    stage("divide");
    if (qEnvironmentVariableIsSet("ROAD_BENCH_SAVE_PARTS")) {
      const QJsonObject jo = TInstDocument::SaveToJosn(*inst);
      stage("save: document");
      const QByteArray text = QJsonDocument(jo).toJson(QJsonDocument::Indented);
      stage("save: text");
      const QByteArray bytes = JsonToAttachment(jo);
      stage("save: text and deflate");
      err << "text bytes " << text.size() << " deflated " << bytes.size() << '\n';
    }
    TInstDocument::SaveJSZFileToDisk(*inst, taskFile);
    stage("save");
    SetCurrentInst(inst);
    InstManager()->RemoveInst(inst);
    inst = nullptr;
    stage("close");
    const QJsonDocument doc = LoadCompressedJsonFile(taskFile);
    const TInst *opened =
        InstManager()->LoadInstFromJosn(doc.object(), QChar(u'地'), QStringLiteral("road"), false);
    stage("open");
    err << "students\t" << opened->Students().size() << '\n';
  } catch (const KwError &e) {
    err << "refused: " << e.message() << '\n';
    status = 1;
  }
  ModelShutdown();
  return status;
}
