#pragma once
// The defaults of high and low mark-range balancing for new tasks: the basis of the ranges
// (rank positions or marks) and whether a new task enables the automatic segments of each
// side. Written to the service first; the profile changes only when the service accepts.

#include <QDialog>

class QCheckBox;
class QComboBox;
class QPushButton;

class TFMUserSettingMEX : public QDialog {
  Q_OBJECT
public:
  explicit TFMUserSettingMEX(QWidget *AOwner);

  QComboBox *edPBS;
  QCheckBox *ckMEH;
  QCheckBox *ckMEL;
  QPushButton *BtnOK;
  QPushButton *BtnCancel;

public slots:
  void onOkClicked();
};

// Shows the dialog modally with owner as owner and frees it; true when it ended with OK.
bool OpenUserSettingMEXDialog(QWidget *owner);
