#pragma once
// The main window's pictures: the command icons, the contact picture, the start picture
// shown while no task is open, and the panels with their gradients. All are painted, in the
// colours of the active brand style.

#include <QColor>
#include <QIcon>
#include <QWidget>

enum class TCommandIcon {
  NewTask,
  OpenTask,
  SaveTask,
  Export,
  Mexpr,
  StudentDivision,
  Adjust,
  TeacherDraw,
  Paike,
  Help,
  Homepage,
  LeaveWord,
  About,
  Contact,
};

// The icon of a command: a white sign on a rounded tile of the command's own colour.
QIcon commandIcon(TCommandIcon kind);

// A panel painted with a vertical gradient (from top to bottom), or one colour when both are
// the same.
class TGradientPanel : public QWidget {
public:
  explicit TGradientPanel(QWidget *parent = nullptr);
  void setGradient(const QColor &top, const QColor &bottom);
  QColor top() const { return m_top; }
  QColor bottom() const { return m_bottom; }

protected:
  void paintEvent(QPaintEvent *event) override;

private:
  QColor m_top;
  QColor m_bottom;
};

// The start picture "分班从此简单": the product emblem and its line over a light background.
// Image 0 is the light picture of the "Luna" style, image 1 the other style's.
class TStartPicture : public QWidget {
public:
  explicit TStartPicture(QWidget *parent = nullptr);
  void setImageIndex(int index);
  int imageIndex() const { return m_index; }

protected:
  void paintEvent(QPaintEvent *event) override;

private:
  int m_index = 0;
};
