#include "ui/widgets/messageboxprompter.h"

#include "ui/widgets/modal.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>

namespace {

QMessageBox::Icon boxIcon(PromptIcon icon) {
  switch (icon) {
  case PromptIcon::None:
    return QMessageBox::NoIcon;
  case PromptIcon::Information:
    return QMessageBox::Information;
  case PromptIcon::Warning:
    return QMessageBox::Warning;
  case PromptIcon::Error:
    return QMessageBox::Critical;
  case PromptIcon::Question:
    return QMessageBox::Question;
  }
  return QMessageBox::NoIcon;
}

// Some shown top-level window keeps itself above the others.
bool stayOnTopWindowShown() {
  for (QWidget *w : QApplication::topLevelWidgets())
    if (w->isVisible() && (w->windowFlags() & Qt::WindowStaysOnTopHint))
      return true;
  return false;
}

PromptAnswer answerOf(QMessageBox::StandardButton b, PromptButtons buttons) {
  switch (b) {
  case QMessageBox::Ok:
    return PromptAnswer::Ok;
  case QMessageBox::Yes:
    return PromptAnswer::Yes;
  case QMessageBox::No:
    return PromptAnswer::No;
  case QMessageBox::Cancel:
    return PromptAnswer::Cancel;
  default:
    break;
  }
  // Closed without a button (close box, a dialog closed from outside).
  return escapeAnswer(buttons);
}

} // namespace

QWidget *MessageBoxPrompter::boxParent() {
  // A disabled window (one that long work keeps disabled) would disable the box with it,
  // and a tool window such as the progress window goes away with its work.
  const auto usable = [](QWidget *w) {
    return w && w->isVisible() && w->isEnabled() && w->windowType() != Qt::Tool;
  };
  if (QWidget *modal = QApplication::activeModalWidget(); usable(modal))
    return modal;
  if (QWidget *active = QApplication::activeWindow(); usable(active))
    return active;
  return nullptr;
}

QMessageBox *MessageBoxPrompter::makeBox(const QString &text, const QString &caption,
                                         PromptIcon icon, PromptButtons buttons, QWidget *parent) {
  auto *box = new QMessageBox(parent);
  box->setWindowTitle(caption.isEmpty() ? QApplication::applicationDisplayName() : caption);
  box->setText(text);
  box->setTextFormat(Qt::PlainText);
  box->setIcon(boxIcon(icon));
  switch (buttons) {
  case PromptButtons::Ok:
    box->setStandardButtons(QMessageBox::Ok);
    box->setDefaultButton(QMessageBox::Ok);
    box->setEscapeButton(QMessageBox::Ok);
    break;
  case PromptButtons::OkCancel:
    box->setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
    box->setDefaultButton(QMessageBox::Ok);
    box->setEscapeButton(QMessageBox::Cancel);
    break;
  case PromptButtons::YesNo:
    box->setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    box->setDefaultButton(QMessageBox::Yes);
    box->setEscapeButton(QMessageBox::No);
    break;
  }
  const std::pair<QMessageBox::StandardButton, QString> texts[] = {
      {QMessageBox::Ok, QStringLiteral("确定")},
      {QMessageBox::Cancel, QStringLiteral("取消")},
      {QMessageBox::Yes, QStringLiteral("是")},
      {QMessageBox::No, QStringLiteral("否")}};
  for (const auto &[button, label] : texts)
    if (QAbstractButton *b = box->button(button))
      b->setText(label);
  if (stayOnTopWindowShown())
    box->setWindowFlag(Qt::WindowStaysOnTopHint, true);
  return box;
}

PromptAnswer MessageBoxPrompter::ask(const QString &text, const QString &caption, PromptIcon icon,
                                     PromptButtons buttons) {
  return askOver(boxParent(), text, caption, icon, buttons);
}

PromptAnswer MessageBoxPrompter::askOver(QWidget *parent, const QString &text,
                                         const QString &caption, PromptIcon icon,
                                         PromptButtons buttons) {
  QPointer<QMessageBox> box = makeBox(text, caption, icon, buttons, parent);
  const int code = execModal(*box);
  PromptAnswer answer;
  if (box && box->clickedButton())
    answer = answerOf(box->standardButton(box->clickedButton()), buttons);
  else
    answer = answerOf(QMessageBox::StandardButton(code), buttons);
  delete box.data();
  return answer;
}
