#pragma once
// Downloads of the start-up (the new program, its signature, the welcome page): one HTTP or
// HTTPS GET written to a device as it arrives (at most a small read buffer is held in
// memory), in a local event loop, so that the progress window repaints and its "取消"
// button works while nothing else can be done.
//
// Every download ends: it is refused before a byte is written when the server announces
// more than the cap, and stopped at the cap when it brings more; it fails when the whole
// takes longer than the deadline, or when a measuring window brings fewer bytes than the
// minimum (a trickling or stalled server); the operator may cancel it.

#include <QString>
#include <optional>

class QIODevice;
class ProgressSink;

// The largest file a download may bring (the program).
constexpr qint64 kMaxDownloadBytes = 256LL * 1024 * 1024;
// The whole download must be done within this time.
constexpr int kDownloadDeadlineMs = 10 * 60 * 1000;
// Each such window must bring at least kDownloadMinWindowBytes (512 bytes a second).
constexpr int kDownloadRateWindowMs = 30 * 1000;
constexpr qint64 kDownloadMinWindowBytes = 15 * 1024;

struct DownloadLimits {
  qint64 maxBytes = kMaxDownloadBytes;
  int deadlineMs = kDownloadDeadlineMs;
  int rateWindowMs = kDownloadRateWindowMs;
  qint64 minWindowBytes = kDownloadMinWindowBytes;
};

enum class DownloadResult {
  Done,
  Failed,    // no connection, HTTP error, too slow, past the deadline, a full device
  TooLarge,  // announced or grown beyond maxBytes
  Cancelled, // the operator cancelled in the progress window
};

// The percent of a download, rounded to the nearest whole percent, computed in 64 bits; no
// value when the total is unknown (0 or negative), so that the bar stays as it is.
std::optional<int> DownloadPercent(qint64 received, qint64 total);

// Downloads address (http or https only; no proxy for loopback hosts) into out, stepping
// progress (when given) in percent and asking it whether the operator cancelled. Needs a
// QCoreApplication; without one, or with another scheme, Failed.
DownloadResult DownloadUrlToFile(const QString &address, QIODevice &out, ProgressSink *progress,
                                 const DownloadLimits &limits = {});
