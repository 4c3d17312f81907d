#pragma once
// The program's longest message texts, each as the program shows it (caption, icon,
// buttons): the table of the message box test and of the message box pictures of ui-shots.
// Between them the rows cover every caption and every kind of buttons the program uses, and
// texts of one line, of two lines and longer than a box may grow.

#include "foundation/prompter.h"

#include <QList>
#include <QString>

struct LongMessage {
  QString key; // a name for the picture: messagebox-<key>
  QString text;
  QString caption; // empty: the application's title
  PromptIcon icon;
  PromptButtons buttons;
};

const QList<LongMessage> &LongMessages();
