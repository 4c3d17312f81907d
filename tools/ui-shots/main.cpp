// ui-shots: pictures of the client's windows on fixture data, rendered offscreen.
//
//   ui-shots --list                       the names, one a line
//   ui-shots --out DIR [--look S] [--bare] [--heavy] [NAME...]
//                                         one DIR/NAME.png per window (all without names,
//                                         the heavy ones with --heavy only); S is "luna"
//                                         (default) or "sapphire"
//
// Every window is drawn owned by a logged-in main window, as the program opens it, so that
// the main window's style sheet reaches it (the main window's own pictures and those of the
// demonstration program excepted).
//
// The offscreen platform draws no window frames, so a window with a title bar gets a
// plain frame drawn around its picture (its caption, and a close mark where it has a close
// box); --bare leaves the pictures as the widgets paint themselves. A shot that names
// controls also writes DIR/NAME.json with their places in the picture.
// A picture that comes out of one colour is reported and makes the exit status 1.

#include "shotwindows.h"
#include "uishot.h"

#include "app/clientprogram.h"
#include "ui/main/mainform.h"
#include "ui/widgets/looks.h"
#include "ui/widgets/modal.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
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

// Qt's offscreen platform reports every window request it cannot carry out; the rest goes
// on to the handler before.
QtMessageHandler g_previousHandler = nullptr;
void quietOffscreen(QtMsgType type, const QMessageLogContext &context, const QString &msg) {
  if (msg.startsWith(QStringLiteral("This plugin does not support")))
    return;
  if (g_previousHandler)
    g_previousHandler(type, context, msg);
  else
    std::fprintf(stderr, "%s\n", qPrintable(msg));
}

// The height of the title bar ui-shots draws for w, or 0 when w gets no frame.
int frameBar(const QWidget &w) {
  if (!w.isWindow() || (w.windowFlags() & Qt::FramelessWindowHint) || w.windowType() == Qt::Popup)
    return 0;
  return designPx(w.windowType() == Qt::Tool ? 22 : 30);
}

// Where the window's content lies in its framed picture: a one-pixel border and the bar.
QMargins frameMargins(const QWidget &w) {
  const int bar = frameBar(w);
  return bar ? QMargins(1, bar, 1, 1) : QMargins();
}

// The picture inside a simple window frame: a title bar in the style's colours with the
// caption, and a one-pixel border.
QImage framed(const QImage &content, const QWidget &w) {
  const int bar = frameBar(w);
  if (!bar)
    return content;
  const Qt::WindowFlags flags = w.windowFlags();
  const bool tool = w.windowType() == Qt::Tool;
  const QMargins m = frameMargins(w);
  QImage out(content.width() + m.left() + m.right(), content.height() + m.top() + m.bottom(),
             QImage::Format_ARGB32);
  const BrandLook &k = brandLook(activeBrandStyle());
  out.fill(k.border.darker(115));
  QPainter p(&out);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient g(0, 0, 0, bar);
  g.setColorAt(0, k.panelTop);
  g.setColorAt(1, k.panelBottom);
  p.fillRect(QRect(1, 1, out.width() - 2, bar - 1), g);
  int x = designPx(8);
  if (!tool) {
    const int icon = designPx(16);
    p.drawPixmap(x, (bar - icon) / 2, productEmblem(icon));
    x += icon + designPx(6);
  }
  QFont f = QApplication::font();
  f.setBold(true);
  p.setFont(f);
  p.setPen(k.panelText);
  const bool closeBox = (flags & Qt::WindowCloseButtonHint) || !(flags & Qt::CustomizeWindowHint);
  const int closeWidth = closeBox ? bar : 0;
  p.drawText(QRect(x, 0, out.width() - x - closeWidth, bar), Qt::AlignVCenter | Qt::AlignLeft,
             w.windowTitle());
  if (closeBox) {
    const int c = bar / 2;
    const int r = std::max(3, bar / 7);
    const QPoint mid(out.width() - closeWidth / 2 - 2, c);
    p.setPen(QPen(k.panelText, 1.6));
    p.drawLine(mid + QPoint(-r, -r), mid + QPoint(r, r));
    p.drawLine(mid + QPoint(-r, r), mid + QPoint(r, -r));
  }
  p.drawImage(QPoint(m.left(), m.top()), content);
  return out;
}

