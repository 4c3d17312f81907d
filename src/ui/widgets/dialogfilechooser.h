#pragma once
// The desktop program's FileChooser: Qt's own file dialog (styled like the rest of the
// program), run through execModal so that tests can answer it.

#include "foundation/filechooser.h"

#include <QStringList>

class QFileDialog;

class DialogFileChooser final : public FileChooser {
public:
  std::optional<QString> chooseOpenFile(const QString &title, const QString &initialFolder,
                                        const QString &filter) override;
  // The dialog does not ask about overwriting (the caller does). A bare proposed name
  // opens in the folder of the last file chosen, else in the home folder.
  std::optional<QString> chooseSaveFile(const QString &title, const QString &proposedName,
                                        const QString &filter) override;

  // The dialogs as the chooser runs them (unshown, owned by the caller); a bare proposed
  // name opens in folder.
  static QFileDialog *makeOpenDialog(const QString &title, const QString &folder,
                                     const QString &filter);
  static QFileDialog *makeSaveDialog(const QString &title, const QString &proposedName,
                                     const QString &filter, const QString &folder);

private:
  QString m_lastFolder;
};

// The name filters of a "Label|*.A;*.B" filter (more pairs may follow: "L1|p1|L2|p2"):
// one "Label (*.A *.a *.B *.b)" per pair; each pattern in both letter cases, since file
// names are matched exactly here. An empty filter gives no filters.
QStringList qtNameFilters(const QString &filter);
