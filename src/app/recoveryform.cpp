/*
 * Runs the account recovery in one dialog with two phases, told apart by FUserCode. While it is
 * empty, leaving an edit only shows or hides a hint below it, whereas the buttons run the checks
 * that stop the action; a sent code starts the resend countdown that Timer drives. Once
 * RetrieveUCPW succeeds, FUserCode is set, the inputs are locked and BtnGet just shows the result
 * again. The contact labels work in both phases.
 */
#include "app/recoveryform.h"

#include "app/accountdialogparts.h"
#include "app/logininputs.h"
#include "app/programstate.h"
#include "app/servicecontact.h"
#include "foundation/prompter.h"
#include "service/brandinfo.h"
#include "service/isr.h"
#include "ui/widgets/looks.h"
#include "ui/widgets/modal.h"
#include "ui/widgets/slotguard.h"
#include "ui/widgets/textform.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

// kSchoolEnterHint appears when the edit gets the focus, kSchoolBadHint when it is left with a
// name that fails the test. kSchoolDesignHint is the label's first text, set while the label is
// still hidden.
const QString kSchoolDesignHint = u"完整填写学校全称，如:XX市XX区XXX中学"_s;
const QString kSchoolEnterHint = u"中文填写地区及学校全称，如:XX市XX区XXX中学"_s;
const QString kSchoolBadHint = u"请正确填写地区及学校全称"_s;
const QString kSchoolBadText = u"请正确填写地区及学校全称！"_s;
const QString kCodeDesignHint = u"请正确填写核验码！"_s;

// Builds a hint that starts hidden. Its size policy keeps its place in the grid while it is
// hidden, so showing it does not move the edits. The name is read as UTF-8 because the callers'
// object names contain Chinese characters.
QLabel *hintLabel(QWidget *parent, const char *name, const QString &text, bool red) {
  auto *l = new QLabel(text, parent);
  l->setObjectName(QString::fromUtf8(name));
  l->setStyleSheet(red ? u"color: #d0312d;"_s : u"color: #6b7684;"_s);
  QSizePolicy keep = l->sizePolicy();
  keep.setRetainSizeWhenHidden(true);
  l->setSizePolicy(keep);
  l->hide();
  return l;
}

} // namespace

