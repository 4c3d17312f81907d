#pragma once
// Small parts the task dialogs share: the read-only report list, the row of buttons at a
// dialog's foot and the green notice at a dialog's head.

#include <QList>
#include <QString>

class QAbstractItemView;
class QHBoxLayout;
class QLabel;
class QTreeView;
class QWidget;

// A list of rows: no tree lines, whole rows selected (several at once), nothing edited in
// place.
void setUpReportList(QTreeView *lv);
// The buttons in a row, to the right or centred.
QHBoxLayout *buttonRow(const QList<QWidget *> &buttons, bool centred);
// A bold green wrapped notice.
QLabel *greenNotice(const QString &text, QWidget *parent);