// Writes the places of the shot's controls in the picture as a JSON object.
bool writePlaces(const QString &path, const UiShot &shot, QWidget &w, QPoint offset) {
  QJsonObject places;
  for (const auto &[key, control] : shot.places(&w)) {
    if (!control)
      continue;
    const QPoint at = control->mapTo(&w, QPoint(0, 0)) + offset;
    places.insert(key, QJsonArray{at.x(), at.y(), control->width(), control->height()});
  }
  QFile f(path);
  return f.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
         f.write(QJsonDocument(places).toJson(QJsonDocument::Indented)) > 0;
}

int usage() {
  std::fputs("usage: ui-shots --list | ui-shots --out DIR [--look luna|sapphire] [--bare] "
             "[--heavy] [NAME...]\n",
             stderr);
  return 2;
}

// Gives a window without an owner the main window as its owner, as the program opens it;
// the main window itself and the demonstration program's windows stay as they are.
void ownByMainWindow(const UiShot &shot, QWidget &w) {
  if (w.parentWidget() || qobject_cast<Tmainform *>(&w) ||
      shot.name.startsWith(QStringLiteral("demo-")))
    return;
  w.setParent(shotOwner(), w.windowFlags() | Qt::Window);
}

} // namespace

int main(int argc, char **argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  g_previousHandler = qInstallMessageHandler(quietOffscreen);
  QApplication app(argc, argv);
  NameProgram(QStringLiteral("PelsaClient"));

  QStringList args = QCoreApplication::arguments().mid(1);
  QString outDir;
  BrandStyle style = BrandStyle::Luna;
  QStringList names;
  bool bare = false;
  bool heavy = false;
  for (qsizetype i = 0; i < args.size(); ++i) {
    const QString &a = args[i];
    if (a == QStringLiteral("--list")) {
      for (const UiShot *s : uiShots())
        std::printf("%s\n", qPrintable(s->name));
      return 0;
    }
    if (a == QStringLiteral("--out") && i + 1 < args.size()) {
      outDir = args[++i];
    } else if (a == QStringLiteral("--look") && i + 1 < args.size()) {
      const QString s = args[++i];
      if (s == QStringLiteral("luna"))
        style = BrandStyle::Luna;
      else if (s == QStringLiteral("sapphire"))
        style = BrandStyle::SapphireKamri;
      else
        return usage();
    } else if (a == QStringLiteral("--bare")) {
      bare = true;
    } else if (a == QStringLiteral("--heavy")) {
      heavy = true;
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
  applyInterfaceTexts();
  applyBrandStyle(style);
  // A window that runs a modal dialog of its own while it is pictured must not block.
  ModalHookScope noBlocking([](QDialog &) { return int(QDialog::Rejected); });

  int status = 0;
  for (const UiShot *shot : uiShots()) {
    if (names.isEmpty() ? shot->heavy && !heavy : !names.contains(shot->name))
      continue;
    std::unique_ptr<QWidget> w(shot->make());
    if (!w) {
      std::fprintf(stderr, "ui-shots: %s made no window\n", qPrintable(shot->name));
      status = 1;
      continue;
    }
    ownByMainWindow(*shot, *w);
    const QMargins margins = bare ? QMargins() : frameMargins(*w);
    if (shot->picture.isValid())
      w->setFixedSize(shot->picture.shrunkBy(margins));
    w->show();
    settle(150);
    const QImage content = w->grab().toImage();
    const QImage img = bare ? content : framed(content, *w);
    const QString path = QDir(outDir).filePath(shot->name + QStringLiteral(".png"));
    const QString placesPath = QDir(outDir).filePath(shot->name + QStringLiteral(".json"));
    if (shot->places &&
        !writePlaces(placesPath, *shot, *w, QPoint(margins.left(), margins.top()))) {
      std::fprintf(stderr, "ui-shots: cannot write %s\n", qPrintable(placesPath));
      status = 1;
    }
    if (!img.save(path)) {
      std::fprintf(stderr, "ui-shots: cannot write %s\n", qPrintable(path));
      status = 1;
    } else if (oneColour(content)) {
      std::fprintf(stderr, "ui-shots: %s is blank\n", qPrintable(path));
      status = 1;
    } else {
      std::printf("%s %dx%d\n", qPrintable(path), img.width(), img.height());
    }
    w.reset();
    settle(10);
  }
  freeShotOwner();
  return status;
}