TfmAccountRecovery::TfmAccountRecovery(QWidget *AOwner) : QDialog(AOwner, kFormFlags) {
  setObjectName(u"fm帐密找回"_s);
  setWindowTitle(u"找回账号密码"_s);
  QWidget *band = nullptr;
  lbTitle = addHeadingBand(this, band, u"找回账号密码"_s, "lbTitle");

  edSchool = new QLineEdit(this);
  edSchool->setObjectName(u"edSchool"_s);
  edMP = new QLineEdit(this);
  edMP->setObjectName(u"edMP"_s);
  edMP->setMaxLength(20);
  edVC = new QLineEdit(this);
  edVC->setObjectName(u"edVC"_s);
  for (QLineEdit *e : {edSchool, edMP, edVC}) {
    e->setMinimumHeight(designPx(28));
    // The hint slots hang on the focus events that reach eventFilter through this, not on signals
    // of the edits.
    e->installEventFilter(this);
  }
  lbSchool提示 = hintLabel(this, "lbSchool提示", kSchoolDesignHint, false);
  lbMP提示 = hintLabel(this, "lbMP提示", kBadMobileText, true);
  lbVC提示 = hintLabel(this, "lbVC提示", kCodeDesignHint, true);
  btnSendVC = dialogButton(this, "btnSendVC", u"获取操作验证码"_s);
  btnSendVC->setMinimumWidth(designPx(128));
  btnSendVC->setMinimumHeight(designPx(40));
  FitResendButton(btnSendVC, RecoveryResendCaptions());
  BtnGet = dialogButton(this, "BtnGet", u"完成"_s, true);
  BtnGet->setMinimumWidth(designPx(110));

  auto *form = new QGridLayout;
  form->setHorizontalSpacing(designPx(10));
  form->setVerticalSpacing(designPx(3));
  form->addWidget(new QLabel(u"地区及学校"_s, this), 0, 0);
  form->addWidget(edSchool, 0, 1, 1, 2);
  form->addWidget(lbSchool提示, 1, 1, 1, 2);
  form->addWidget(new QLabel(u"您的手机号"_s, this), 2, 0);
  form->addWidget(edMP, 2, 1, 1, 2);
  form->addWidget(lbMP提示, 3, 1, 1, 2);
  form->addWidget(new QLabel(u"输入验证码"_s, this), 4, 0);
  form->addWidget(edVC, 4, 1);
  // The taller SMS button reaches into the hint row, so the hint sits under its edit as the
  // other two do.
  form->addWidget(btnSendVC, 4, 2, 2, 1, Qt::AlignTop);
  form->addWidget(lbVC提示, 5, 1);
  form->setColumnStretch(1, 1);

  imgServiceQQ = new QLabel(this);
  imgServiceQQ->setObjectName(u"imgServiceQQ"_s);
  lbServiceQQ = new QLabel(u"联系在线客服"_s, this);
  lbServiceQQ->setObjectName(u"lbServiceQQ"_s);
  lbServiceQQ->setToolTip(u"鼠标右键复制QQ号"_s);
  lbServiceQQ->setStyleSheet(u"color: %1;"_s.arg(brandLook(activeBrandStyle()).accentDark.name()));
  pmQQCopy = new QMenu(this);
  pmQQCopy->setObjectName(u"pmQQCopy"_s);
  auto *bottom = new QHBoxLayout;
  bottom->setSpacing(designPx(5));
  bottom->addWidget(imgServiceQQ);
  bottom->addWidget(lbServiceQQ);
  bottom->addStretch();
  bottom->addWidget(BtnGet);

  auto *body = new QVBoxLayout;
  body->setContentsMargins(designPx(22), designPx(16), designPx(22), designPx(16));
  body->setSpacing(designPx(10));
  body->addLayout(form);
  body->addStretch();
  body->addLayout(bottom);
  setBandedLayout(this, band, body);
  setFixedSize(designPx(460), designPx(318));

  Timer = MakeResendTimer(this);
  connect(btnSendVC, &QPushButton::clicked, this, &TfmAccountRecovery::onSendCodeClicked);
  connect(Timer, &QTimer::timeout, this, &TfmAccountRecovery::onTimerTick);
  connect(BtnGet, &QPushButton::clicked, this, &TfmAccountRecovery::onGetClicked);
  connect(pmQQCopy, &QMenu::aboutToShow, this, &TfmAccountRecovery::onContactMenuAboutToShow);

  SetUpContactLabels(lbServiceQQ, imgServiceQQ, pmQQCopy, ProgramState().ServiceContact1,
                     [this] { onContactClicked(); });
}

// Only watches the focus changes and then leaves the event to the base class: swallowing it here
// would keep the edit from handling its own focus. The school is the one field with a hint on
// entering as well as on leaving.
bool TfmAccountRecovery::eventFilter(QObject *watched, QEvent *event) {
  if (event->type() == QEvent::FocusIn && watched == edSchool)
    onSchoolEntered();
  else if (event->type() == QEvent::FocusOut && watched == edSchool)
    onSchoolLeft();
  else if (event->type() == QEvent::FocusOut && watched == edMP)
    onMobileLeft();
  else if (event->type() == QEvent::FocusOut && watched == edVC)
    onCodeLeft();
  return QDialog::eventFilter(watched, event);
}

// The instruction shows at each entry, even above a valid name; onSchoolLeft hides it again or
// turns it into the bad hint.
void TfmAccountRecovery::onSchoolEntered() {
  lbSchool提示->setText(kSchoolEnterHint);
  lbSchool提示->show();
}

void TfmAccountRecovery::onSchoolLeft() {
  if (IsSchoolNameText(edSchool->text())) {
    lbSchool提示->hide();
  } else {
    lbSchool提示->setText(kSchoolBadHint);
    lbSchool提示->show();
  }
}

void TfmAccountRecovery::onMobileLeft() {
  if (IsMobileNumberText(edMP->text())) {
    lbMP提示->hide();
  } else {
    lbMP提示->setText(u"请正确填写手机号"_s);
    lbMP提示->show();
  }
}

