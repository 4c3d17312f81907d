#pragma once
// Addresses handed to the desktop (a web page in the browser, a messenger's chat) go through
// OpenWithShell, so that tests see what would be opened instead of starting programs.

#include <QUrl>

#include <functional>

using ShellOpener = std::function<bool(const QUrl &url)>;

// Opens url with the desktop's handler (QDesktopServices), or hands it to the installed
// opener: false when nothing took it.
bool OpenWithShell(const QUrl &url);

// Tell the operator that a page (with its address) or the messenger's chat with a number
// could not be opened.
void TellPageNotOpened(const QString &address);
void TellChatNotOpened(const QString &number);
// Installs opener (empty: the desktop again) and gives the previous one.
ShellOpener setShellOpener(ShellOpener opener);

// Installs an opener for the life of a scope.
class ShellOpenerScope {
public:
  explicit ShellOpenerScope(ShellOpener opener) : m_previous(setShellOpener(std::move(opener))) {}
  ~ShellOpenerScope() { setShellOpener(std::move(m_previous)); }
  ShellOpenerScope(const ShellOpenerScope &) = delete;
  ShellOpenerScope &operator=(const ShellOpenerScope &) = delete;

private:
  ShellOpener m_previous;
};
