/*
 * Asks for confirmation of a mode in a fixed-size modal dialog and reports the answer as a number.
 * The two buttons store their number in MessageResult and close the dialog; closing it in another
 * way leaves the initial 7. Confirm超强逐点均衡 runs the form and reads that number, not the dialog's
 * own result.
 */
#include "ui/wizard/balancemodewarning.h"

#include "ui/widgets/looks.h"
#include "ui/widgets/modal.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

BalanceModeWarningForm::BalanceModeWarningForm(QWidget *owner) : QDialog(owner) {
  setWindowTitle(u"确定要设置支持“超强逐点均衡”模式吗？"_s);
  // Setting the flags hides a window that is already shown, so it is done here, before the first
  // show.
  setWindowFlags((windowFlags() | Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint) &
                 ~Qt::WindowContextHelpButtonHint);
  setFixedSize(designPx(488), designPx(290));

  lb = new QLabel(u"=====超强逐点均衡启用提示====="_s, this);
  lb->setObjectName(u"lb"_s);
  lb->setAlignment(Qt::AlignCenter);
  lb->setFont(partFont(u"黑体"_s, 24, true));
  QPalette blue = lb->palette();
  blue.setColor(QPalette::WindowText, Qt::blue);
  lb->setPalette(blue);

  lbText超强用户 = new QLabel(
      u"\"超强逐点均衡\"模式下，系统将进行高强度智能运算，针对尖子(或差生)实现逐点逐次超精细均衡。该模式下，系统将不再输出经典逐段统计结果，其它指标项可能略有降低。\n——建议对尖子(或差生)“公平分配”有极高要求者酌情选用。"_s,
      this);
  lbText超强用户->setObjectName(u"lbText超强用户"_s);
  lbText超强用户->setWordWrap(true);
  lbText超强用户->setFont(partFont(u"宋体"_s, 15, true));
  QPalette navy = lbText超强用户->palette();
  navy.setColor(QPalette::WindowText, QColor(0, 0, 128));
  lbText超强用户->setPalette(navy);

  BtnOK = new QPushButton(u"我确定要设置“超强逐点均衡”"_s, this);
  BtnOK->setObjectName(u"BtnOK"_s);
  BtnOK->setAutoDefault(false);
  BtnCancel = new QPushButton(u"放弃"_s, this);
  BtnCancel->setObjectName(u"BtnCancel"_s);
  // Enter gives up by default, and the confirming button does not become the default by taking the
  // focus.
  BtnCancel->setDefault(true);
  BtnCancel->setMinimumWidth(90);
  connect(BtnOK, &QPushButton::clicked, this, &BalanceModeWarningForm::BtnOKClick);
  connect(BtnCancel, &QPushButton::clicked, this, &BalanceModeWarningForm::BtnCancelClick);

  auto *buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(BtnOK);
  buttons->addSpacing(12);
  buttons->addWidget(BtnCancel);
  buttons->addStretch(1);
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(20, 16, 20, 16);
  layout->addWidget(lb);
  lbText超强用户->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  layout->addSpacing(12);
  layout->addWidget(lbText超强用户, 1);
  layout->addLayout(buttons);
  BtnCancel->setFocus();
}

void BalanceModeWarningForm::BtnOKClick() {
  // The number is stored before close(), which ends the modal loop. close() rejects the dialog
  // even here, so QDialog's result cannot tell the two buttons apart.
  MessageResult = 6;
  close();
}

void BalanceModeWarningForm::BtnCancelClick() {
  MessageResult = 2;
  close();
}

int Confirm超强逐点均衡(QWidget *owner) {
  TFM超强逐点均衡启用警示 form(owner);
  // The return value is dropped on purpose; the form lives on the stack, so MessageResult is read
  // before it goes.
  execModal(form);
  return form.MessageResult;
}
