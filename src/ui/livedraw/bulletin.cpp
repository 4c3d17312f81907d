/*
 * Builds, paints and drives the bulletin panel. The TBuPanel constructor lays out title, links and
 * ornaments, then has its TBuScrb build one content widget with the rows, and only then shows
 * itself. Class lists, teacher lists and a teacher-only result use fixed-height TBuPlb rows; a
 * result with students uses a bar and a details label per class in a layout. Names and counts are
 * copied into the widgets while they are built, so a changed result needs a new build. The panel
 * never closes or moves itself on a click: it emits signals, and dragSources() tells the owner
 * which widgets to watch.
 */
#include "ui/livedraw/bulletin.h"

#include "model/ban.h"
#include "model/bzr.h"
#include "model/inst.h"
#include "model/student.h"
#include "ui/livedraw/livedrawpictures.h"
#include "ui/livedraw/moviescreen.h"
#include "ui/widgets/looks.h"

#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>

namespace {

// The style sheet in the TBuScrb constructor repeats kPanel and kLink as literal rgb values, so a
// change here has to be made there too.
const QColor kPanel(1, 30, 108);
const QColor kPanelFrame(8, 73, 197);
const QColor kLink(57, 123, 247);

// Sets the colour through the palette, which a style sheet rule for the same label would override.
// The links are children of the panel, not of the scroll box, so the box's white QLabel rule does
// not reach them.
void setTextColour(QLabel *label, const QColor &colour) {
  QPalette pal = label->palette();
  pal.setColor(QPalette::WindowText, colour);
  label->setPalette(pal);
}

QLabel *whiteLabel(const QString &text, double points, bool bold, QWidget *parent) {
  auto *l = new QLabel(text, parent);
  l->setTextFormat(Qt::PlainText);
  l->setFont(LiveFont(points, bold));
  l->setAttribute(Qt::WA_TranslucentBackground);
  setTextColour(l, Qt::white);
  return l;
}

// The rows' ground inside the scroll box: painted in the panel's colour by the widget
// itself, so that no owner's style sheet can give it another.
class TBuContent : public QWidget {
public:
  // The object name is what the "QWidget#buContent" rule in the scroll box's style sheet matches.
  TBuContent() { setObjectName(QStringLiteral("buContent")); }

protected:
  void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), kPanel); }
};

} // namespace

QString BulletinTitle(TBuKind kind) {
  switch (kind) {
  case TBuKind::buk目标班级:
    return QStringLiteral("班级名单");
  case TBuKind::buk候任教师:
    return QStringLiteral("教师名单");
  case TBuKind::buk抽签结果:
    return QStringLiteral("抽签结果");
  }
  // Reached only by a value outside the enumeration; the three kinds return above.
  return QString();
}

QString ResultBarText(const TBan &ban, bool joint) {
  // With 45 students in class A the text is "【A(45人)】". In a joint run the head teacher part
  // follows even when none is settled, and then ends after the colon.
  QString text = QStringLiteral("【") + ban.Name() + QStringLiteral("(") +
                 QString::number(ban.SettledStudents.size()) + QStringLiteral("人)】");
  if (joint)
    text += QStringLiteral("   班主任:") + (ban.SettledBzr ? ban.SettledBzr->Name() : QString());
  return text;
}

// The label is sized to its text here because the panel places the close link by its width,
// measured from the right edge.
TBuLink::TBuLink(const QString &text, QWidget *parent) : QLabel(text, parent) {
  setTextFormat(Qt::PlainText);
  setFont(LiveFont(9, true));
  setCursor(Qt::PointingHandCursor);
  paintIn(kLink);
  adjustSize();
}

void TBuLink::paintIn(const QColor &colour) {
  setTextColour(this, colour);
}

void TBuLink::enterEvent(QEnterEvent *event) {
  paintIn(Qt::white);
  QLabel::enterEvent(event);
}

void TBuLink::leaveEvent(QEvent *event) {
  paintIn(kLink);
  QLabel::leaveEvent(event);
}

void TBuLink::mouseReleaseEvent(QMouseEvent *event) {
  // Fires on release, and only while the pointer is still inside, so pulling the mouse off the
  // link before letting go cancels the click.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
    emit clicked();
}

