/*
 * Sends addresses to a replaceable opener or the desktop, and words the warnings for callers to
 * show on failure.
 */
#include "ui/widgets/shellopen.h"

#include "foundation/prompter.h"

#include <QDesktopServices>

namespace {
ShellOpener &openerSlot() {
  static ShellOpener opener;
  return opener;
}
} // namespace

bool OpenWithShell(const QUrl &url) {
  // A copy, so the running function stays alive even if it installs another opener.
  const ShellOpener opener = openerSlot();
  // An installed opener decides alone; its false does not fall back to the desktop.
  return opener ? opener(url) : QDesktopServices::openUrl(url);
}

void TellPageNotOpened(const QString &address) {
  prompter().inform(QStringLiteral("未能打开链接，请把下面的地址复制到浏览器中打开：\n") + address,
                    QStringLiteral("提示"), PromptIcon::Warning);
}

void TellChatNotOpened(const QString &number) {
  prompter().inform(QStringLiteral("未能打开QQ对话窗口，请在QQ中添加客服号码：") + number,
                    QStringLiteral("提示"), PromptIcon::Warning);
}

ShellOpener setShellOpener(ShellOpener opener) {
  ShellOpener previous = std::move(openerSlot());
  openerSlot() = std::move(opener);
  return previous;
}
