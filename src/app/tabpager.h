#pragma once
// A pager of a few pages under a row of tab titles (the login dialog's two ways in). Each
// title has a font of its own, which the owner sets when the active page changes; the
// active title is underlined in the style's accent colour.

#include <QFont>
#include <QList>
#include <QWidget>

class QStackedWidget;
class QToolButton;
class QHBoxLayout;

class TTabPager : public QWidget {
  Q_OBJECT
public:
  explicit TTabPager(QWidget *parent = nullptr);

  // Adds a page under caption; gives its index. The first page added is the active one.
  int AddPage(QWidget *page, const QString &caption);
  int PageCount() const;
  QWidget *Page(int index) const;
  QToolButton *TabButton(int index) const;

  int ActivePageIndex() const;
  // Makes the page active; currentChanged follows when it changes.
  void SetActivePageIndex(int index);

  void SetTabFont(int index, const QFont &font);
  QFont TabFont(int index) const;

signals:
  // The active page went from previous to current.
  void currentChanged(int previous, int current);

protected:
  void paintEvent(QPaintEvent *event) override;

private:
  QHBoxLayout *m_titles;
  QStackedWidget *m_stack;
  QList<QToolButton *> m_tabs;
};
