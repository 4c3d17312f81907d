/*
 * Lets the current user switch two options on or off and stores the pair through the service. The
 * boxes start from the ClientUser() profile. OK compares them with that profile, sends both values
 * in one call and copies them into the profile only after the call returns true. The dialog is
 * accepted on that path alone, so an accepted dialog means the profile already holds the new pair.
 */
#include "app/vfxoptionform.h"

#include "app/accountdialogparts.h"
#include "foundation/prompter.h"
#include "service/clientuser.h"
#include "service/currentaccount.h"
#include "service/isr.h"
#include "service/soaperror.h"
#include "ui/dialogs/dialogparts.h"
#include "ui/widgets/looks.h"
#include "ui/widgets/modal.h"
#include "ui/widgets/slotguard.h"

#include <QCheckBox>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

TfmVFXOption::TfmVFXOption(QWidget *AOwner) : QDialog(AOwner, kFormFlags) {
  setObjectName(u"fmVFXOption"_s);
  setWindowTitle(u"现场效果选项(新建任务)"_s);
  ck生抽 = new QCheckBox(u"学生分班现场效果启用"_s, this);
  ck生抽->setObjectName(u"ck生抽"_s);
  ck师抽 = new QCheckBox(u"抽班主任现场效果启用"_s, this);
  ck师抽->setObjectName(u"ck师抽"_s);
  btnOK = dialogButton(this, "btnOK", u"确定"_s, true);
  btnCancel = dialogButton(this, "btnCancel", u"取消"_s);
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(designPx(22), designPx(18), designPx(18), designPx(14));
  layout->setSpacing(designPx(12));
  layout->addWidget(ck生抽);
  layout->addWidget(ck师抽);
  layout->addStretch();
  layout->addLayout(buttonRow({btnOK, btnCancel}, false));
  setFixedSize(designPx(300), designPx(150));

  connect(btnOK, &QPushButton::clicked, this, &TfmVFXOption::onOkClicked);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

  ck生抽->setChecked(ClientUser().生VFX);
  ck师抽->setChecked(ClientUser().师VFX);
}

void TfmVFXOption::onOkClicked() {
  guardSlot(this, [&] {
    // Both boxes are read once, so the values compared, sent and stored are the same pair.
    const bool student = ck生抽->isChecked();
    const bool teacher = ck师抽->isChecked();
    if (student == ClientUser().生VFX && teacher == ClientUser().师VFX) {
      prompter().inform(u"当前设置没有变动，无需提交更新！"_s, u"提示"_s, PromptIcon::Information);
      return;
    }
    // Starts as false because an exception skips the assignment. A transport error then takes the
    // same way out as a refusal: the profile is untouched and the dialog stays open for another
    // try.
    bool stored = false;
    try {
      stored = GetISr()->UpdateVFXOption(CurrentUserCode(), CurrentPassword(), student, teacher);
    } catch (const SoapTransportError &) {
      prompter().inform(u"服务连接失败，请检查网络！"_s, u"异常"_s, PromptIcon::Error);
    }
    if (!stored) {
      prompter().inform(u"操作失败！"_s, u"异常"_s, PromptIcon::Error);
      return;
    }
    ClientUser().生VFX = student;
    ClientUser().师VFX = teacher;
    prompter().inform(u"操作成功！"_s, u"提示"_s, PromptIcon::Information);
    accept();
  });
}

bool OpenVFXOptionDialog(QWidget *owner) {
  return RunFormModal<TfmVFXOption>(owner);
}
