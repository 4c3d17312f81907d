#pragma once
// The about box: the product, and whom to contact (the brand record's producer, home page
// and service telephone).

#include <QDialog>

class QLabel;

class TfmAbout : public QDialog {
  Q_OBJECT
public:
  explicit TfmAbout(QWidget *AOwner);

  QLabel *lbProduct;
  QLabel *lbRights;
  QLabel *lbProducer;
  QLabel *lbHomepage;
  QLabel *lbServiceCall;

protected:
  void showEvent(QShowEvent *event) override;
};

// Shows the about box modally.
void OpenAboutDialog(QWidget *AOwner);
