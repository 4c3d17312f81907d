#pragma once
// The usual readings of the polyphonic characters, as the login reply gave them to the
// reading manager: one row per character with its usual reading as a surname and inside a
// given name. A filter of exactly one character shows that character's row; a click on a
// reading cell offers the character's readings (and an empty entry) to choose from.
//
// The choices stay in the dialog: the service takes no changed readings, so "确定" and "应用"
// store nothing (the readings come afresh with every login).

#include <QDialog>
#include <QStringList>

class GridView;
class QLineEdit;
class QPushButton;

class TFMPolyphonicReadings : public QDialog {
  Q_OBJECT
public:
  explicit TFMPolyphonicReadings(QWidget *AOwner);

  QLineEdit *edFilter;
  GridView *DBGridEh1;
  QPushButton *btnOK;
  QPushButton *btnCancel;
  QPushButton *btnApply;

  // The entries of the drop-down list of a reading cell in view row row: every reading of
  // the row's character in the manager's order, then an empty entry.
  QStringList ReadingChoices(int row) const;

public slots:
  void onFilterChanged(const QString &text);
  void onApplyClicked();

private:
  void applyFilter();
};

// The dialog's own name (moc takes ASCII class names only).
using TFM多音字常用音 = TFMPolyphonicReadings;

// Shows the dialog modally with owner as owner and frees it; true when it ended with OK.
bool Open多音字常用音Dialog(QWidget *owner);
