#pragma once
// A memo that shows or edits lines of text (the message command asks for its text with
// it; the account recovery shows its result with it).

#include <QDialog>

class QPlainTextEdit;
class QPushButton;

class TTextForm : public QDialog {
  Q_OBJECT
public:
  TTextForm(QWidget *AOwner, bool withCloseBox);
  // Editable memo with the lines of AList, OK and Cancel shown, no close box.
  static TTextForm *CreateWrite(QWidget *AOwner, const QString &ACaption, const QStringList &AList);
  // Read-only memo with AText in a font of fontSize points, no buttons, the close box on.
  static TTextForm *CreateBrowse(QWidget *AOwner, const QString &ACaption, const QString &AText,
                                 int fontSize);

  QPlainTextEdit *Memo1;
  QPushButton *btn_ok;
  QPushButton *btn_Cancel;

  QStringList lines() const;

protected:
  void showEvent(QShowEvent *event) override;
};

// Lets the operator edit the lines of AList under ACaption; on OK the memo's lines replace
// AList and the result is true, otherwise AList is unchanged and the result false.
bool ShowTextWrite(QWidget *AOwner, const QString &ACaption, QStringList &AList);
// Shows AText read-only under ACaption in a font of fontSize points.
void ShowTextBrowse(QWidget *AOwner, const QString &ACaption, const QString &AText, int fontSize);
