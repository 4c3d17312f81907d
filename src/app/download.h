#pragma once
// Downloads of the start-up (the new program, its signature, the welcome page): one HTTP or
// HTTPS GET written to a device as it arrives, waiting in a local event loop that excludes
// user input, so that the progress window repaints while nothing else can be done.

#include <QString>
#include <optional>

class QIODevice;
class ProgressSink;

// The largest file a download may bring.
constexpr qint64 kMaxDownloadBytes = 512LL * 1024 * 1024;
// A download fails when nothing arrives for this long.
constexpr int kDownloadTimeoutMs = 100000;

// The percent of a download, rounded to the nearest whole percent, computed in 64 bits; no
// value when the total is unknown (0 or negative), so that the bar stays as it is.
std::optional<int> DownloadPercent(qint64 received, qint64 total);

// Downloads address into out, stepping progress (when given) in percent. False on any
// failure: an address that is not http or https, no connection, an HTTP error, a time-out,
// more than maxBytes, a device that takes no more bytes. Needs a QCoreApplication.
bool DownloadUrlToFile(const QString &address, QIODevice &out, ProgressSink *progress,
                       qint64 maxBytes = kMaxDownloadBytes);
