#include "ui/widgets/messageboxprompter.h"

#include "ui/widgets/looks.h"
#include "ui/widgets/modal.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>

#include <algorithm>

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

// The box of the prompter. QMessageBox sizes itself to its layout's minimum width when it
// is shown and wraps its text only beyond a narrow limit; this box first sets the text
// label's minimum width to the widest line of its text, so that the box widens to the
// text, and to no more than about two thirds of the screen, so that longer lines wrap.
class TPromptBox final : public QMessageBox {
public:
  using QMessageBox::QMessageBox;

protected:
  void showEvent(QShowEvent *event) override {
    fitText();
    QMessageBox::showEvent(event);
  }

private:
  void fitText() {
    auto *label = findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
    if (!label || !layout())
      return;
    ensurePolished();
    label->ensurePolished();
    label->setWordWrap(false);
    const int natural = label->sizeHint().width();
    // What the box adds to the label: margins, the icon and the spacing beside it.
    label->setMinimumWidth(1);
    layout()->invalidate();
    const int besides = std::max(0, layout()->minimumSize().width() - 1);
    // A short text keeps a box of a usual width.
    const int wanted = std::max(natural, designPx(200));
    label->setMinimumWidth(std::max(1, std::min(wanted, widest() - besides)));
  }

  // About two thirds of the screen, and never more than QMessageBox lets a box grow
  // before it cuts its lines (the screen less 480 pixels, at most 1000, on screens wider
  // than 1024).
  int widest() const {
    const QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen();
    const int screenWidth = s ? s->availableGeometry().width() : 1024;
    const int qtLimit = screenWidth <= 1024 ? screenWidth : std::min(screenWidth - 480, 1000);
    return std::min(screenWidth * 2 / 3, qtLimit);
  }
};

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
  auto *box = new TPromptBox(parent);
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
