#pragma once
// A read-only list of texts under a topic (the new-task wizard lists the problems of an
// imported sheet with it).

#include <QDialog>

class QGroupBox;
class QListWidget;
class QPushButton;

class TStringsForm : public QDialog {
  Q_OBJECT
public:
  explicit TStringsForm(QWidget *AOwner);
  // The browse form: the topic on the group box, the lines in the list, both buttons
  // hidden, the close box on.
  static TStringsForm *CreateBrowse(QWidget *AOwner, const QString &ATopic,
                                    const QStringList &AList);

  QGroupBox *Topic;
  QListWidget *ListBox1;
  QPushButton *btn_Cancel;
  QPushButton *btn_ok;
  // The chosen line.
  QString ResultStr;

public slots:
  // OK with a selected line copies it to ResultStr and closes with OK; without a selection
  // it does nothing.
  void onOkClicked();

protected:
  void showEvent(QShowEvent *event) override;
};

// Shows the lines of AList under ATopic, modally.
void ShowStringsBrowse(QWidget *AOwner, const QString &ATopic, const QStringList &AList);