TBuPlb::TBuPlb(int row, const QString &left, const QString &right, QWidget *parent)
    : QWidget(parent), FRow(qint8(row)), FLeft(left), FRight(right) {
  // The row paints nothing but its text, so the content widget's ground shows through.
  setAttribute(Qt::WA_TranslucentBackground);
  setFont(LiveFont(18, true));
}

void TBuPlb::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.setPen(Qt::white);
  p.setFont(font());
  // An empty right text means a single centred name. A drawn class without a head teacher
  // therefore also gets the whole row for its name.
  if (FRight.isEmpty()) {
    p.drawText(rect(), Qt::AlignCenter, FLeft);
    return;
  }
  // The right half takes the odd pixel: a width of 281 gives 140 and 141, so the halves always
  // fill the row.
  const int half = width() / 2;
  p.drawText(QRect(0, 0, half, height()), Qt::AlignCenter, FLeft);
  p.drawText(QRect(half, 0, width() - half, height()), Qt::AlignCenter, FRight);
}

// The row's parent is the content widget and the viewport lies above that, so the scroll box has
// to be searched for up the parent chain. The base call then lets the press travel on as for a
// plain widget.
void TBuPlb::mousePressEvent(QMouseEvent *event) {
  // A click on a row focuses the scroll box.
  for (QWidget *w = parentWidget(); w; w = w->parentWidget())
    if (auto *scrb = qobject_cast<TBuScrb *>(w)) {
      scrb->setFocus(Qt::MouseFocusReason);
      break;
    }
  QWidget::mousePressEvent(event);
}

TBuPlb结果班条::TBuPlb结果班条(TBan *ban, bool joint, QWidget *parent)
    : QLabel(ResultBarText(*ban, joint), parent), ban(ban) {
  // Plain text keeps a class name with markup characters from being read as rich text.
  setTextFormat(Qt::PlainText);
  setFont(LiveFont(16, true));
  setAlignment(Qt::AlignCenter);
  setFixedHeight(designPx(50));
  setAttribute(Qt::WA_TranslucentBackground);
  setTextColour(this, Qt::white);
}

TBuPlb结果班详::TBuPlb结果班详(TBan *ban, QWidget *parent)
    : QLabel(ban->SettledStudents.GetSS_SN1Xingming(), parent), ban(ban) {
  setTextFormat(Qt::PlainText);
  setFont(LiveFont(12, false));
  // The joined student names are one long string; wrapping lets the label grow in height instead
  // of width, as the box has no horizontal scroll bar.
  setWordWrap(true);
  setAttribute(Qt::WA_TranslucentBackground);
  setTextColour(this, Qt::white);
}

TBuScrb::TBuScrb(QWidget *parent) : QScrollArea(parent) {
  setFrameShape(QFrame::NoFrame);
  setFocusPolicy(Qt::ClickFocus);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  QPalette pal = viewport()->palette();
  pal.setColor(QPalette::Window, kPanel);
  viewport()->setPalette(pal);
  viewport()->setAutoFillBackground(true);
  // The box's own rules come before those of any owner (the main window's style sheet would
  // otherwise give the viewport its light ground under the white texts).
  setStyleSheet(QStringLiteral(
      "QWidget#qt_scrollarea_viewport, QWidget#buContent { background: rgb(1,30,108); }"
      "QLabel { color: white; background: transparent; }"
      "QScrollBar:vertical { background: rgb(1,24,88); width: 10px; margin: 0; border: none; }"
      "QScrollBar::handle:vertical { background: rgb(57,123,247); min-height: 24px;"
      " border-radius: 5px; }"
      "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
      "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }"));
}

