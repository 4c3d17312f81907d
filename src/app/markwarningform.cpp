/*
 * Lets the operator edit the account's name and mark warnings in a fixed-size dialog. The
 * constructor fills the controls from the profile's XingmingMarkWarningSetting; OK checks both
 * thresholds, sends the five values to the service and copies them into the profile once the
 * service has accepted them. Cancel, a failed check and a refusal leave the profile unchanged.
 */
#include "app/markwarningform.h"

#include "app/accountdialogparts.h"
#include "foundation/prompter.h"
#include "foundation/textrules.h"
#include "service/clientuser.h"
#include "service/currentaccount.h"
#include "service/isr.h"
#include "ui/dialogs/dialogparts.h"
#include "ui/widgets/looks.h"
#include "ui/widgets/modal.h"
#include "ui/widgets/slotguard.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

TNumberEdit::TNumberEdit(QWidget *parent) : QLineEdit(parent) {
  // Each part of the pattern may be empty, so that a number can be typed character by character:
  // "-" or "1e" passes here although it is not finished. Value() makes the final decision.
  setValidator(new QRegularExpressionValidator(
      QRegularExpression(u"[+-]?[0-9]*\\.?[0-9]*([eE][+-]?[0-9]*)?"_s), this));
  setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

void TNumberEdit::SetValue(double v) {
  setText(formatNumber(v));
}

bool TNumberEdit::Value(double &out) const {
  return tryParseNumber(text(), out);
}

TfmXingmingMarkWarningSetting::TfmXingmingMarkWarningSetting(QWidget *AOwner)
    : QDialog(AOwner, kFormFlags) {
  setObjectName(u"fmXingmingMarkWarningSetting"_s);
  setWindowTitle(u"异常姓名分值检测警示"_s);

  ckXingming = new QCheckBox(u"异常姓名填写警示"_s, this);
  ckXingming->setObjectName(u"ckXingming"_s);
  ckHighMarkWarning = new QCheckBox(u"过高分值警告"_s, this);
  ckHighMarkWarning->setObjectName(u"ckHighMarkWarning"_s);
  edHighMarkCordon = new TNumberEdit(this);
  edHighMarkCordon->setObjectName(u"edHighMarkCordon"_s);
  ckLowMarkWarning = new QCheckBox(u"过低分值警告"_s, this);
  ckLowMarkWarning->setObjectName(u"ckLowMarkWarning"_s);
  edLowMarkCordon = new TNumberEdit(this);
  edLowMarkCordon->setObjectName(u"edLowMarkCordon"_s);
  BtnOK = dialogButton(this, "BtnOK", u"确定"_s, true);
  BtnCancel = dialogButton(this, "BtnCancel", u"取消"_s);

  // Each warning in a framed block: its switch above its threshold.
  auto block = [this](QCheckBox *check, TNumberEdit *edit) {
    auto *frame = new QFrame(this);
    frame->setObjectName(u"block"_s);
    // The style is bound to the object name, so the border applies to the frame and not to the
    // label inside it. Both frames can share the name, as each carries its own sheet.
    frame->setStyleSheet(
        u"#block { background: #ffffff; border: 1px solid %1; "
        "border-radius: 4px; }"_s.arg(brandLook(activeBrandStyle()).border.name()));
    edit->setFixedWidth(designPx(72));
    auto *grid = new QGridLayout(frame);
    grid->setContentsMargins(designPx(12), designPx(8), designPx(12), designPx(8));
    grid->setVerticalSpacing(designPx(6));
    // Adding the check box and the edit to this grid makes the frame their parent, although they
    // were created on the dialog.
    grid->addWidget(check, 0, 0, 1, 2);
    grid->addWidget(new QLabel(u"警戒阈值（与平均分的比率）"_s, frame), 1, 0);
    grid->addWidget(edit, 1, 1);
    grid->setColumnStretch(0, 1);
    return frame;
  };

  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(designPx(18), designPx(16), designPx(18), designPx(14));
  layout->setSpacing(designPx(10));
  layout->addWidget(ckXingming);
  layout->addWidget(block(ckHighMarkWarning, edHighMarkCordon));
  layout->addWidget(block(ckLowMarkWarning, edLowMarkCordon));
  layout->addStretch();
  layout->addLayout(buttonRow({BtnOK, BtnCancel}, false));
  setFixedSize(designPx(340), designPx(262));

  connect(BtnOK, &QPushButton::clicked, this, &TfmXingmingMarkWarningSetting::onOkClicked);
  connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);

  const TXingmingMarkWarningSetting &s = ClientUser().XingmingMarkWarningSetting;
  ckXingming->setChecked(s.XingmingWarning);
  ckHighMarkWarning->setChecked(s.HighMarkWarning);
  edHighMarkCordon->SetValue(s.HighMarkCordon);
  ckLowMarkWarning->setChecked(s.LowMarkWarning);
  edLowMarkCordon->SetValue(s.LowMarkCordon);
}

void TfmXingmingMarkWarningSetting::onOkClicked() {
  guardSlot(this, [&] {
    // Both thresholds are checked, whether their warnings are ticked or not.
    double high = 0, low = 0;
    QStringList errors;
    // Written as !(high > 1) and not as high <= 1, so that a NaN is refused too. A ratio of 1.5
    // passes, 1 does not.
    if (!edHighMarkCordon->Value(high) || !(high > 1))
      errors.append(u"过高警戒阀值填写有误！"_s);
    // The low ratio must lie strictly between 0 and 1: 0.5 passes, 0 and 1 are refused. Errors are
    // gathered, so one message can name both fields.
    if (!edLowMarkCordon->Value(low) || !(low > 0 && low < 1))
      errors.append(u"过低警戒阀值填写有误！"_s);
    if (!errors.isEmpty()) {
      prompter().inform(errors.join(u"\r\n"_s), u"提示"_s, PromptIcon::Information);
      return;
    }
    // Braced in the struct's field order, which puts the low pair before the high pair; the
    // service call takes the same order.
    const TXingmingMarkWarningSetting wanted{ckXingming->isChecked(), ckLowMarkWarning->isChecked(),
                                             low, ckHighMarkWarning->isChecked(), high};
    if (GetISr()->UpdateXingmingMarkWarning(
            CurrentUserCode(), CurrentPassword(), wanted.XingmingWarning, wanted.LowMarkWarning,
            wanted.LowMarkCordon, wanted.HighMarkWarning, wanted.HighMarkCordon)) {
      ClientUser().XingmingMarkWarningSetting = wanted;
      prompter().inform(u"操作成功!"_s, u"提示"_s, PromptIcon::Information);
      // The dialog closes only here; after a refusal it stays open with the typed values for
      // another try.
      accept();
    } else {
      prompter().inform(u"操作失败!请重新尝试"_s, u"提示"_s, PromptIcon::Error);
    }
  });
}

bool OpenXingmingMarkWarningDialog(QWidget *owner) {
  return RunFormModal<TfmXingmingMarkWarningSetting>(owner);
}
