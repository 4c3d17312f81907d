#include "ui/widgets/shellopen.h"

#include <QDesktopServices>

namespace {
ShellOpener &openerSlot() {
  static ShellOpener opener;
  return opener;
}
} // namespace

void OpenWithShell(const QUrl &url) {
  const ShellOpener opener = openerSlot();
  if (opener)
    opener(url);
  else
    QDesktopServices::openUrl(url);
}

ShellOpener setShellOpener(ShellOpener opener) {
  ShellOpener previous = std::move(openerSlot());
  openerSlot() = std::move(opener);
  return previous;
}
