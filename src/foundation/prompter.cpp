/*
 * Turns the convenience questions into ask() calls and keeps the program-wide prompter in an
 * atomic pointer. While that pointer is null, a NullPrompter answers through escapeAnswer as if
 * each box had been closed without a button.
 */
#include "foundation/prompter.h"

#include <atomic>

namespace {
NullPrompter g_nullPrompter;
std::atomic<Prompter *> g_prompter{nullptr};
} // namespace

void Prompter::inform(const QString &text, const QString &caption, PromptIcon icon) {
  ask(text, caption, icon, PromptButtons::Ok);
}

bool Prompter::confirmOkCancel(const QString &text, const QString &caption, PromptIcon icon) {
  return ask(text, caption, icon, PromptButtons::OkCancel) == PromptAnswer::Ok;
}

bool Prompter::confirmYesNo(const QString &text, const QString &caption, PromptIcon icon) {
  return ask(text, caption, icon, PromptButtons::YesNo) == PromptAnswer::Yes;
}

PromptAnswer NullPrompter::ask(const QString &, const QString &, PromptIcon,
                               PromptButtons buttons) {
  return escapeAnswer(buttons);
}

PromptAnswer escapeAnswer(PromptButtons buttons) {
  switch (buttons) {
  case PromptButtons::Ok:
    return PromptAnswer::Ok;
  case PromptButtons::OkCancel:
    return PromptAnswer::Cancel;
  case PromptButtons::YesNo:
    return PromptAnswer::No;
  }
  return PromptAnswer::Cancel;
}

Prompter &prompter() {
  Prompter *p = g_prompter.load();
  return p ? *p : g_nullPrompter;
}

Prompter *setPrompter(Prompter *p) {
  // Gives the raw pointer, so null when none was installed; PrompterScope hands that null back at
  // its end and thereby restores the fallback.
  return g_prompter.exchange(p);
}