void TBuScrb::图表构建(TBuKind kind, const TInst &inst, const TLiveDrawKinds &kinds,
                       QProgressBar *progress) {
  // Earlier rows go first, so a repeated call replaces the content instead of appending to the row
  // lists.
  图表销毁();
  auto *content = new TBuContent;
  const QList<TBan *> bans = inst.Bans() ? inst.Bans()->Items() : QList<TBan *>();
  // Rows are capped at 128, which keeps the index within 0..127, the range FRow can hold as a
  // qint8.
  const int rowCount = int(std::min<qsizetype>(bans.size(), 128));
  const bool withStudents = kind == TBuKind::buk抽签结果 && kinds.students;
  if (!withStudents) {
    const int rowH = designPx(60);
    for (int r = 0; r < rowCount; ++r) {
      QString left;
      QString right;
      switch (kind) {
      case TBuKind::buk目标班级:
        left = bans[r]->Name();
        break;
      case TBuKind::buk候任教师:
        // The number of rows comes from the classes, so a shorter teacher list leaves the
        // remaining rows blank instead of reading past its end.
        if (r < inst.Bzrs().Count())
          left = inst.Bzrs().Items().at(r)->Name();
        break;
      case TBuKind::buk抽签结果:
        left = bans[r]->Name();
        right = bans[r]->SettledBzr ? bans[r]->SettledBzr->Name() : QString();
        break;
      }
      auto *row = new TBuPlb(r, left, right, content);
      row->setGeometry(designPx(20), rowH * r, designPx(280), rowH);
      FRowArray_Plb.append(row);
    }
    // These rows are placed by hand without a layout, so the minimum height is what makes the box
    // scroll. Ten classes give ten times the row height; the width follows the viewport.
    content->setMinimumHeight(rowH * rowCount);
    setWidgetResizable(true);
    setWidget(content);
    return;
  }
  auto *box = new QVBoxLayout(content);
  box->setContentsMargins(0, 0, designPx(4), designPx(8));
  box->setSpacing(designPx(2));
  // The bar is optional: null, or ten classes or fewer, builds without it. It is centred in its
  // own parent, not in the panel, which is still hidden at this point.
  const bool showProgress = progress && bans.size() > 10;
  if (showProgress) {
    progress->setRange(0, int(bans.size()));
    progress->setValue(0);
    QWidget *screen = progress->parentWidget();
    progress->move((screen->width() - progress->width()) / 2,
                   screen->height() / 2 - progress->height() / 2);
    progress->raise();
    progress->show();
  }
  const bool joint = kinds.students && kinds.teachers;
  for (qsizetype i = 0; i < bans.size(); ++i) {
    auto *bar = new TBuPlb结果班条(bans[i], joint, content);
    auto *details = new TBuPlb结果班详(bans[i], content);
    box->addWidget(bar);
    box->addWidget(details);
    FRowArray_TwoPlb.append({bar, details});
    if (showProgress) {
      progress->setValue(int(i) + 1);
      // The loop does not return to the event loop, so the bar has to be repainted directly for
      // each step to show.
      progress->repaint();
    }
  }
  // The stretch takes up spare height, so a few classes stay at the top instead of being spread
  // over the box.
  box->addStretch(1);
  if (showProgress)
    progress->hide();
  setWidgetResizable(true);
  // The content is handed over after its layout is filled, as QScrollArea expects; from here the
  // scroll area owns it and, through it, the rows.
  setWidget(content);
}

void TBuScrb::图表销毁() {
  // The lists hold plain pointers to children of the content widget, so they are emptied before it
  // goes. takeWidget() passes ownership back to the caller, hence the delete; with no content it
  // deletes null, which does nothing.
  FRowArray_Plb.clear();
  FRowArray_TwoPlb.clear();
  delete takeWidget();
}

void TBuScrb::wheelEvent(QWheelEvent *event) {
  // Whole notches of 120; a forward turn scrolls up.
  FWheelRest += event->angleDelta().y();
  // Fine wheels send parts of a notch, and the rest is kept for the next event. Three turns of 50
  // add up to 150: one notch scrolls up by kWheelStep and 30 remain. Division truncates toward
  // zero, so downward turns behave the same with negative values.
  const int notches = FWheelRest / 120;
  FWheelRest -= notches * 120;
  if (notches != 0)
    verticalScrollBar()->setValue(verticalScrollBar()->value() - notches * kWheelStep);
  // Accepted even when nothing moved, so the turn does not go on to the widgets behind the box.
  event->accept();
}

