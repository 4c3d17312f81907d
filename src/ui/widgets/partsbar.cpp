/*
 * Scales the completed count to a bar with a fixed range of 0 to 1000; both setters end in
 * refresh(), which keeps bar and text in step.
 */
#include "ui/widgets/partsbar.h"

#include <algorithm>

namespace {
constexpr int kResolution = 1000;
}

TPartsBar::TPartsBar(QWidget *parent) : QProgressBar(parent) {
  setRange(0, kResolution);
  setTextVisible(false);
  refresh();
}

void TPartsBar::SetTotalParts(int v) {
  m_total = v;
  refresh();
}

void TPartsBar::SetPartsComplete(int v) {
  m_complete = v;
  refresh();
}

int TPartsBar::Percent() const {
  if (m_total <= 0 || m_complete <= 0)
    return 0;
  // The 64-bit product cannot overflow for large counts; 1 of 3 gives 33.
  return int(std::min<qint64>(100, qint64(m_complete) * 100 / m_total));
}

void TPartsBar::SetPercent(int percent) {
  // Rounds down: 50 percent of 7 stores 3, which Percent() then reads as 42.
  SetPartsComplete(int(qint64(std::clamp(percent, 0, 100)) * std::max(m_total, 0) / 100));
}

void TPartsBar::setShowPercent(bool show) {
  setTextVisible(show);
}

void TPartsBar::refresh() {
  const qint64 share =
      m_total <= 0 ? 0
                   : std::clamp<qint64>(qint64(m_complete) * kResolution / m_total, 0, kResolution);
  setValue(int(share));
  setFormat(QString::number(Percent()) + QStringLiteral("%"));
}
