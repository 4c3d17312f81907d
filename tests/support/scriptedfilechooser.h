#pragma once
// A FileChooser for tests, installed for its life: the save-file dialog answers with a
// fixed path (empty: cancelled) and records what it was asked; the open-file dialog
// answers with its own fixed path.

#include "foundation/filechooser.h"

class ScriptedFileChooser final : public FileChooser {
public:
  ScriptedFileChooser() : m_scope(this) {}

  QString openAnswer;
  QString saveAnswer;
  // What the last save-file request asked.
  QString proposed;
  QString filter;

  std::optional<QString> chooseOpenFile(const QString &, const QString &,
                                        const QString &) override {
    return openAnswer.isEmpty() ? std::nullopt : std::optional<QString>(openAnswer);
  }
  std::optional<QString> chooseSaveFile(const QString &, const QString &proposedName,
                                        const QString &f) override {
    proposed = proposedName;
    filter = f;
    return saveAnswer.isEmpty() ? std::nullopt : std::optional<QString>(saveAnswer);
  }

private:
  FileChooserScope m_scope;
};
