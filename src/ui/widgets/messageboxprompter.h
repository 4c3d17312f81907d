#pragma once
// The desktop program's Prompter: a QMessageBox with the caption, icon and buttons asked
// for; the first button (OK, Yes) is the default, Cancel / No answer Escape. The box is
// parented to the active modal window (or the active window), and stays on top while a
// stay-on-top window such as the progress window is shown, so it never opens hidden
// behind another window with the program waiting on it. Boxes run through execModal.
// A box is as wide as its widest line, up to about two thirds of the screen; longer lines
// wrap, and no line is ever cut.

#include "foundation/prompter.h"

class QMessageBox;
class QWidget;

class MessageBoxPrompter final : public Prompter {
public:
  PromptAnswer ask(const QString &text, const QString &caption, PromptIcon icon,
                   PromptButtons buttons) override;
  // As ask(), the box parented to parent (none: a window of its own).
  PromptAnswer askOver(QWidget *parent, const QString &text, const QString &caption,
                       PromptIcon icon, PromptButtons buttons);

  // The window a new box belongs to: the active modal window, else the active window,
  // else none; a disabled window or a tool window is passed over.
  static QWidget *boxParent();
  // The box as ask() shows it (for tests and pictures).
  static QMessageBox *makeBox(const QString &text, const QString &caption, PromptIcon icon,
                              PromptButtons buttons, QWidget *parent);
};
