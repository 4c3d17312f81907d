#pragma once
// Every message box and question of the core goes through a Prompter. The desktop
// program installs one built on QMessageBox; tests install a scripted one that records
// what was shown and answers from a script. Without one installed, questions answer
// with the default button of their kind (see NullPrompter).

#include <QString>

enum class PromptIcon { None, Information, Warning, Error, Question };
enum class PromptButtons { Ok, OkCancel, YesNo };
enum class PromptAnswer { Ok, Cancel, Yes, No };

class Prompter {
public:
  virtual ~Prompter() = default;
  // Shows text under caption with icon and buttons and gives the operator's answer.
  virtual PromptAnswer ask(const QString &text, const QString &caption, PromptIcon icon,
                           PromptButtons buttons) = 0;

  // Conveniences built on ask().
  void inform(const QString &text, const QString &caption = QStringLiteral("提示"),
              PromptIcon icon = PromptIcon::Information);
  // An OK/Cancel box captioned "提示" that counts as yes only on OK (the engine's questions).
  bool confirmOkCancel(const QString &text, const QString &caption = QStringLiteral("提示"),
                       PromptIcon icon = PromptIcon::Question);
  // A Yes/No box (the main window's questions).
  bool confirmYesNo(const QString &text, const QString &caption = QStringLiteral("提示"),
                    PromptIcon icon = PromptIcon::None);
};

// The answer of a box closed without a button (Escape, the close box): OK for a plain
// message, Cancel / No for a question.
PromptAnswer escapeAnswer(PromptButtons buttons);

// Answers OK to plain messages and Cancel / No to questions; shows nothing.
class NullPrompter final : public Prompter {
public:
  PromptAnswer ask(const QString &, const QString &, PromptIcon, PromptButtons buttons) override;
};

// The program-wide prompter. Never null: a NullPrompter stands in until one is installed.
Prompter &prompter();
// Installs p (not owned) and gives the previous one; nullptr restores the NullPrompter.
Prompter *setPrompter(Prompter *p);

// Installs a prompter for the life of a scope (tests, dialogs that answer for themselves).
class PrompterScope {
public:
  explicit PrompterScope(Prompter *p) : m_previous(setPrompter(p)) {}
  ~PrompterScope() { setPrompter(m_previous); }
  PrompterScope(const PrompterScope &) = delete;
  PrompterScope &operator=(const PrompterScope &) = delete;

private:
  Prompter *m_previous;
};
