// road-bench: the operator's whole road on one student list or task file, as the client
// takes it, timed stage by stage on stderr (with the peak resident size so far).
//
//   road-bench LIST.xls[x] [TASK.jsz]  the wizard picks the file and its first sheet, imports
//       it (with the grid and its column widths), runs the creation checks and builds the
//       task; the task's page opens, the division runs, the views refresh and one class
//       tab is shown, the result workbook is written, the task file is written, the task
//       is closed and opened again in a new page.
//   road-bench --task TASK.jsz  the same from the task file's opening on (a stored result
//       is cleared first, as the operator's "yes" to the run's question does).
//   road-bench --table DIR  writes the lists of the table below into DIR (when missing) and
//       runs each road 5 times, one process each, printing per row the median time, the
//       median and largest peak resident size of the process and how the road ended.
//
// In a list the first column is taken as the names, the next ROAD_BENCH_SCORES (environment,
// default 0) as scores, a column headed "互斥分散" as scatter groups, the others as the rule
// book proposes (notes without rules). ROAD_BENCH_SAVE_PARTS=1 times the parts of the save
// apart. Runs on the offscreen platform.

#include "engine/divisionops.h"
#include "engine/exportfigures.h"
#include "foundation/kwerror.h"
#include "foundation/prompter.h"
#include "model/inst.h"
#include "model/instdocument.h"
#include "model/instmanager.h"
#include "model/kwexports.h"
#include "model/listlimits.h"
#include "model/san.h"
#include "model/stimb.h"
#include "model/student.h"
#include "service/attachmentcodec.h"
#include "support/modelglobals.h"
#include "support/workbookbuilders.h"
#include "ui/wizard/fmnewtask.h"
#include "ui/wizard/newtaskcreation.h"
#include "ui/workspace/facetab.h"
#include "ui/workspace/instudioform.h"
#include "ui/workspace/instudiotab.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTabWidget>
#include <QTextStream>

#include <algorithm>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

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

// The task's page as the main window opens it, shown, with its events handled.
TInstudioTab *openPage(TInst *inst, QTabWidget &pg) {
  SetCurrentInst(inst);
  auto *page = new TInstudioTab(inst, &pg);
  pg.setCurrentWidget(page);
  QApplication::processEvents();
  return page;
}

// After a run: the hooks refresh every tab; the operator looks at the result tab and at the
// first class.
void showResult(TInstudioTab *page, TInst *inst) {
  page->DoAfter_Do生抽();
  QApplication::processEvents();
  TInstudioForm *ws = page->TheInstudioForm();
  if (inst->Bans()->Count() > 0)
    if (QWidget *tab = ws->TabOfBan(inst->Bans()->Item(0)))
      ws->pg()->setCurrentWidget(tab);
  QApplication::processEvents();
}

int road(const QStringList &args) {
  QTextStream err(stderr);
  const bool fromTask = args[1] == QLatin1String("--task");
  const QString taskFile = !fromTask && args.size() == 3
                               ? args[2]
                               : QDir::temp().filePath(QStringLiteral("road-bench.jsz"));
  QElapsedTimer clock;
  clock.start();
  qint64 last = 0;
  const auto stage = [&](const char *name) {
    const qint64 now = clock.elapsed();
    err << name << '\t' << (now - last) << " ms\tpeak " << peakMb() << " MB\n";
    err.flush();
    last = now;
  };
  QTabWidget pg;
  pg.resize(1000, 600);
  pg.show();
  int status = 0;
  TInst *inst = nullptr;
  try {
    if (fromTask) {
      const QJsonDocument doc = LoadCompressedJsonFile(args[2]);
      inst = InstManager()->LoadInstFromJosn(doc.object(), QChar(u'地'), QStringLiteral("road"),
                                             false);
      stage("open");
      SetCurrentInst(inst);
      if (inst->生Execinfo.Executed)
        ClearStudentDivisionResult();
    } else {
      inst = InstManager()->NewTask();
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
      for (TMColumnsRow &row : w.MColumns())
        if (row.XLSColumnName == QStringLiteral("互斥分散"))
          row.StvieldKindAsString = row.StvieldName = row.XLSColumnName;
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
      err << "groups\t" << groups.同班捆绑Names.size() + groups.互斥分散Names.size() << '\n';
      BuildNewInstFromStimb(*inst, w.Stimb(), groups, false, QChar(u'-'));
      stage("create");
    }
    TInstudioTab *page = openPage(inst, pg);
    stage("views");
    SetCurrentInst(inst);
    ExecuteStudentDivision(false);
    stage("divide");
    showResult(page, inst);
    stage("views");
    {
      TExportData data;
      ReadExportData(*inst, data);
      QString error;
      const QString xls = QDir::temp().filePath(QStringLiteral("road-bench.xls"));
      if (!ExportDivisionResultToXLS(data, xls, &error))
        kwRaise(QStringLiteral("export: ") + error);
      stage("export");
      err << "workbook bytes\t" << QFileInfo(xls).size() << '\n';
    }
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
    page->Destroy();
    SetCurrentInst(inst);
    InstManager()->RemoveInst(inst);
    inst = nullptr;
    stage("close");
    const QJsonDocument doc = LoadCompressedJsonFile(taskFile);
    TInst *opened =
        InstManager()->LoadInstFromJosn(doc.object(), QChar(u'地'), QStringLiteral("road"), false);
    openPage(opened, pg);
    stage("open");
    err << "students\t" << opened->Students().size() << "\tscatter groups\t"
        << (opened->Sans ? opened->Sans->Count() : 0) << '\n';
    err << "whole road\t" << clock.elapsed() << " ms\tpeak " << peakMb() << " MB\n";
  } catch (const KwError &e) {
    err << "refused: " << e.message() << '\n';
    status = 1;
  }
  err << "end\t" << clock.elapsed() << " ms\tpeak " << peakMb() << " MB\n";
  return status;
}

