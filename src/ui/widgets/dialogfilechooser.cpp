/*
 * Shows Qt's own open and save dialogs and gives the chosen path with native separators, or
 * nothing when the user cancels. The filter text is first translated to Qt's form, then a dialog
 * is built, shaped, run and deleted. Both kinds share m_lastFolder, which changes only after an
 * accepted choice and serves as a later starting folder.
 */
#include "ui/widgets/dialogfilechooser.h"

#include "ui/widgets/looks.h"
#include "ui/widgets/messageboxprompter.h"
#include "ui/widgets/modal.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QPointer>
#include <QRegularExpression>
#include <QScreen>
#include <QTreeView>

// Takes label and pattern pairs split by '|'. "Microsoft Excel Workbook (*.xls)|*.XLS" becomes
// "Microsoft Excel Workbook (*.xls) (*.XLS *.xls)". A last label without a pattern is dropped.
QStringList qtNameFilters(const QString &filter) {
  QStringList out;
  const QStringList parts = filter.split(u'|');
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QStringList patterns;
    for (const QString &p : parts[i + 1].split(u';', Qt::SkipEmptyParts)) {
      const QString t = p.trimmed();
      // The given, lower and upper spellings serve matching that minds case. Repeats are skipped,
      // so "*.*" stays a single pattern.
      for (const QString &v : {t, t.toLower(), t.toUpper()})
        if (!v.isEmpty() && !patterns.contains(v))
          patterns.append(v);
    }
    out.append(parts[i].trimmed() + QStringLiteral(" (") + patterns.join(u' ') +
               QStringLiteral(")"));
  }
  return out;
}

namespace {

// The sizes and dates of the dialog's file list in the interface's locale (the dialog's
// own model writes them in the system's, English on many machines).
class InterfaceLocaleColumns final : public QIdentityProxyModel {
public:
  using QIdentityProxyModel::QIdentityProxyModel;
  QVariant data(const QModelIndex &index, int role) const override {
    const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel());
    // Columns 1 and 3 are the size and the date in QFileSystemModel; other cells and roles pass
    // through unchanged.
    if (role != Qt::DisplayRole || !files || (index.column() != 1 && index.column() != 3))
      return QIdentityProxyModel::data(index, role);
    // The file model understands only its own indexes, so the proxy's index has to be mapped
    // before asking for size or date.
    const QModelIndex source = mapToSource(index);
    if (index.column() == 3)
      return InterfaceLocale().toString(files->lastModified(source), QLocale::ShortFormat);
    if (files->isDir(source))
      return QIdentityProxyModel::data(index, role);
    return InterfaceLocale().formattedDataSize(files->size(source));
  }
};

// What both file dialogs share: the file list in the interface's locale, a size that shows
// every column whole on a screen of 1280 x 720, the size, type and date columns as wide as
// what they show, the name taking the rest.
void shapeFileDialog(QFileDialog *dlg) {
  // Works only on Qt's own dialog, so the makers set DontUseNativeDialog before they call this;
  // the tree view looked up below exists only there too.
  dlg->setProxyModel(new InterfaceLocaleColumns(dlg));
  // An available area of 1280 x 720 allows 1240 x 660, so 860 x 520 stays; 800 x 600 cuts it to
  // 760 x 520.
  QSize size(860, 520);
  if (const QScreen *screen = dlg->screen())
    size = size.boundedTo(screen->availableGeometry().size() - QSize(40, 60));
  dlg->resize(size);
  if (auto *list = dlg->findChild<QTreeView *>(QStringLiteral("treeView"))) {
    QHeaderView *header = list->header();
    // Otherwise the last column would take spare width as well, which is meant for the name in
    // column 0.
    header->setStretchLastSection(false);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int column = 1; column < header->count(); ++column)
      header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
  }
}

