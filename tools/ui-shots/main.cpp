// ui-shots: pictures of the client's windows on fixture data, rendered offscreen.
//
//   ui-shots --list                       the names, one a line
//   ui-shots --out DIR [--style S] [NAME...]
//                                         one DIR/NAME.png per window (all without names);
//                                         S is "luna" (default) or "sapphire"
//
// A picture that comes out of one colour is reported and makes the exit status 1.

#include "uishot.h"

#include "ui/widgets/looks.h"
#include "ui/widgets/modal.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPixmap>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

void settle(int ms) {
  QElapsedTimer t;
  t.start();
  do {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(5);
  } while (t.elapsed() < ms);
}

bool oneColour(const QImage &img) {
  if (img.isNull())
    return true;
  const QRgb first = img.pixel(0, 0);
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (img.pixel(x, y) != first)
        return false;
  return true;
}

int usage() {
  std::fputs("usage: ui-shots --list | ui-shots --out DIR [--style luna|sapphire] [NAME...]\n",
             stderr);
  return 2;
}

} // namespace

int main(int argc, char **argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("PelsaClient"));
  QApplication::setApplicationDisplayName(QStringLiteral("PelsaClient"));

  QStringList args = QCoreApplication::arguments().mid(1);
  QString outDir;
  BrandStyle style = BrandStyle::Luna;
  QStringList names;
  for (qsizetype i = 0; i < args.size(); ++i) {
    const QString &a = args[i];
    if (a == QStringLiteral("--list")) {
      for (const UiShot *s : uiShots())
        std::printf("%s\n", qPrintable(s->name));
      return 0;
    }
    if (a == QStringLiteral("--out") && i + 1 < args.size()) {
      outDir = args[++i];
    } else if (a == QStringLiteral("--style") && i + 1 < args.size()) {
      const QString s = args[++i];
      if (s == QStringLiteral("luna"))
        style = BrandStyle::Luna;
      else if (s == QStringLiteral("sapphire"))
        style = BrandStyle::SapphireKamri;
      else
        return usage();
    } else if (a.startsWith(u'-')) {
      return usage();
    } else {
      names.append(a);
    }
  }
  if (outDir.isEmpty())
    return usage();
  for (const QString &n : names)
    if (std::none_of(uiShots().begin(), uiShots().end(),
                     [&](const UiShot *s) { return s->name == n; })) {
      std::fprintf(stderr, "ui-shots: no window named %s (see --list)\n", qPrintable(n));
      return 2;
    }
  if (!QDir().mkpath(outDir)) {
    std::fprintf(stderr, "ui-shots: cannot make %s\n", qPrintable(outDir));
    return 2;
  }

  applyInterfaceFonts();
  applyBrandStyle(style);
  // A window that runs a modal dialog of its own while it is pictured must not block.
  ModalHookScope noBlocking([](QDialog &) { return int(QDialog::Rejected); });

  int status = 0;
  for (const UiShot *shot : uiShots()) {
    if (!names.isEmpty() && !names.contains(shot->name))
      continue;
    std::unique_ptr<QWidget> w(shot->make());
    if (!w) {
      std::fprintf(stderr, "ui-shots: %s made no window\n", qPrintable(shot->name));
      status = 1;
      continue;
    }
    w->show();
    settle(150);
    const QImage img = w->grab().toImage();
    const QString path = QDir(outDir).filePath(shot->name + QStringLiteral(".png"));
    if (!img.save(path)) {
      std::fprintf(stderr, "ui-shots: cannot write %s\n", qPrintable(path));
      status = 1;
    } else if (oneColour(img)) {
      std::fprintf(stderr, "ui-shots: %s is blank\n", qPrintable(path));
      status = 1;
    } else {
      std::printf("%s %dx%d\n", qPrintable(path), img.width(), img.height());
    }
    w.reset();
    settle(10);
  }
  return status;
}
