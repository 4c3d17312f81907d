#pragma once
// The bulletin of the live draw screen: a movable panel that lists the classes, the head
// teachers or the result per class. One at a time; the screen opens and closes it and
// moves it while the operator drags it.

#include "ui/livedraw/livedrawsetup.h"

#include <QFrame>
#include <QLabel>
#include <QList>
#include <QScrollArea>

class QProgressBar;
class TBan;
class TInst;

enum class TBuKind { buk目标班级, buk候任教师, buk抽签结果 };

// A link of the bulletin ("×关闭", "清除"): bold size 9 in blue, white under the mouse,
// hand cursor.
class TBuLink : public QLabel {
  Q_OBJECT
public:
  TBuLink(const QString &text, QWidget *parent);
signals:
  void clicked();

protected:
  void enterEvent(QEnterEvent *event) override;
  void leaveEvent(QEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;

private:
  void paintIn(const QColor &colour);
};

// One row of the list bulletins (and of the result of a head-teacher draw alone): the
// name of class FRow, of head teacher FRow, or the class and its drawn head teacher.
class TBuPlb : public QWidget {
  Q_OBJECT
public:
  TBuPlb(int row, const QString &left, const QString &right, QWidget *parent);
  qint8 FRow;
  const QString &leftText() const { return FLeft; }
  const QString &rightText() const { return FRight; }

protected:
  void paintEvent(QPaintEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;

private:
  QString FLeft; // the whole row when FRight is empty
  QString FRight;
};

// The bar of one class in the result bulletin: "【name(k人)】", in a joint run followed by
// "   班主任:" and its head teacher.
class TBuPlb结果班条 : public QLabel {
public:
  TBuPlb结果班条(TBan *ban, bool joint, QWidget *parent);
  TBan *ban;
};

// The details of one class: its students' SN1Xingming joined by ",".
class TBuPlb结果班详 : public QLabel {
public:
  TBuPlb结果班详(TBan *ban, QWidget *parent);
  TBan *ban;
};

// The bar's text for a class.
QString ResultBarText(const TBan &ban, bool joint);

// The scroll box of a bulletin.
class TBuScrb : public QScrollArea {
  Q_OBJECT
public:
  static constexpr int kWheelStep = 20;
  explicit TBuScrb(QWidget *parent);

  // Creates the rows of kind for the task; a result with students shows its build on
  // progress when the task has more than 10 classes.
  void 图表构建(TBuKind kind, const TInst &inst, const TLiveDrawKinds &kinds,
                QProgressBar *progress);
  void 图表销毁();

  QList<TBuPlb *> FRowArray_Plb;
  QList<std::pair<TBuPlb结果班条 *, TBuPlb结果班详 *>> FRowArray_TwoPlb;

protected:
  void wheelEvent(QWheelEvent *event) override;

private:
  int FWheelRest = 0;
};

// The bulletin panel, built hidden, centred on its parent, then shown.
class TBuPanel : public QFrame {
  Q_OBJECT
public:
  TBuPanel(QWidget *screen, TBuKind kind, const TInst &inst, const TLiveDrawKinds &kinds,
           QProgressBar *progress);

  TBuKind kind() const { return FKind; }
  QLabel *FlbTopic;
  TBuLink *FlbClose;
  TBuLink *FlbClear = nullptr;
  QLabel *FImgleft = nullptr;
  QLabel *Fimgright = nullptr;
  TBuScrb *FScrb;
  // The widgets whose left press starts a drag: the panel, title, scroll box, rows.
  QList<QWidget *> dragSources() const;
  // Centres the panel on the screen and keeps it inside area (the screen's free band
  // between its done label and its buttons): a band shorter than the panel's height takes
  // the difference off the scroll box, down to a box of two list rows.
  void fitInto(const QRect &area);

signals:
  void closeClicked();
  void clearClicked();

protected:
  void paintEvent(QPaintEvent *event) override;

private:
  TBuKind FKind;
};

// The title of a bulletin kind.
QString BulletinTitle(TBuKind kind);