// Runs the dialog and frees it.
std::optional<QString> runFileDialog(QFileDialog *made, QString &lastFolder) {
  // The dialog's parent can be destroyed while the modal loop runs, taking the dialog with it. The
  // pointer is then null, the result counts as cancelled and the delete does nothing.
  QPointer<QFileDialog> dlg = made;
  const bool accepted = execModal(*dlg) == QDialog::Accepted && dlg;
  // Read before the dialog is deleted.
  const QStringList files = accepted ? dlg->selectedFiles() : QStringList();
  delete dlg.data();
  if (!accepted)
    return std::nullopt;
  if (files.isEmpty() || files.first().isEmpty())
    return std::nullopt;
  lastFolder = QFileInfo(files.first()).absolutePath();
  return QDir::toNativeSeparators(files.first());
}

// The first pattern's extension ("*.XLS" -> "xls"), for the default suffix.
QString firstSuffix(const QStringList &nameFilters) {
  if (nameFilters.isEmpty())
    return QString();
  const QString f = nameFilters.first();
  // The last "(*." is searched because the label may hold one of its own. From "Workbook (*.xls)
  // (*.XLS *.xls)" the rest is "XLS *.xls)", cut at the space to "XLS" and lowered to "xls".
  const qsizetype open = f.lastIndexOf(QStringLiteral("(*."));
  if (open < 0)
    return QString();
  QString ext = f.mid(open + 3);
  ext = ext.left(ext.indexOf(QRegularExpression(QStringLiteral("[ )]"))));
  // A pattern such as "*.*" leaves "*", which gives no suffix.
  return ext.contains(u'*') ? QString() : ext.toLower();
}

} // namespace

QFileDialog *DialogFileChooser::makeOpenDialog(const QString &title, const QString &folder,
                                               const QString &filter) {
  // The caller owns the dialog; chooseOpenFile passes it to runFileDialog, which deletes it.
  auto *dlg = new QFileDialog(MessageBoxPrompter::boxParent(), title);
  dlg->setOption(QFileDialog::DontUseNativeDialog);
  dlg->setAcceptMode(QFileDialog::AcceptOpen);
  dlg->setFileMode(QFileDialog::ExistingFile);
  dlg->setNameFilters(qtNameFilters(filter));
  dlg->setDirectory(folder);
  shapeFileDialog(dlg);
  return dlg;
}

QFileDialog *DialogFileChooser::makeSaveDialog(const QString &title, const QString &proposedName,
                                               const QString &filter, const QString &folder) {
  auto *dlg = new QFileDialog(MessageBoxPrompter::boxParent(), title);
  dlg->setOption(QFileDialog::DontUseNativeDialog);
  dlg->setAcceptMode(QFileDialog::AcceptSave);
  dlg->setFileMode(QFileDialog::AnyFile);
  // The overwrite question is left to the caller: ExportActiveResult asks it after ExportFileName
  // may have added ".xls", so it concerns the file really written.
  dlg->setOption(QFileDialog::DontConfirmOverwrite);
  const QStringList filters = qtNameFilters(filter);
  dlg->setNameFilters(filters);
  dlg->setDefaultSuffix(firstSuffix(filters));
  const QFileInfo proposed(proposedName);
  // A proposed name with a '/' brings its own folder and overrides the remembered one; a bare name
  // opens in folder.
  dlg->setDirectory(proposedName.contains(u'/') ? proposed.absolutePath() : folder);
  dlg->selectFile(proposed.fileName());
  shapeFileDialog(dlg);
  return dlg;
}

std::optional<QString> DialogFileChooser::chooseOpenFile(const QString &title,
                                                         const QString &initialFolder,
                                                         const QString &filter) {
  // The caller's folder wins, then the last one used, then the home folder.
  const QString folder = !initialFolder.isEmpty()  ? initialFolder
                         : !m_lastFolder.isEmpty() ? m_lastFolder
                                                   : QDir::homePath();
  return runFileDialog(makeOpenDialog(title, folder, filter), m_lastFolder);
}

std::optional<QString> DialogFileChooser::chooseSaveFile(const QString &title,
                                                         const QString &proposedName,
                                                         const QString &filter) {
  const QString folder = m_lastFolder.isEmpty() ? QDir::homePath() : m_lastFolder;
  return runFileDialog(makeSaveDialog(title, proposedName, filter, folder), m_lastFolder);
}
