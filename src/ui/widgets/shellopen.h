#pragma once
// Opening an address or a file the way the desktop does (the shell verb "open"): the
// service's pages after a run or an export, a written workbook with its associated
// program. Tests install an opener of their own that records what would have been opened.

#include <QUrl>

#include <functional>

using ShellOpener = std::function<void(const QUrl &)>;

// Installs opener (empty: QDesktopServices::openUrl again) and gives the previous one.
ShellOpener setShellOpener(ShellOpener opener);

// Opens an address the service sent. Only http and https addresses with a host are opened
// (TBrandInfo::IsOpenableAddress); false for any other text.
bool ShellOpenAddress(const QString &address);
// Opens a local file with the program associated with its kind.
void ShellOpenFile(const QString &path);
