#pragma once
// The program version and the welcome page that the service names, and the restart.
//
// Self-update: the program file of the version the service asks for is downloaded into a
// private temporary file in the program folder under the progress window. Its detached
// Ed25519 signature (the download address + ".sig", 64 bytes) must verify under the
// installation's update public key; otherwise the download is deleted, the operator sees
// kDownloadFailedText and the program stays as it is. A verified download is made
// executable and renamed over the program file (the running process keeps its old copy),
// the instance lock is given back and the new program is started without arguments; the
// start-up then ends this process.
//
// Welcome page: "welcome.mht" in the program folder is downloaded again when it is missing
// or its MD5 is not the digest the service names; the download replaces the old page only
// when its own MD5 is that digest. A download of another digest is dropped with a line in
// the log: the page the program has stays and the start-up goes on.

#include <QString>
#include <QStringList>
#include <functional>

class ProgressSink;

inline const QString kDownloadFailedText = QStringLiteral("ESD获取失败!请重新尝试！");
inline const QString kUpdatingTitle = QStringLiteral("正在更新程序,请您稍候...");
inline const QString kWelcomePageName = QStringLiteral("welcome.mht");
inline const QString kRestartArgument = QStringLiteral("/restart");

// The first argument after the program is exactly "/restart".
bool IsRestartArgument(const QStringList &arguments);
// The program must be updated: the service's version differs from the file's as text.
bool NeedsProgramUpdate(const QString &legalVersion, const QString &fileVersion);
// Program folder + fileName is missing, cannot be read, or its MD5 (32 upper-case
// hexadecimal digits) differs from digest as text.
bool NeedsFileRefresh(const QString &fileName, const QString &digest);
// The welcome page's path: program folder + "welcome.mht".
QString WelcomePagePath();

// The signature (64 bytes) of the file's bytes verifies under the raw 32-byte Ed25519 key
// given as base64 text.
bool VerifyProgramSignature(const QString &filePath, const QByteArray &signature,
                            const QString &publicKeyBase64);

// Downloads the program at address, checks it and hands over to it, as above. True when the
// new program was put in place and started. Every failure has shown kDownloadFailedText
// (caption "错误", error icon).
bool RunSelfUpdate(const QString &programFile, const QString &address,
                   const QString &publicKeyBase64, ProgressSink &progress);
// Refreshes the welcome page, as above. False when a needed download failed or could not
// be put in place (the message has been shown); true also for a download whose digest is
// not the announced one.
bool RefreshWelcomePage(const QString &digest, const QString &address, ProgressSink &progress);

// Starts the program again: closeAllInstTabs (when given) closes every task page, the
// application's event loops are told to exit (no window is asked to close: no question, no
// logout), then the instance lock is given back and the program file
// (ProgramState().ProgramFilePath) is started with the single argument "/restart".
void RestartProgram(const std::function<void()> &closeAllInstTabs);