// --- The table ---

struct TableRow {
  QString title;
  QString file; // in the table's folder
  bool task;    // a task file (made from list once)
  QString list; // the list a task file is made from
  int scores;   // ROAD_BENCH_SCORES
};

// A list of students names of chars Chinese characters that all have a reading, as a
// workbook of shared strings: distinct names, each used by several students (the most a
// string table of distinct names of this length can hold within the reader's part size).
QByteArray longNames(int students, int distinct, int chars) {
  const QString digits = QStringLiteral("零一二三四五六七八九");
  const QString common = QStringLiteral("张王李赵刘陈杨黄周吴");
  QByteArray strings = "<si><t>姓名</t></si>";
  for (int k = 0; k < distinct; ++k) {
    QString name;
    for (const QChar d : QString::number(100000 + k))
      name += digits[d.digitValue()];
    while (name.size() < chars)
      name += common[(name.size() * 7 + k) % common.size()];
    strings += "<si><t>" + name.toUtf8() + "</t></si>";
  }
  QByteArray data = "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>";
  for (int s = 0; s < students; ++s) {
    const QByteArray r = QByteArray::number(s + 2);
    data += "<row r=\"" + r + "\"><c r=\"A" + r + "\" t=\"s\"><v>" +
            QByteArray::number(1 + s % distinct) + "</v></c></row>";
  }
  return wbtest::xlsxFile({{QStringLiteral("名单"), QString(), data}}, strings);
}

// Name and columns more columns: notes of a few characters, or scores from 40 to 100.
QList<QList<QString>> wide(int students, int columns, bool scores) {
  QList<QString> head{QStringLiteral("姓名")};
  for (int c = 0; c < columns; ++c)
    head << (scores ? QStringLiteral("科%1") : QStringLiteral("注%1")).arg(c + 1);
  QList<QList<QString>> rows{head};
  for (int s = 0; s < students; ++s) {
    QList<QString> row{QStringLiteral("学生%1").arg(s + 1)};
    for (int c = 0; c < columns; ++c)
      row << (scores ? QString::number(40 + (s * 7 + c * 13) % 61)
                     : QStringLiteral("注%1").arg((s + c) % 97));
    rows.append(row);
  }
  return rows;
}

// Name and columns notes of chars characters each, different in every cell.
QList<QList<QString>> longNotes(int students, int columns, int chars) {
  QList<QString> head{QStringLiteral("姓名")};
  for (int c = 0; c < columns; ++c)
    head << QStringLiteral("注%1").arg(c + 1);
  QList<QList<QString>> rows{head};
  for (int s = 0; s < students; ++s) {
    QList<QString> row{QStringLiteral("学生%1").arg(s + 1)};
    for (int c = 0; c < columns; ++c) {
      const QString tag = QStringLiteral("%1-%2").arg(s).arg(c);
      row << tag + QString(std::max(chars - int(tag.size()), 0), QChar(u'注'));
    }
    rows.append(row);
  }
  return rows;
}

