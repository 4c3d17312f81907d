#pragma once
// The open-file dialog of the core goes through a FileChooser. The desktop program
// installs one built on QFileDialog; tests install one that answers from a script.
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
