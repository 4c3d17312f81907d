#pragma once
// A one-line text input (the main window asks for its preferred class counts with it).

#include <QDialog>

class QLineEdit;
class QPushButton;

class TStringForm : public QDialog {
  Q_OBJECT
public:
  explicit TStringForm(QWidget *AOwner);
  // The caption, Edit1 holding AString, masked when APasswordChar is not NUL, both buttons
  // shown; without AllowEmpty, OK is enabled exactly while the text is not empty.
  static TStringForm *CreateWrite(QWidget *AOwner, const QString &ACaption, const QString &AString,
                                  QChar APasswordChar, bool AllowEmpty);

  QLineEdit *Edit1;
  QPushButton *btn_ok;
  QPushButton *btn_Cancel;
  bool FAllowEmpty = true;

public slots:
  void onEditChanged();

protected:
  void showEvent(QShowEvent *event) override;
};

// Asks for one line of text under ACaption. On OK AString receives the text and the result
// is true; on Cancel AString is unchanged and the result false.
bool InputString(QWidget *AOwner, const QString &ACaption, QString &AString,
                 QChar APasswordChar = QChar(), bool AllowEmpty = true);
