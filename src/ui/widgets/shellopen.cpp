#include "ui/widgets/shellopen.h"

#include "service/brandinfo.h"

#include <QDesktopServices>

namespace {
ShellOpener &openerSlot() {
  static ShellOpener opener;
  return opener;
}

void open(const QUrl &url) {
  if (const ShellOpener &opener = openerSlot())
    opener(url);
  else
    QDesktopServices::openUrl(url);
}
} // namespace

ShellOpener setShellOpener(ShellOpener opener) {
  ShellOpener previous = std::move(openerSlot());
  openerSlot() = std::move(opener);
  return previous;
}

bool ShellOpenAddress(const QString &address) {
  if (!TBrandInfo::IsOpenableAddress(address))
    return false;
  open(QUrl(address));
  return true;
}

void ShellOpenFile(const QString &path) {
  open(QUrl::fromLocalFile(path));
}
