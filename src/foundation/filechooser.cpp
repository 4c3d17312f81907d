/*
 * Keeps the installed file chooser in an atomic pointer, with a static fallback for null.
 */
#include "foundation/filechooser.h"

#include <atomic>

namespace {
NullFileChooser g_nullChooser;
std::atomic<FileChooser *> g_chooser{nullptr};
} // namespace

std::optional<QString> FileChooser::chooseSaveFile(const QString &, const QString &,
                                                   const QString &) {
  return std::nullopt;
}

FileChooser &fileChooser() {
  FileChooser *c = g_chooser.load();
  return c ? *c : g_nullChooser;
}

FileChooser *setFileChooser(FileChooser *c) {
  // The exchange swaps and returns the old pointer in one atomic step.
  return g_chooser.exchange(c);
}