void TfmAccountRecovery::onCodeLeft() {
  if (IsSmsCodeText(edVC->text())) {
    lbVC提示->hide();
  } else {
    lbVC提示->setText(kCodeDesignHint);
    lbVC提示->show();
  }
}

// Uses the same test as onSchoolLeft, but reports with a message box, and its false result stops
// the caller before the service is asked.
bool TfmAccountRecovery::checkSchool() {
  if (IsSchoolNameText(edSchool->text()))
    return true;
  prompter().inform(kSchoolBadText, kPromptCaption, PromptIcon::Information);
  return false;
}

void TfmAccountRecovery::onSendCodeClicked() {
  guardSlot(this, [&] {
    // The mobile number is checked only after the school has passed, and no code is requested when
    // either fails.
    if (!checkSchool() || !CheckMobileInput(edMP->text()))
      return;
    SendSmsCode(btnSendVC, Timer, F再次发送许可倒计时, edMP->text(), u"账密找回"_s,
                edSchool->text());
  });
}

void TfmAccountRecovery::onTimerTick() {
  guardSlot(this, [&] {
    TickResendCountdown(btnSendVC, Timer, F再次发送许可倒计时, RecoveryResendCaptions());
  });
}

void TfmAccountRecovery::onGetClicked() {
  guardSlot(this, [&] {
    // A set FUserCode means that the recovery is done: the kept result is shown without a second
    // service call, which would ask for yet another password with the same code.
    if (!FUserCode.isEmpty()) {
      showResult();
      return;
    }
    if (!checkSchool() || !CheckMobileAndCodeInput(edMP->text(), edVC->text()))
      return;
    // The call fills a local, so that FUserCode, the mark of a finished recovery, is set only
    // after the service has returned true. An exception leaves the dialog in its first phase.
    QString userCode = FUserCode;
    qint32 kind = -1;
    if (GetISr()->RetrieveUCPW(BrandInfo().NameCH, edMP->text(), edVC->text(), userCode, kind)) {
      FUserCode = userCode;
      edSchool->setEnabled(false);
      edMP->setEnabled(false);
      edVC->setEnabled(false);
      btnSendVC->hide();
      // Otherwise the resend countdown would go on ticking for a button that is now hidden.
      Timer->stop();
      BtnGet->setText(u"显示找回结果"_s);
      showResult();
      return;
    }
    if (kind == 0)
      prompter().inform(u"验证码无效或已过期"_s, kPromptCaption, PromptIcon::Information);
    else if (kind == 1 || kind == 4)
      prompter().inform(u"找回失败！您的软件账号可能有风险！\r\n请速联系客服获取帮助！"_s,
                        kPromptCaption, PromptIcon::Warning);
  });
}

// Built from FUserCode at each call, so it is meaningful only after a success; before that the
// second line ends at its colon.
QString TfmAccountRecovery::ResultText() const {
  // The service gives the account a password of its own and sends it to the number, as it
  // sends codes; the next login with it must set a new one.
  return u"=="_s + BrandInfo().NameCH + u"分班帐密找回结果=="_s + u'\n' + u"已经找回帐号:"_s +
         FUserCode + u'\n' + kRecoveredPasswordText;
}

void TfmAccountRecovery::showResult() {
  ShowTextBrowse(this, u"帐密找回结果"_s, ResultText(), 20);
}

// Reads the contact at the moment of the click, whereas SetUpContactLabels was given the value of
// the time the dialog was built.
void TfmAccountRecovery::onContactClicked() {
  guardSlot(this, [&] { OpenServiceContact(ProgramState().ServiceContact1); });
}

// Runs just before the menu appears, so its entries come from the contact as it is then.
void TfmAccountRecovery::onContactMenuAboutToShow() {
  guardSlot(this, [&] { FillContactCopyMenu(*pmQQCopy, ProgramState().ServiceContact1); });
}

void ShowAccountRecovery(QWidget *owner) {
  RunFormModal<Tfm帐密找回>(owner);
}
