/*
 * Keeps a row of title buttons and a stack of pages in step. Pages are only appended, so one index
 * serves for the button in m_tabs, its place in the row and the page in m_stack. Clicks and
 * callers both go through SetActivePageIndex, which sets the checked titles, switches the stack
 * and emits currentChanged; paintEvent then derives the underline from the stack's index.
 */
#include "app/tabpager.h"

#include "ui/widgets/looks.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

TTabPager::TTabPager(QWidget *parent) : QWidget(parent) {
  m_titles = new QHBoxLayout;
  m_titles->setContentsMargins(0, 0, 0, 0);
  m_titles->setSpacing(designPx(18));
  // This stretch stays last and pushes the titles to the left.
  m_titles->addStretch();
  m_stack = new QStackedWidget(this);
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(designPx(10));
  layout->addLayout(m_titles);
  layout->addWidget(m_stack, 1);
}

int TTabPager::AddPage(QWidget *page, const QString &caption) {
  const int index = int(m_tabs.size());
  auto *tab = new QToolButton(this);
  tab->setObjectName(QStringLiteral("tab%1").arg(index));
  tab->setText(caption);
  tab->setCheckable(true);
  tab->setAutoRaise(true);
  tab->setCursor(Qt::PointingHandCursor);
  tab->setChecked(index == 0);
  const BrandLook &look = brandLook(activeBrandStyle());
  tab->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; "
                                    "padding: 2px 2px 6px 2px; color: %1; }"
                                    "QToolButton:checked { color: %2; }"
                                    "QToolButton:hover { color: %2; }")
                         .arg(look.text.lighter(180).name(), look.accentDark.name()));
  // The index is captured by value and stays right because no page is ever removed or moved.
  connect(tab, &QToolButton::clicked, this, [this, index] { SetActivePageIndex(index); });
  // Inserting at index lands before the stretch: the third title goes in at 2 and the stretch
  // moves to 3.
  m_titles->insertWidget(index, tab);
  m_tabs.append(tab);
  m_stack->addWidget(page);
  return index;
}

int TTabPager::PageCount() const {
  return int(m_tabs.size());
}

QWidget *TTabPager::Page(int index) const {
  return m_stack->widget(index);
}

QToolButton *TTabPager::TabButton(int index) const {
  return m_tabs.value(index);
}

int TTabPager::ActivePageIndex() const {
  return m_stack->currentIndex();
}

void TTabPager::SetActivePageIndex(int index) {
  const int previous = ActivePageIndex();
  // Runs before the early return on purpose: clicking the active title has just unchecked it, and
  // this checks it again although no page changes.
  for (int i = 0; i < m_tabs.size(); ++i)
    m_tabs[i]->setChecked(i == index);
  if (index == previous || index < 0 || index >= m_tabs.size())
    return;
  m_stack->setCurrentIndex(index);
  // The underline belongs to the pager, not to the buttons, so the pager must be repainted too.
  update();
  // Emitted after the switch, so a slot that calls ActivePageIndex gets the new index.
  emit currentChanged(previous, index);
}

void TTabPager::SetTabFont(int index, const QFont &font) {
  if (QToolButton *tab = m_tabs.value(index)) {
    tab->setFont(font);
    tab->adjustSize();
  }
}

QFont TTabPager::TabFont(int index) const {
  const QToolButton *tab = m_tabs.value(index);
  return tab ? tab->font() : font();
}

void TTabPager::paintEvent(QPaintEvent *event) {
  QWidget::paintEvent(event);
  // A hairline under the titles, the active title underlined.
  QPainter p(this);
  const BrandLook &look = brandLook(activeBrandStyle());
  if (m_tabs.isEmpty())
    return;
  const int lineY = m_tabs.first()->geometry().bottom();
  p.fillRect(QRect(0, lineY, width(), 1), look.border.lighter(115));
  if (const QToolButton *active = m_tabs.value(ActivePageIndex())) {
    const QRect g = active->geometry();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(look.accent);
    // The bar ends level with the hairline: with lineY 30 and sizes of 2 and 3 pixels it fills
    // rows 28 to 30. It lies under the title button, which is painted later, so it shows only
    // because the style sheet keeps the button's background transparent.
    p.drawRoundedRect(QRectF(g.left(), lineY - designPx(2), g.width(), designPx(3)), 1.5, 1.5);
  }
}
