// task-dump FILE: reads a task file (".jsz") as the program opens one and prints the task's
// name (the file's base name), its number of classes and of students; a file the program
// refuses prints the refusal and exits with status 1.

#include "foundation/kwerror.h"
#include "model/instmanager.h"
#include "model/student.h"
#include "service/attachmentcodec.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonObject>
#include <QTextStream>

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  QTextStream out(stdout);
  QTextStream err(stderr);
  if (args.size() != 2) {
    err << "usage: task-dump FILE\n";
    return 2;
  }
  ModelStartup();
  int status = 0;
  try {
    const QJsonDocument doc = LoadCompressedJsonFile(args[1]);
    if (!doc.isObject())
      kwRaise(QStringLiteral("任务文件的内容不是任务文档。"));
    const QString name = QFileInfo(args[1]).completeBaseName();
    const TInst *inst = InstManager()->LoadInstFromJosn(doc.object(), QChar(u'地'), name, false);
    out << "name\t" << inst->Name << '\n'
        << "classes\t" << inst->TrackCount << '\n'
        << "students\t" << inst->Students().size() << '\n';
  } catch (const KwError &e) {
    out.flush();
    err << e.message() << '\n';
    status = 1;
  }
  ModelShutdown();
  return status;
}
