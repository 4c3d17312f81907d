/*
 * Logs each prompt before answering, so shown() includes unscripted ones; scripted answers are
 * used up in the order queued.
 */
#include "support/scriptedprompter.h"

PromptAnswer ScriptedPrompter::ask(const QString &text, const QString &caption, PromptIcon icon,
                                   PromptButtons buttons) {
  m_shown.append({text, caption, icon, buttons});
  if (!m_script.empty()) {
    PromptAnswer a = m_script.front();
    m_script.pop_front();
    return a;
  }
  return NullPrompter().ask(text, caption, icon, buttons);
}
