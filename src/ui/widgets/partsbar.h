#pragma once
// The bar of the progress windows: total parts, completed parts and their percent, as the
// work counts them. Shown as a share of the bar (no busy animation for a total of 0).

#include <QProgressBar>

class TPartsBar : public QProgressBar {
  Q_OBJECT
public:
  explicit TPartsBar(QWidget *parent = nullptr);

  int TotalParts() const { return m_total; }
  void SetTotalParts(int v);
  int PartsComplete() const { return m_complete; }
  void SetPartsComplete(int v);
  // Completed parts as a whole percent of the total (0 for a total of 0 or less, at most 100).
  int Percent() const;
  // Sets the completed parts to percent of the total.
  void SetPercent(int percent);
  // Shows the percent as text on the bar.
  void setShowPercent(bool show);

private:
  void refresh();
  int m_total = 100;
  int m_complete = 0;
};
