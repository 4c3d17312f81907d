#pragma once
// A Prompter for tests: records every box shown and answers from a script. When the
// script runs out it answers like the NullPrompter (OK to messages, Cancel / No to
// questions).

#include "foundation/prompter.h"

#include <QList>
#include <QString>
#include <deque>

struct ShownPrompt {
  QString text;
  QString caption;
  PromptIcon icon;
  PromptButtons buttons;
};

class ScriptedPrompter final : public Prompter {
public:
  ScriptedPrompter() : m_scope(this) {}
  // Queue the next answers.
  ScriptedPrompter &answer(PromptAnswer a) {
    m_script.push_back(a);
    return *this;
  }
  PromptAnswer ask(const QString &text, const QString &caption, PromptIcon icon,
                   PromptButtons buttons) override;

  const QList<ShownPrompt> &shown() const { return m_shown; }
  QString lastText() const { return m_shown.isEmpty() ? QString() : m_shown.last().text; }
  void clear() { m_shown.clear(); }

private:
  PrompterScope m_scope;
  std::deque<PromptAnswer> m_script;
  QList<ShownPrompt> m_shown;
};
