#pragma once
// The live draw screen defaults for new tasks: whether the student division and the
// head-teacher draw run on the live draw screen. Written to the service first; the profile
// changes only when the service accepts.

#include <QDialog>

class QCheckBox;
class QPushButton;

class TfmVFXOption : public QDialog {
  Q_OBJECT
public:
  explicit TfmVFXOption(QWidget *AOwner);

  QCheckBox *ck生抽;
  QCheckBox *ck师抽;
  QPushButton *btnOK;
  QPushButton *btnCancel;

public slots:
  void onOkClicked();
};

// Shows the dialog modally with owner as owner and frees it; true when it ended with OK.
bool OpenVFXOptionDialog(QWidget *owner);