TBuPanel::TBuPanel(QWidget *screen, TBuKind kind, const TInst &inst, const TLiveDrawKinds &kinds,
                   QProgressBar *progress)
    : QFrame(screen), FKind(kind) {
  // Hidden while the rows are built, so that no half-filled panel shows and the progress bar has
  // the screen to itself.
  hide();
  setFrameShape(QFrame::NoFrame);
  resize(designPx(440), designPx(552));
  move((screen->width() - width()) / 2, (screen->height() - height()) / 2);

  FlbTopic = whiteLabel(BulletinTitle(kind), 24, true, this);
  FlbTopic->adjustSize();
  FlbTopic->move(designPx(160), designPx(21));

  FlbClose = new TBuLink(QStringLiteral("×关闭"), this);
  FlbClose->move(width() - FlbClose->width() - designPx(50), designPx(10));
  connect(FlbClose, &TBuLink::clicked, this, &TBuPanel::closeClicked);

  if (kind == TBuKind::buk抽签结果) {
    const QSize ornament(designPx(30), designPx(33));
    FImgleft = new QLabel(this);
    FImgleft->setPixmap(BulletinOrnament(ornament, false));
    // The ornaments hang on the title's measured position and width, so the title must be sized
    // and moved before this.
    FImgleft->setGeometry(FlbTopic->x() - ornament.width(), FlbTopic->y() + designPx(5),
                          ornament.width(), ornament.height());
    Fimgright = new QLabel(this);
    Fimgright->setPixmap(BulletinOrnament(ornament, true));
    Fimgright->setGeometry(FlbTopic->x() + FlbTopic->width(), FlbTopic->y() + designPx(5),
                           ornament.width(), ornament.height());
    FlbClear = new TBuLink(QStringLiteral("清除"), this);
    FlbClear->move(designPx(30), designPx(10));
    connect(FlbClear, &TBuLink::clicked, this, &TBuPanel::clearClicked);
  }

  FScrb = new TBuScrb(this);
  FScrb->setGeometry(designPx(60), designPx(100), designPx(320), designPx(380));
  FScrb->图表构建(kind, inst, kinds, progress);
  show();
}

void TBuPanel::fitInto(const QRect &area) {
  const int designH = designPx(552);
  const int boxH = designPx(380);
  // In design units the height runs from 292 (552 - 380 + 120) to 552. A band of 400 gives a panel
  // of 400 and a box of 380 - 152 = 228; a band of 200 still gives 292, with a box of 120.
  const int h = std::clamp(area.height(), designH - boxH + designPx(120), designH);
  resize(width(), h);
  FScrb->resize(FScrb->width(), boxH - (designH - h));
  const QWidget *screen = parentWidget();
  int y = (screen->height() - h) / 2;
  // When even the smallest panel is taller than the band, the clamp's lower bound would exceed its
  // upper one, so the panel just stays centred. The + 1 is there because QRect::bottom() is the
  // last row inside.
  if (h <= area.height())
    y = std::clamp(y, area.top(), area.bottom() + 1 - h);
  move((screen->width() - width()) / 2, y);
}

QList<QWidget *> TBuPanel::dragSources() const {
  // The viewport is listed besides the box because it is what receives the mouse there. The links
  // are left out. The list is a snapshot: rows built later are not in it.
  QList<QWidget *> out{const_cast<TBuPanel *>(this), FlbTopic, FScrb, FScrb->viewport()};
  if (QWidget *content = FScrb->widget()) {
    out.append(content);
    for (QWidget *row : content->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
      out.append(row);
  }
  return out;
}

void TBuPanel::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.fillRect(rect(), kPanel);
  const int frame = designPx(5);
  p.setPen(QPen(kPanelFrame, frame));
  p.setBrush(Qt::NoBrush);
  // A pen is centred on its line, so the rectangle is inset by half the pen on each side. At a
  // width of 5 that is 2 on the left and top and 3 on the right and bottom, which keeps the whole
  // frame visible.
  p.drawRect(rect().adjusted(frame / 2, frame / 2, -(frame + 1) / 2, -(frame + 1) / 2));
}
