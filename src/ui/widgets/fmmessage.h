#pragma once
// The notice box for the service's messages (after login, before logout, after a run and
// after an export).

#include <QDialog>

class ShadowLabel;
class QPushButton;

class TFMMessage : public QDialog {
  Q_OBJECT
public:
  TFMMessage(QWidget *Owner, const QString &Caption, const QString &Text);

  ShadowLabel *lbText;
  QPushButton *BtnOK;

protected:
  void showEvent(QShowEvent *event) override;
};

// Shows Text under Caption (the callers pass an empty caption), modally.
void ShowMessageForm(QWidget *Owner, const QString &Text, const QString &Caption);
