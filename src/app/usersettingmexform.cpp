/*
 * Edits three defaults in the logged-in user's profile: the basis of the ranges and two automatic
 * switches. The constructor fills the controls from ClientUser(); OK sends their values to the
 * service and copies them into the profile only after a true answer. The basis travels as text,
 * and TPBStyleHelper converts between that text and PBStyle.
 */
#include "app/usersettingmexform.h"

#include "app/accountdialogparts.h"
#include "foundation/prompter.h"
#include "service/clientuser.h"
#include "service/currentaccount.h"
#include "service/isr.h"
#include "service/scunit.h"
#include "ui/dialogs/dialogparts.h"
#include "ui/widgets/looks.h"
#include "ui/widgets/modal.h"
#include "ui/widgets/slotguard.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

TFMUserSettingMEX::TFMUserSettingMEX(QWidget *AOwner) : QDialog(AOwner, kFormFlags) {
  setObjectName(u"FMUserSettingMEX"_s);
  setWindowTitle(u"系统设置-高低分均衡"_s);
  edPBS = new QComboBox(this);
  edPBS->setObjectName(u"edPBS"_s);
  // These texts must match what TPBStyleHelper::ToStr gives and StrTo takes, as the selected one
  // is also sent to the service.
  edPBS->addItems({u"名次"_s, u"分值"_s});
  edPBS->setEditable(false);
  edPBS->setMinimumWidth(designPx(110));
  auto *group = new QGroupBox(u"新建任务自动启用"_s, this);
  group->setObjectName(u"gbAuto"_s);
  ckMEH = new QCheckBox(u"高优方向自动均衡"_s, group);
  ckMEH->setObjectName(u"ckMEH"_s);
  ckMEL = new QCheckBox(u"低差方向自动均衡"_s, group);
  ckMEL->setObjectName(u"ckMEL"_s);
  auto *inGroup = new QVBoxLayout(group);
  inGroup->setSpacing(designPx(8));
  inGroup->addWidget(ckMEH);
  inGroup->addWidget(ckMEL);
  BtnOK = dialogButton(this, "BtnOK", u"确定"_s, true);
  BtnCancel = dialogButton(this, "BtnCancel", u"取消"_s);

  auto *form = new QFormLayout;
  form->addRow(u"高低分界定依据"_s, edPBS);
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(designPx(18), designPx(16), designPx(18), designPx(14));
  layout->setSpacing(designPx(12));
  layout->addLayout(form);
  layout->addWidget(group);
  layout->addStretch();
  layout->addLayout(buttonRow({BtnOK, BtnCancel}, false));
  setFixedSize(designPx(320), designPx(230));

  connect(BtnOK, &QPushButton::clicked, this, &TFMUserSettingMEX::onOkClicked);
  connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);

  const TClientUser &p = ClientUser();
  // In a combo box that is not editable this selects the item with the same text; without a match
  // the first item stays selected.
  edPBS->setCurrentText(TPBStyleHelper::ToStr(p.PBStyle));
  ckMEH->setChecked(p.AutoGenHMexparas);
  ckMEL->setChecked(p.AutoGenLMexparas);
}

void TFMUserSettingMEX::onOkClicked() {
  guardSlot(this, [&] {
    // Read once, so the service and the profile get the same text.
    const QString basis = edPBS->currentText();
    if (!GetISr()->UpdatePBStyleAndAutoMEX(CurrentUserCode(), CurrentPassword(), basis,
                                           ckMEH->isChecked(), ckMEL->isChecked())) {
      // The profile is still untouched here, and the dialog stays open with the choices made.
      prompter().inform(u"操作失败!"_s, u"提示"_s, PromptIcon::Error);
      return;
    }
    // A reference to the shared profile: a copy would lose the three assignments.
    TClientUser &p = ClientUser();
    p.PBStyle = TPBStyleHelper::StrTo(basis);
    p.AutoGenHMexparas = ckMEH->isChecked();
    p.AutoGenLMexparas = ckMEL->isChecked();
    // accept() hides the dialog and sets its result, but the slot runs on, so the message appears
    // with the dialog already gone.
    accept();
    prompter().inform(u"操作成功!"_s, u"提示"_s, PromptIcon::Information);
  });
}

bool OpenUserSettingMEXDialog(QWidget *owner) {
  return RunFormModal<TFMUserSettingMEX>(owner);
}
