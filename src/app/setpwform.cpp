/*
 * Takes a new account password typed twice, has the service change it, then brings the client's
 * stored credentials into line. OK runs one path: compare the stripped entries, call
 * ChangePassword with the current user code and password, update the current account where it
 * holds a password, confirm, accept. A mismatch or a service fault returns early and leaves the
 * dialog open for another try.
 */
#include "app/setpwform.h"

#include "app/accountdialogparts.h"
#include "foundation/prompter.h"
#include "service/cuclasses.h"
#include "service/currentaccount.h"
#include "service/isr.h"
#include "service/soaperror.h"
#include "ui/dialogs/dialogparts.h"
#include "ui/widgets/looks.h"
#include "ui/widgets/modal.h"
#include "ui/widgets/slotguard.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

TfmSetPW::TfmSetPW(QWidget *AOwner) : QDialog(AOwner, kFormFlags) {
  setObjectName(u"fmSetPW"_s);
  setWindowTitle(u"帐户密码设置"_s);
  ed1 = new QLineEdit(this);
  ed1->setObjectName(u"ed1"_s);
  ed2 = new QLineEdit(this);
  ed2->setObjectName(u"ed2"_s);
  for (QLineEdit *e : {ed1, ed2}) {
    e->setEchoMode(QLineEdit::Password);
    e->setMinimumHeight(designPx(28));
  }
  btnOK = dialogButton(this, "btnOK", u"确定"_s, true);
  btnCancel = dialogButton(this, "btnCancel", u"取消"_s);

  auto *form = new QFormLayout;
  form->setHorizontalSpacing(designPx(10));
  form->setVerticalSpacing(designPx(12));
  form->addRow(u"请输入待设密码"_s, ed1);
  form->addRow(u"请再次输入一遍"_s, ed2);
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(designPx(20), designPx(20), designPx(20), designPx(14));
  layout->setSpacing(designPx(16));
  layout->addLayout(form);
  layout->addStretch();
  layout->addLayout(buttonRow({btnOK, btnCancel}, false));
  setFixedSize(designPx(340), designPx(160));

  connect(btnOK, &QPushButton::clicked, this, &TfmSetPW::onOkClicked);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfmSetPW::onOkClicked() {
  guardSlot(this, [&] {
    // The stripped texts are what gets compared, sent and stored, so later code must use first and
    // not ed1->text().
    const QString first = RemoveBlanks(ed1->text());
    const QString second = RemoveBlanks(ed2->text());
    // Emptiness needs its own test: two empty fields are equal and would otherwise pass as a
    // match.
    if (first.isEmpty() || second.isEmpty() || first != second) {
      prompter().inform(u"请正确输入，并确保两次输入一致！"_s, u"提示"_s, PromptIcon::Information);
      return;
    }
    // A transport failure or a refusal (a fault) raises here: the password stays. The
    // refusal's text says why (a transport failure goes to the application's handler).
    try {
      // The old password authorises the call, so SetCurrentAccount has to come after it; a throw
      // here skips that update.
      GetISr()->ChangePassword(CurrentUserCode(), CurrentPassword(), first);
    } catch (const SoapFaultError &e) {
      prompter().inform(e.message(), u"提示"_s, PromptIcon::Error);
      return;
    }
    // The session that made the change goes on with its token; a password in its place
    // gives way to the new one.
    if (!CurrentPasswordIsSessionToken())
      SetCurrentAccount(CurrentUserCode(), first);
    // Reached only after ChangePassword returned. The answer is ignored, since Ok is the one
    // button offered, and the dialog closes after the message.
    prompter().ask(u"密码设置成功！"_s, QString(), PromptIcon::None, PromptButtons::Ok);
    accept();
  });
}

bool OpenSetPWDialog(QWidget *owner) {
  return RunFormModal<TfmSetPW>(owner);
}
