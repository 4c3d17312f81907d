#pragma once
// The program version and the welcome page that the service names, and the restart.
//
// Self-update: only a version newer than the running one is taken. The program file the
// service names is downloaded into a private temporary file in the program folder under the
// progress window. Its detached Ed25519 signature (the download address + ".sig", 64 bytes)
// must verify under the installation's update public key over ProgramUpdateMessage: the
// announced version together with the file's SHA-256, so that a signed build is taken only
// as the version it was signed as (an older signed build cannot pass for a newer one).
// Otherwise the download is deleted, the operator sees kDownloadFailedText and the program
// stays as it is. A verified download is made executable and renamed over the program file
// (the running process keeps its old copy), the version is noted in kUpdateMarkName, the
// instance lock is given back and the new program is started without arguments; the
// start-up then ends this process. A version noted there is not installed again: a program
// that still reports an older version after its update starts as it is, so an update can
// never restart the program over and over.
//
// Welcome page: "welcome.mht" in the program folder is downloaded again when it is missing
// or its MD5 is not the digest the service names; the download replaces the old page only
// when its own MD5 is that digest. A download of another digest is dropped with a line in
// the log: the page the program has stays and the start-up goes on. A page larger than
// kMaxWelcomePageBytes is refused (the announced length first, then the bytes as they come);
// the main window then shows its start picture, and never shows a page file beyond that size.
//
// Every download ends (download.h): a deadline, a minimum rate, a cap, and the progress
// window's "取消".

#include "app/download.h"

#include <QString>
#include <QStringList>
#include <functional>

class ProgressSink;

inline const QString kDownloadFailedText = QStringLiteral("ESD获取失败!请重新尝试！");
inline const QString kUpdatingTitle = QStringLiteral("正在更新程序,请您稍候...");
inline const QString kWelcomePageName = QStringLiteral("welcome.mht");
inline const QString kRestartArgument = QStringLiteral("/restart");
// The version the last update installed, in the program folder.
inline const QString kUpdateMarkName = QStringLiteral("KWExeUpdated");
// The largest welcome page taken and shown. The browser's page process grows with the
// markup, for some markup faster than the bytes (formatting elements opened again in every
// paragraph): at 256 KiB the worst pages measured stay under 400 MB, at 384 KiB one passes
// 512 MB, at 4 MiB pages took 1.1-1.4 GB.
constexpr qint64 kMaxWelcomePageBytes = 256LL * 1024;

// The first argument after the program is exactly "/restart".
bool IsRestartArgument(const QStringList &arguments);
// The service's version is newer than the program's: both are one to four dot-separated
// numbers ("1.2.3.4"; missing parts count 0), compared part by part. A version text that
// is no such version is never newer (and nothing is updated).
bool NeedsProgramUpdate(const QString &legalVersion, const QString &fileVersion);
// What the update's signature signs: "PelsaClient update " + version + "\n" + the 32 bytes
// of the program file's SHA-256.
QByteArray ProgramUpdateMessage(const QString &version, const QByteArray &sha256);
// An update installed legalVersion before and the program still reports an older
// fileVersion: it is not installed again. A note of an update the running program is not
// older than is removed (that update took; a later reinstall of an older build updates).
bool UpdateAlreadyInstalled(const QString &legalVersion, const QString &fileVersion);
// Program folder + fileName is missing, cannot be read, or its MD5 (32 upper-case
// hexadecimal digits) differs from digest as text.
bool NeedsFileRefresh(const QString &fileName, const QString &digest);
// The welcome page's path: program folder + "welcome.mht".
QString WelcomePagePath();

// The signature (64 bytes) of ProgramUpdateMessage(version, the file's SHA-256) verifies
// under the raw 32-byte Ed25519 key given as base64 text.
bool VerifyProgramSignature(const QString &filePath, const QString &version,
                            const QByteArray &signature, const QString &publicKeyBase64);

// Downloads the program of version at address, checks it and hands over to it, as above.
// True when the new program was put in place and started. Every failure has shown
// kDownloadFailedText (caption "错误", error icon); a download the operator cancelled shows
// nothing.
bool RunSelfUpdate(const QString &programFile, const QString &version, const QString &address,
                   const QString &publicKeyBase64, ProgressSink &progress,
                   const DownloadLimits &limits = {});
// Refreshes the welcome page, as above. False when a needed download failed or could not
// be put in place (the message has been shown); a download whose digest is not the
// announced one, a page too large or a download the operator cancelled leaves the old page
// (or none) without a message and gives true.
bool RefreshWelcomePage(const QString &digest, const QString &address, ProgressSink &progress,
                        const DownloadLimits &limits = {});
// The welcome page file exists and is no larger than kMaxWelcomePageBytes.
bool WelcomePageShowable();

// Starts the program again: closeAllInstTabs (when given) closes every task page, the
// application's event loops are told to exit (no window is asked to close: no question, no
// logout), then the instance lock is given back and the program file
// (ProgramState().ProgramFilePath) is started with the single argument "/restart",
// inheriting no descriptor of this copy but the standard three (so that this copy's
// web-engine helpers end with it).
void RestartProgram(const std::function<void()> &closeAllInstTabs);
