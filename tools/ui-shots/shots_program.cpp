// The windows of the program's road that no area pictures on its own: the open-file dialog
// in which the new-task wizard asks for the student list workbook.

#include "uishot.h"

#include "model/workbookreader.h"
#include "ui/widgets/dialogfilechooser.h"

#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>

namespace {

UiShot openFileShot("file-open", [] {
  // A folder of its own with two student lists and a file of another kind, removed with
  // the dialog.
  auto *folder = new QTemporaryDir;
  for (const char *name : {"2025级新生名单.xls", "2025级插班生名单.xlsx", "说明.txt"}) {
    QFile f(folder->filePath(QString::fromUtf8(name)));
    f.open(QIODevice::WriteOnly);
  }
  QFileDialog *dlg = DialogFileChooser::makeOpenDialog(
      QStringLiteral("请选择Excel名单文件(97-2003格式)"), folder->path(), xlsFileFilter());
  QObject::connect(dlg, &QObject::destroyed, [folder] { delete folder; });
  return dlg;
});

} // namespace
