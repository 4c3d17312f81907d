#pragma once
// The name and mark warnings of the account: whether a name that looks wrong is pointed out
// and whether marks far above or below a subject's average are, with the two thresholds as
// ratios to the average. Written to the service first; the profile changes only when the
// service accepts.

#include <QDialog>
#include <QLineEdit>

class QCheckBox;
class QPushButton;

// A number typed in the C locale ("." as decimal point, whatever the system's locale), kept
// as typed: no rounding to the shown form.
class TNumberEdit : public QLineEdit {
  Q_OBJECT
public:
  explicit TNumberEdit(QWidget *parent = nullptr);
  // Shows v in its shortest form (15 significant digits at most).
  void SetValue(double v);
  // The typed number; false when the text is no number.
  bool Value(double &out) const;
};

class TfmXingmingMarkWarningSetting : public QDialog {
  Q_OBJECT
public:
  explicit TfmXingmingMarkWarningSetting(QWidget *AOwner);

  QCheckBox *ckXingming;
  QCheckBox *ckHighMarkWarning;
  TNumberEdit *edHighMarkCordon;
  QCheckBox *ckLowMarkWarning;
  TNumberEdit *edLowMarkCordon;
  QPushButton *BtnOK;
  QPushButton *BtnCancel;

public slots:
  void onOkClicked();
};

// Shows the dialog modally with owner as owner and frees it; true when it ended with OK.
bool OpenXingmingMarkWarningDialog(QWidget *owner);
