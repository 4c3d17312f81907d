#pragma once
// Parts the small dialogs of the login and the account options share, so that they look
// alike: the window flags, a heading band in the brand style's colours, buttons, and the
// modal run of a form (the row of buttons is ui/dialogs/dialogparts.h's buttonRow).

#include "ui/widgets/modal.h"

#include <QDialog>
#include <QPointer>
#include <QString>

class QLayout;
class QLabel;
class QPushButton;
class QWidget;

// The window flags of the login and option dialogs: title, system menu, close box.
inline constexpr Qt::WindowFlags kFormFlags =
    Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;

// A band across the dialog's top: the product emblem and text in the style's colours. The
// label is named name.
QLabel *addHeadingBand(QWidget *dialog, QWidget *&band, const QString &text, const char *name);
// The dialog's layout: band on top, body under it.
void setBandedLayout(QWidget *dialog, QWidget *band, QLayout *body);
// A push button named name; the default button of its dialog when isDefault.
QPushButton *dialogButton(QWidget *parent, const char *name, const QString &caption,
                          bool isDefault = false);

// Creates Form with owner as owner, shows it modally (execModal) and frees it; true when it
// ended with OK.
template <class Form> bool RunFormModal(QWidget *owner) {
  QPointer<Form> f = new Form(owner);
  const bool ok = execModal(*f) == QDialog::Accepted && f;
  delete f.data();
  return ok;
}
