#pragma once
// Addresses handed to the desktop (a web page in the browser, a messenger's chat) go through
// OpenWithShell, so that tests see what would be opened instead of starting programs.

#include <QUrl>

#include <functional>

using ShellOpener = std::function<void(const QUrl &url)>;

// Opens url with the desktop's handler (QDesktopServices), or hands it to the installed
// opener.
void OpenWithShell(const QUrl &url);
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
