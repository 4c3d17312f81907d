/*
 * Fetches one address into a device while a local event loop keeps the program responsive. Network
 * signals and a repeating timer run inside that loop: take moves arrived bytes to the device, and
 * the timer checks for cancel, deadline and rate. Both end the transfer through stop, which
 * records the first reason in stopped. After the loop the remaining bytes are taken, and only then
 * is the result decided. On any result but Done, the device may hold part of a file.
 */
#include "app/download.h"

#include "foundation/progresssink.h"
#include "service/brandinfo.h"
#include "service/soapisr.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <cmath>
#include <memory>

namespace {

// What the reply may hold in memory before it is written out.
constexpr qint64 kReadBufferBytes = 1 << 20;
// How often the deadline, the rate and the cancel button are looked at.
constexpr int kCheckMs = 100;

} // namespace

// Worked in floating point, so the product cannot overflow: 2 of 3 bytes give 66.67 and so 67.
// More received than announced is held at 100.
std::optional<int> DownloadPercent(qint64 received, qint64 total) {
  if (total <= 0)
    return std::nullopt;
  const double percent = std::round(double(received) * 100.0 / double(total));
  return int(qBound(0.0, percent, 100.0));
}

DownloadResult DownloadUrlToFile(const QString &address, QIODevice &out, ProgressSink *progress,
                                 const DownloadLimits &limits) {
  if (!QCoreApplication::instance() || !TBrandInfo::IsOpenableAddress(address))
    return DownloadResult::Failed;
  const QUrl url(address);
  QNetworkAccessManager nam;
  if (isLoopbackHost(url.host()))
    nam.setProxy(QNetworkProxy::NoProxy);
  QNetworkRequest request(url);
  // Qt aborts the request when no bytes move for this long. Zero would switch the timeout off,
  // hence at least 1.
  request.setTransferTimeout(qMax(1, limits.rateWindowMs));
  // Declared after nam, so the reply is destroyed before its manager.
  std::unique_ptr<QNetworkReply> reply(nam.get(request));
  reply->setReadBufferSize(kReadBufferBytes);

  std::optional<DownloadResult> stopped;
  qint64 written = 0;
  QEventLoop loop;
  auto stop = [&](DownloadResult why) {
    if (stopped)
      return;
    // Set before abort, because abort emits finished at once and may run the handlers here; they
    // see stopped and do nothing, and the first reason is kept.
    stopped = why;
    reply->abort();
    loop.quit();
  };
  auto take = [&] {
    if (stopped)
      return;
    const QByteArray chunk = reply->readAll();
    if (chunk.isEmpty())
      return;
    // Tested before writing, so the device never gets more than the cap: with a cap of 100, 90
    // written and a chunk of 20, the download stops with 90 in the device.
    if (written + chunk.size() > limits.maxBytes)
      return stop(DownloadResult::TooLarge);
    if (out.write(chunk) != chunk.size())
      return stop(DownloadResult::Failed);
    written += chunk.size();
  };
  // The announced length is known before the body: a file beyond the cap is not fetched.
  QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, &loop, [&] {
    // A server may leave the length out; then only the cap in take applies.
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid() && length.toLongLong() > limits.maxBytes)
      stop(DownloadResult::TooLarge);
  });
  QObject::connect(reply.get(), &QNetworkReply::readyRead, &loop, take);
  QObject::connect(reply.get(), &QNetworkReply::downloadProgress, &loop,
                   [&](qint64 received, qint64 total) {
                     if (!progress || stopped)
                       return;
                     if (const std::optional<int> p = DownloadPercent(received, total))
                       progress->setPercent(*p);
                   });
  QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);

  QElapsedTimer clock;
  clock.start();
  qint64 windowStart = 0;
  qint64 windowBytes = 0;
  QTimer check;
  check.setInterval(kCheckMs);
  QObject::connect(&check, &QTimer::timeout, &loop, [&] {
    if (progress && progress->cancelRequested())
      return stop(DownloadResult::Cancelled);
    const qint64 now = clock.elapsed();
    if (now > limits.deadlineMs)
      return stop(DownloadResult::Failed);
    // With the default limits, a window that begins at 100000 bytes must reach 115360 by its end,
    // or the download fails. The next window starts from the count reached.
    if (now - windowStart >= limits.rateWindowMs) {
      if (written - windowBytes < limits.minWindowBytes)
        return stop(DownloadResult::Failed);
      windowStart = now;
      windowBytes = written;
    }
  });
  check.start();
  // A quit before exec has no effect, so a reply already finished or stopped must not enter the
  // loop.
  if (!reply->isFinished() && !stopped)
    // The progress window, the only window during the start-up, takes the operator's
    // cancel; without one nothing may be clicked meanwhile.
    loop.exec(progress ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
  check.stop();
  // Bytes may still lie in the reply's buffer when finished arrives. This take can itself set
  // stopped, so the test follows it.
  take();
  if (stopped)
    return *stopped;
  // Without an HTTP answer the attribute is empty and gives 0, which counts as failed.
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  return reply->error() == QNetworkReply::NoError && status >= 200 && status < 300
             ? DownloadResult::Done
             : DownloadResult::Failed;
}
