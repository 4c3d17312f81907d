#include "foundation/filechooser.h"

#include <atomic>

namespace {
NullFileChooser g_nullChooser;
std::atomic<FileChooser *> g_chooser{nullptr};
} // namespace

FileChooser &fileChooser() {
  FileChooser *c = g_chooser.load();
  return c ? *c : g_nullChooser;
}

FileChooser *setFileChooser(FileChooser *c) {
  return g_chooser.exchange(c);
}
