/*
 * Shows the progress of a download and records the operator's wish to stop it. The caller drives
 * it through the ProgressSink methods: start clears the state of an earlier run and shows the
 * window, the bar is moved during the work, and finish hides it. The cancel button stops nothing
 * itself; it sets m_cancelled, which the download has to poll through cancelRequested.
 */
#include "app/doingform.h"

#include "app/selfupdate.h"
#include "ui/widgets/looks.h"
#include "ui/widgets/partsbar.h"
#include "ui/widgets/shadowlabel.h"
#include "ui/widgets/windowplacement.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TFMDoing::TFMDoing(QWidget *parent)
    : QWidget(parent,
              Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName(QStringLiteral("FMDoing"));
  setWindowTitle(kUpdatingTitle);
  // Nothing but its button takes input while it is shown.
  setWindowModality(Qt::ApplicationModal);

  lbTitle = new ShadowLabel(kUpdatingTitle, this);
  lbTitle->setObjectName(QStringLiteral("lbTitle"));
  lbTitle->setFont(partFont(QStringLiteral("宋体"), 13, true));
  lbTitle->setTextColor(brandLook(activeBrandStyle()).accentDark);
  lbTitle->setBlinking(QColor(0, 255, 0), 400);
  lbTitle->setAlignment(Qt::AlignCenter);

  lbHint = new QLabel(QStringLiteral("(请勿进行其它操作，稍后自行启动)"), this);
  lbHint->setObjectName(QStringLiteral("lbHint"));
  lbHint->setFont(partFont(QStringLiteral("宋体"), 12));
  lbHint->setStyleSheet(QStringLiteral("color: red;"));
  lbHint->setAlignment(Qt::AlignCenter);

  ProgressBar1 = new TPartsBar(this);
  ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
  ProgressBar1->setShowPercent(true);
  ProgressBar1->setFixedHeight(designPx(20));

  btnCancel = new QPushButton(QStringLiteral("取消"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  btnCancel->setFixedWidth(designPx(80));
  // Without focus the button cannot be pressed from the keyboard, so Space or Enter does not
  // cancel a download.
  btnCancel->setFocusPolicy(Qt::NoFocus);
  connect(btnCancel, &QPushButton::clicked, this, [this] {
    m_cancelled = true;
    // Shows that the click was taken; start enables the button again.
    btnCancel->setEnabled(false);
  });

  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(designPx(22), designPx(12), designPx(22), designPx(14));
  layout->setSpacing(designPx(4));
  layout->addWidget(lbTitle);
  layout->addWidget(lbHint);
  layout->addWidget(ProgressBar1);
  layout->addSpacing(designPx(4));
  layout->addWidget(btnCancel, 0, Qt::AlignHCenter);
  setFixedSize(designPx(429), designPx(138));
}

void TFMDoing::start(const QString &title, int totalParts) {
  // An empty title keeps the text already shown.
  if (!title.isEmpty())
    lbTitle->setText(title);
  ProgressBar1->SetTotalParts(totalParts);
  ProgressBar1->SetPartsComplete(0);
  // Without this, a window used again after a cancel would stop the next download at once.
  m_cancelled = false;
  btnCancel->setEnabled(true);
  ensurePolished();
  centreOn(*this, nullptr);
  show();
  raise();
  breathe();
}

// Changes only the bar; a cancel already asked for stays in force.
void TFMDoing::reset(int totalParts, int partsComplete) {
  ProgressBar1->SetTotalParts(totalParts);
  ProgressBar1->SetPartsComplete(partsComplete);
  breathe();
}

void TFMDoing::increase(int num) {
  ProgressBar1->SetPartsComplete(ProgressBar1->PartsComplete() + num);
  breathe();
}

void TFMDoing::setPercent(int percent) {
  // The total is set each time because start or reset may have chosen another one. The value is
  // held to 0..100, so 130 shows as 100.
  ProgressBar1->SetTotalParts(100);
  ProgressBar1->SetPartsComplete(qBound(0, percent, 100));
  breathe();
}

void TFMDoing::finish() {
  hide();
}

// hide() sends no close event, so finish still works although closing is refused here.
void TFMDoing::closeEvent(QCloseEvent *event) {
  // Only the download that showed the window takes it away (finish() hides it).
  event->ignore();
}

void TFMDoing::keyPressEvent(QKeyEvent *event) {
  // Escape and the like do nothing; only the button cancels a download.
  event->accept();
}
