#include "app/download.h"

#include "foundation/progresssink.h"
#include "service/brandinfo.h"
#include "service/soapisr.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <cmath>
#include <memory>

std::optional<int> DownloadPercent(qint64 received, qint64 total) {
  if (total <= 0)
    return std::nullopt;
  const double percent = std::round(double(received) * 100.0 / double(total));
  return int(qBound(0.0, percent, 100.0));
}

bool DownloadUrlToFile(const QString &address, QIODevice &out, ProgressSink *progress,
                       qint64 maxBytes) {
  if (!QCoreApplication::instance() || !TBrandInfo::IsOpenableAddress(address))
    return false;
  const QUrl url(address);
  QNetworkAccessManager nam;
  if (isLoopbackHost(url.host()))
    nam.setProxy(QNetworkProxy::NoProxy);
  QNetworkRequest request(url);
  request.setTransferTimeout(kDownloadTimeoutMs);
  std::unique_ptr<QNetworkReply> reply(nam.get(request));

  bool failed = false;
  qint64 written = 0;
  auto take = [&] {
    const QByteArray chunk = reply->readAll();
    if (failed || chunk.isEmpty())
      return;
    if (written + chunk.size() > maxBytes || out.write(chunk) != chunk.size()) {
      failed = true;
      reply->abort();
      return;
    }
    written += chunk.size();
  };
  QEventLoop loop;
  QObject::connect(reply.get(), &QNetworkReply::readyRead, &loop, take);
  QObject::connect(reply.get(), &QNetworkReply::downloadProgress, &loop,
                   [&](qint64 received, qint64 total) {
                     if (!progress)
                       return;
                     if (const std::optional<int> p = DownloadPercent(received, total))
                       progress->setPercent(*p);
                   });
  QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
  if (!reply->isFinished())
    loop.exec(QEventLoop::ExcludeUserInputEvents);
  take();
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  return !failed && reply->error() == QNetworkReply::NoError && status >= 200 && status < 300;
}
