#include "app/doingform.h"

#include "app/selfupdate.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

TFMDoing::TFMDoing(QWidget *parent)
    : QWidget(parent,
              Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_title(new QLabel(kUpdatingTitle, this)),
      m_hint(new QLabel(QStringLiteral("(请勿进行其它操作，稍后自行启动)"), this)),
      m_bar(new QProgressBar(this)), m_blink(new QTimer(this)) {
  setWindowTitle(kUpdatingTitle);
  QFont bold = m_title->font();
  bold.setBold(true);
  m_title->setFont(bold);
  m_title->setAlignment(Qt::AlignCenter);
  m_hint->setStyleSheet(QStringLiteral("color: red;"));
  m_hint->setAlignment(Qt::AlignCenter);
  m_bar->setRange(0, 100);
  m_bar->setValue(0);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(m_title);
  layout->addWidget(m_hint);
  layout->addWidget(m_bar);
  resize(429, 110);

  // The title blinks: 400 ms shown, 400 ms hidden (its place is kept).
  m_blink->setInterval(400);
  connect(m_blink, &QTimer::timeout, this, [this] {
    QPalette p = m_title->palette();
    const bool shown = p.color(QPalette::WindowText).alpha() != 0;
    p.setColor(QPalette::WindowText,
               shown ? QColor(0, 0, 0, 0) : palette().color(QPalette::WindowText));
    m_title->setPalette(p);
  });
}

void TFMDoing::start(const QString &title, int totalParts) {
  if (!title.isEmpty())
    m_title->setText(title);
  reset(totalParts, 0);
  if (const QScreen *screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
  show();
  raise();
  m_blink->start();
  breathe();
}

void TFMDoing::reset(int totalParts, int partsComplete) {
  m_bar->setRange(0, qMax(1, totalParts));
  m_bar->setValue(qBound(0, partsComplete, m_bar->maximum()));
  breathe();
}

void TFMDoing::increase(int num) {
  m_bar->setValue(qBound(0, m_bar->value() + num, m_bar->maximum()));
  breathe();
}

void TFMDoing::setPercent(int percent) {
  m_bar->setRange(0, 100);
  m_bar->setValue(qBound(0, percent, 100));
  breathe();
}

void TFMDoing::finish() {
  m_blink->stop();
  hide();
}

int TFMDoing::percent() const {
  return m_bar->maximum() > 0 ? int(qint64(m_bar->value()) * 100 / m_bar->maximum()) : 0;
}

QString TFMDoing::titleText() const {
  return m_title->text();
}

void TFMDoing::closeEvent(QCloseEvent *event) {
  // Only the download that showed the window takes it away (finish() hides it).
  event->ignore();
}

void TFMDoing::breathe() {
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}