// students students in groups scatter groups of two to four members each.
QList<QList<QString>> scattered(int students, int groups) {
  QList<QList<QString>> rows{{QStringLiteral("姓名"), QStringLiteral("语文"),
                              QStringLiteral("数学"), QStringLiteral("性别"),
                              QStringLiteral("互斥分散")}};
  QList<QStringList> of(students);
  quint32 seed = 12345;
  const auto next = [&] { return (seed = seed * 1103515245u + 12345u) >> 8; };
  for (int g = 0; g < groups; ++g) {
    const int size = 2 + g % 3;
    QList<int> members;
    while (members.size() < size) {
      const int s = int(next() % quint32(students));
      if (!members.contains(s))
        members << s;
    }
    for (const int s : members)
      of[s] << QStringLiteral("g%1").arg(g + 1);
  }
  for (int s = 0; s < students; ++s)
    rows.append({QStringLiteral("学生%1").arg(s + 1), QString::number(40 + (s * 7) % 61),
                 QString::number(40 + (s * 11) % 61),
                 s % 2 ? QStringLiteral("男") : QStringLiteral("女"),
                 of[s].join(QLatin1Char(','))});
  return rows;
}

struct RunResult {
  int status = -1;
  double seconds = 0;
  qint64 peakMb = 0;
  QString ending;
};

