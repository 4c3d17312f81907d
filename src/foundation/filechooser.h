#pragma once
// The open-file and save-file dialogs of the core go through a FileChooser. The desktop
// program installs one built on QFileDialog; tests install one that answers from a script.
// Without one installed, every request is cancelled (NullFileChooser).

#include <QString>
#include <optional>

class FileChooser {
public:
  virtual ~FileChooser() = default;
  // Asks the operator for an existing file. filter is in the "Label|*.A;*.B" form the
  // callers write; gives the chosen path, or nothing when the operator cancels.
  virtual std::optional<QString> chooseOpenFile(const QString &title, const QString &initialFolder,
                                                const QString &filter) = 0;
  // Asks the operator for a file to write: title, the proposed file name (a bare name or a
  // path), the filter as above. Gives the chosen path, or nothing when the operator
  // cancels. The dialog does not ask about overwriting: the caller does, through the
  // Prompter, when the chosen file exists. The default cancels.
  virtual std::optional<QString> chooseSaveFile(const QString &title, const QString &proposedName,
                                                const QString &filter);
};

// Cancels every request; shows nothing.
class NullFileChooser final : public FileChooser {
public:
  std::optional<QString> chooseOpenFile(const QString &, const QString &,
                                        const QString &) override {
    return std::nullopt;
  }
};

// The program-wide file chooser. Never null: a NullFileChooser stands in until one is
// installed.
FileChooser &fileChooser();
// Installs c (not owned) and gives the previous one; nullptr restores the NullFileChooser.
FileChooser *setFileChooser(FileChooser *c);

// Installs a file chooser for the life of a scope.
class FileChooserScope {
public:
  explicit FileChooserScope(FileChooser *c) : m_previous(setFileChooser(c)) {}
  ~FileChooserScope() { setFileChooser(m_previous); }
  FileChooserScope(const FileChooserScope &) = delete;
  FileChooserScope &operator=(const FileChooserScope &) = delete;

private:
  FileChooser *m_previous;
};