RunResult runChild(const QString &program, const QStringList &arguments, int scores,
                   const QString &logFile) {
  QList<QByteArray> argBytes{program.toLocal8Bit()};
  for (const QString &a : arguments)
    argBytes << a.toLocal8Bit();
  std::vector<char *> argv;
  for (QByteArray &a : argBytes)
    argv.push_back(a.data());
  argv.push_back(nullptr);
  qputenv("ROAD_BENCH_SCORES", QByteArray::number(scores));
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const QByteArray log = logFile.toLocal8Bit();
  posix_spawn_file_actions_addopen(&actions, 2, log.constData(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  QElapsedTimer clock;
  clock.start();
  pid_t pid = 0;
  RunResult result;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
    return result;
  posix_spawn_file_actions_destroy(&actions);
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  result.seconds = clock.elapsed() / 1000.0;
  result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  QFile f(logFile);
  if (f.open(QIODevice::ReadOnly)) {
    for (const QString &line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
      // The child's own peak (VmHWM): the spawn's resource figures would count the parent
      // too, whose memory the child shares until it runs the program.
      const qsizetype at = line.indexOf(QLatin1String("\tpeak "));
      if (at >= 0)
        result.peakMb =
            std::max(result.peakMb, line.mid(at + 6).section(QLatin1Char(' '), 0, 0).toLongLong());
      // The operator's message says why a road stopped; else the refusal.
      if (line.startsWith(QLatin1String("message ")) ||
          (result.ending.isEmpty() && (line.startsWith(QLatin1String("refused: ")) ||
                                       line.startsWith(QLatin1String("check: ")))))
        result.ending = line.left(200);
    }
  }
  if (result.status == 0)
    result.ending = QStringLiteral("whole road");
  return result;
}

int table(const QString &program, const QString &dirPath) {
  QTextStream out(stdout);
  QDir dir(dirPath);
  dir.mkpath(QStringLiteral("."));
  // The lists at the wizard's bounds: the most students the task columns (the given ones,
  // 序号, 预设班级, 录取班级 and 读音) and the balanced columns allow.
  const auto most = [](int given, int balanced) {
    return int(std::min(
        {MaxListStudents(given + 4), qint64(TStimb::MaxRows), MaxBalancedStudents(balanced)}));
  };
  const int notesMost = most(251, 0), scoresMost = most(65, 64), fewMost = most(13, 12);
  const int textNotes = 60,
            textChars = int(kMaxListTextChars / (qint64(most(textNotes + 1, 0)) * textNotes));
  const auto title = [](const char *pattern, int students) {
    return QString::fromUtf8(pattern).arg(students);
  };
  const QList<TableRow> rows{
      {QStringLiteral("12 000 names of 10 000 characters"),
       QStringLiteral("names.xlsx"),
       false,
       {},
       0},
      {QStringLiteral("7 724 x (姓名 + 255 notes)"), QStringLiteral("notes.xlsx"), false, {}, 0},
      {QStringLiteral("7 695 x (姓名 + 255 scores)"),
       QStringLiteral("scores.xlsx"),
       false,
       {},
       255},
      {QStringLiteral("300 students, 100 000 scatter groups (task file)"),
       QStringLiteral("scatter.jsz"), true, QStringLiteral("scatter.xlsx"), 2},
      {title("at the bounds: %1 names of 100 characters", most(1, 0)),
       QStringLiteral("names-most.xlsx"),
       false,
       {},
       0},
      {title("at the bounds: %1 x (姓名 + 250 notes)", notesMost),
       QStringLiteral("notes-most.xlsx"),
       false,
       {},
       0},
      {title("at the bounds: %1 x (姓名 + 64 scores)", scoresMost),
       QStringLiteral("scores-most.xlsx"),
       false,
       {},
       64},
      {title("at the bounds: %1 x (姓名 + 12 scores)", fewMost),
       QStringLiteral("few-most.xlsx"),
       false,
       {},
       12},
      {title("at the bounds: %1 x (姓名 + 60 notes of %2 characters)", most(textNotes + 1, 0))
           .arg(textChars),
       QStringLiteral("text-most.xlsx"),
       false,
       {},
       0},
  };
  const auto make = [&](const QString &name, const auto &build) {
    const QString path = dir.filePath(name);
    if (!QFileInfo::exists(path))
      wbtest::writeFile(path, build());
  };
  const auto list = [](const QList<QList<QString>> &sheet) {
    return wbtest::listXlsx({{QStringLiteral("名单"), 0, sheet}});
  };
  make(QStringLiteral("names.xlsx"), [&] { return longNames(12000, 6000, 10000); });
  make(QStringLiteral("notes.xlsx"), [&] { return list(wide(7724, 255, false)); });
  make(QStringLiteral("scores.xlsx"), [&] { return list(wide(7695, 255, true)); });
  make(QStringLiteral("scatter.xlsx"), [&] { return list(scattered(300, 100000)); });
  make(QStringLiteral("names-most.xlsx"),
       [&] { return longNames(most(1, 0), most(1, 0), int(kMaxStudentNameChars)); });
  make(QStringLiteral("notes-most.xlsx"), [&] { return list(wide(notesMost, 250, false)); });
  make(QStringLiteral("scores-most.xlsx"), [&] { return list(wide(scoresMost, 64, true)); });
  make(QStringLiteral("few-most.xlsx"), [&] { return list(wide(fewMost, 12, true)); });
  make(QStringLiteral("text-most.xlsx"),
       [&] { return list(longNotes(most(textNotes + 1, 0), textNotes, textChars)); });
  const QString log = dir.filePath(QStringLiteral("run.log"));
  for (const TableRow &row : rows) {
    QStringList arguments{dir.filePath(row.file)};
    if (row.task) {
      if (!QFileInfo::exists(dir.filePath(row.file)))
        runChild(program, {dir.filePath(row.list), dir.filePath(row.file)}, row.scores, log);
      arguments = QStringList{QStringLiteral("--task"), dir.filePath(row.file)};
    }
    QList<RunResult> runs;
    for (int k = 0; k < 5; ++k)
      runs << runChild(program, arguments, row.scores, log);
    QList<double> seconds;
    QList<qint64> peaks;
    for (const RunResult &r : runs) {
      seconds << r.seconds;
      peaks << r.peakMb;
    }
    std::sort(seconds.begin(), seconds.end());
    std::sort(peaks.begin(), peaks.end());
    out << row.title << " (" << QFileInfo(dir.filePath(row.file)).size() / 1024 << " KB)\n"
        << "  median " << QString::number(seconds[2], 'f', 2) << " s (" << seconds.first() << " - "
        << seconds.last() << "), peak median " << peaks[2] << " MB, largest " << peaks.last()
        << " MB\n  " << runs.last().ending << '\n';
    out.flush();
  }
  return 0;
}

} // namespace

int main(int argc, char **argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const QStringList args = app.arguments();
  QTextStream err(stderr);
  if (args.size() == 3 && args[1] == QLatin1String("--table"))
    return table(QFileInfo(args[0]).absoluteFilePath(), args[2]);
  if ((args.size() == 6 || args.size() == 7) && args[1] == QLatin1String("--make")) {
    // --make notes|scores|names|text STUDENTS COLUMNS [CHARS] FILE: one list of the table's
    // kinds, sized (for names COLUMNS is the name length; text: COLUMNS notes of CHARS).
    const int n = args[3].toInt(), c = args[4].toInt();
    const QString kind = args[2];
    const QByteArray data =
        kind == QLatin1String("names")
            ? longNames(n, std::min(n, int(180'000'000LL / (3LL * c))), c)
            : wbtest::listXlsx(
                  {{QStringLiteral("名单"), 0,
                    kind == QLatin1String("text") ? longNotes(n, c, args[5].toInt())
                                                  : wide(n, c, kind == QLatin1String("scores"))}});
    return wbtest::writeFile(args.last(), data) ? 0 : 1;
  }
  if (args.size() < 2 || args.size() > 3 ||
      (args[1] == QLatin1String("--task") && args.size() != 3)) {
    err << "usage: road-bench LIST.xls[x] [TASK.jsz] | --task TASK.jsz | --table DIR\n";
    return 2;
  }
  PrintingPrompter printing;
  PrompterScope prompts(&printing);
  StartModelWithUsableNormalisers();
  const int status = road(args);
  ModelShutdown();
  return status;
}
