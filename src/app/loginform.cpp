/*
 * Builds the login dialog in code and runs both ways of logging in. The constructor creates and
 * connects the controls, selects the mobile way, loads the remembered values and last attaches the
 * handlers that write them. A page change sets FBtnOKWay, which onOkClicked() reads to pick the
 * login routine. Both routines check the input, ask the service, apply the reply, set the
 * logged-in state, have a recovered password replaced, remember the mode and accept the dialog. A
 * step that is refused returns early, so the dialog stays open for another try.
 */
#include "app/loginform.h"

#include "app/accountdialogparts.h"
#include "app/clientsettings.h"
#include "app/logininputs.h"
#include "app/loginreply.h"
#include "app/programstate.h"
#include "app/recoveryform.h"
#include "app/servicecontact.h"
#include "app/setpwform.h"
#include "app/submitmpform.h"
#include "app/tabpager.h"
#include "foundation/kwerror.h"
#include "foundation/prompter.h"
#include "service/brandinfo.h"
#include "service/clientuser.h"
#include "service/cuclasses.h"
#include "service/isr.h"
#include "ui/widgets/looks.h"
#include "ui/widgets/modal.h"
#include "ui/widgets/slotguard.h"
#include "ui/widgets/windowplacement.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtDebug>

using namespace Qt::Literals::StringLiterals;

namespace {

// The two indexes follow the order of the AddPage() calls in the constructor; reorder both
// together, or the wrong login runs.
constexpr int kMobileTab = 0;
constexpr int kAccountTab = 1;

const QString kSwitchToAccountQuestion =
    u"验证失败！您也可尝试以帐号方式登录，或者联系客服帮助解决。\r\n\r\n是否切换至帐号登录方式？\r\n————点击“是”切换到帐号登录"_s;

// The brand panel on the left: the style's colours, the product emblem, the brand's name,
// the topic and a picture of a year group sorted into three even classes.
class TLoginBanner : public QWidget {
public:
  explicit TLoginBanner(QWidget *parent) : QWidget(parent) {
    // Qt no longer clears the background before painting, so paintEvent() must cover the whole
    // rectangle itself; its first gradient fill does that.
    setAttribute(Qt::WA_OpaquePaintEvent);
  }

protected:
  void paintEvent(QPaintEvent *) override {
    const BrandLook &look = brandLook(activeBrandStyle());
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    QLinearGradient g(r.topLeft(), r.bottomRight());
    g.setColorAt(0, look.accent.lighter(112));
    g.setColorAt(1, look.accentDark.darker(115));
    p.fillRect(r, g);
    // Soft light from the upper right.
    QRadialGradient light(QPointF(r.width() * 0.95, r.height() * 0.05), r.width() * 1.1);
    // Only the alpha changes, from 60 at the centre to 0 at the rim, so the brand colours show
    // through everywhere.
    light.setColorAt(0, QColor(255, 255, 255, 60));
    light.setColorAt(1, QColor(255, 255, 255, 0));
    p.fillRect(r, light);

    // Three classes of equal size and mix: a column of pupils each, two tones.
    const double unit = designPx(9);
    const double left = r.width() / 2 - unit * 6.2;
    const double bottom = r.height() - designPx(26);
    for (int c = 0; c < 3; ++c) {
      // Rooms repeat every 4.6 units and are 3.6 wide, so the three span 2 * 4.6 + 3.6 = 12.8
      // units. The roof bar below uses that width and the same left edge; change them together.
      const double x0 = left + c * unit * 4.6;
      QPainterPath room;
      room.addRoundedRect(QRectF(x0 - unit * 0.6, bottom - unit * 8.6, unit * 3.6, unit * 9.2),
                          unit * 0.7, unit * 0.7);
      p.fillPath(room, QColor(255, 255, 255, 34));
      for (int row = 0; row < 6; ++row)
        for (int k = 0; k < 2; ++k) {
          // The parity makes neighbours differ and gives each room 6 dots of either tone out of
          // 12. Adding c shifts the pattern from room to room: the lowest left dot is white for c
          // = 0, amber for c = 1 and white again for c = 2.
          const bool tone = (row + k + c) % 2 == 0;
          p.setPen(Qt::NoPen);
          p.setBrush(tone ? QColor(255, 255, 255, 225) : QColor(255, 214, 120, 220));
          // Rows count upwards from the floor. The top one, row 5, has its centre 0.7 + 5 * 1.35 =
          // 7.45 units above bottom, which keeps it under the room's upper edge at 8.6.
          p.drawEllipse(QPointF(x0 + unit * (0.6 + k * 1.2), bottom - unit * (0.7 + row * 1.35)),
                        unit * 0.45, unit * 0.45);
        }
    }
    // The roof line that holds the three classes together.
    p.setBrush(QColor(255, 255, 255, 120));
    // The painter still has no pen from the dots, so the bar gets no outline.
    p.drawRoundedRect(QRectF(left - unit * 0.6, bottom - unit * 9.6, unit * 12.8, unit * 0.5),
                      unit * 0.25, unit * 0.25);
  }
};

// Gives the edits of both pages the same height and font; the parent widget owns the result.
QLineEdit *inputEdit(QWidget *parent, const char *name, const QString &placeholder) {
  auto *e = new QLineEdit(parent);
  e->setObjectName(QString::fromUtf8(name));
  e->setPlaceholderText(placeholder);
  e->setMinimumHeight(designPx(34));
  e->setFont(partFont(u"微软雅黑"_s, 14));
  return e;
}

QCheckBox *checkBox(QWidget *parent, const char *name, const QString &caption) {
  auto *c = new QCheckBox(caption, parent);
  // The name is decoded as UTF-8 because callers pass Chinese object names.
  c->setObjectName(QString::fromUtf8(name));
  c->setCursor(Qt::PointingHandCursor);
  return c;
}

// Starts from the application's font, so the titles differ from other text in size and weight
// only.
QFont tabTitleFont(int points, bool bold) {
  QFont f = QApplication::font();
  f.setPointSize(points);
  f.setBold(bold);
  return f;
}

} // namespace

TfmLogin2022::TfmLogin2022(QWidget *AOwner) : QDialog(AOwner, kFormFlags) {
  setObjectName(u"fmLogin2022"_s);
  const TBrandInfo &brand = BrandInfo();
  const BrandLook &look = brandLook(activeBrandStyle());
  setWindowTitle(brand.IsPelsa() ? u"PelsaPelsa分班 登录"_s : u"登录"_s);
  setWindowIcon(productEmblem(64));

  // ---- the brand panel
  auto *banner = new TLoginBanner(this);
  banner->setObjectName(u"banner"_s);
  banner->setFixedWidth(designPx(220));
  auto *emblem = new QLabel(banner);
  emblem->setPixmap(productEmblem(designPx(44)));
  auto *brandName = new QLabel(brand.NameCH, banner);
  brandName->setObjectName(u"lbBrand"_s);
  brandName->setFont(partFont(u"微软雅黑"_s, 17, true));
  brandName->setStyleSheet(u"color: rgba(255, 255, 255, 230);"_s);
  lbTopic = new QLabel(u"分班"_s, banner);
  lbTopic->setObjectName(u"lbTopic"_s);
  lbTopic->setFont(partFont(u"微软雅黑"_s, 44, true));
  lbTopic->setStyleSheet(u"color: #ffffff;"_s);
  auto *brandRow = new QHBoxLayout;
  brandRow->setSpacing(designPx(10));
  brandRow->addWidget(emblem);
  brandRow->addWidget(brandName, 1);
  auto *inBanner = new QVBoxLayout(banner);
  inBanner->setContentsMargins(designPx(24), designPx(26), designPx(20), designPx(20));
  inBanner->setSpacing(designPx(6));
  inBanner->addLayout(brandRow);
  inBanner->addSpacing(designPx(18));
  inBanner->addWidget(lbTopic);
  inBanner->addStretch();

  // ---- the two ways in
  TabPager = new TTabPager(this);
  TabPager->setObjectName(u"TabPager"_s);

  tab手机验证 = new QWidget;
  tab手机验证->setObjectName(u"tab手机验证"_s);
  edMP = inputEdit(tab手机验证, "edMP", u"手机号"_s);
  // The limit is wider than the 11 digits CheckMobileInput() accepts. A pasted text of 12 digits
  // therefore stays whole and is refused, where a limit of 11 would cut it to a number that might
  // pass.
  edMP->setMaxLength(20);
  edVC = inputEdit(tab手机验证, "edVC", u"验证码"_s);
  edVC->setEchoMode(QLineEdit::Password);
  btnSendVC = new QPushButton(u"获取验证码"_s, tab手机验证);
  btnSendVC->setObjectName(u"btnSendVC"_s);
  // Push buttons in a QDialog are auto-default unless told otherwise. Without this, Enter would
  // press this button while it has the focus, instead of BtnOK. The other secondary buttons are
  // set the same way.
  btnSendVC->setAutoDefault(false);
  btnSendVC->setMinimumHeight(designPx(34));
  btnSendVC->setMinimumWidth(designPx(112));
  // Call this after the first caption, the font and the minimum width are set: the minimum is the
  // lower bound of the fixed width, and the first caption is measured along with the later ones.
  FitResendButton(btnSendVC, LoginResendCaptions());
  ck记住手机 = checkBox(tab手机验证, "ck记住手机", u"记住手机"_s);
  auto *codeRow = new QHBoxLayout;
  codeRow->setSpacing(designPx(8));
  codeRow->addWidget(edVC, 1);
  codeRow->addWidget(btnSendVC);
  auto *mobilePage = new QVBoxLayout(tab手机验证);
  mobilePage->setContentsMargins(0, designPx(4), 0, 0);
  mobilePage->setSpacing(designPx(12));
  mobilePage->addWidget(edMP);
  mobilePage->addLayout(codeRow);
  mobilePage->addWidget(ck记住手机);
  mobilePage->addStretch();

  tab帐号验证 = new QWidget;
  tab帐号验证->setObjectName(u"tab帐号验证"_s);
  edUserCode = inputEdit(tab帐号验证, "edUserCode", u"帐号"_s);
  edPassword = inputEdit(tab帐号验证, "edPassword", u"密码"_s);
  edPassword->setEchoMode(QLineEdit::Password);
  ck记住帐号 = checkBox(tab帐号验证, "ck记住帐号", u"记住帐号"_s);
  ck记住密码 = checkBox(tab帐号验证, "ck记住密码", u"记住密码"_s);
  auto *rememberRow = new QHBoxLayout;
  rememberRow->setSpacing(designPx(22));
  rememberRow->addWidget(ck记住帐号);
  rememberRow->addWidget(ck记住密码);
  rememberRow->addStretch();
  auto *accountPage = new QVBoxLayout(tab帐号验证);
  accountPage->setContentsMargins(0, designPx(4), 0, 0);
  accountPage->setSpacing(designPx(12));
  accountPage->addWidget(edUserCode);
  accountPage->addWidget(edPassword);
  accountPage->addLayout(rememberRow);
  accountPage->addStretch();

  TabPager->AddPage(tab手机验证, u"手机号直接登录"_s);
  TabPager->AddPage(tab帐号验证, u"帐号密码登录"_s);

  // ---- contact and recovery
  imgQQ = new QLabel(this);
  imgQQ->setObjectName(u"imgQQ"_s);
  lbQQ = new QLabel(u"客服"_s, this);
  lbQQ->setObjectName(u"lbQQ"_s);
  lbQQ->setStyleSheet(u"color: %1;"_s.arg(look.accentDark.name()));
  pmQQCopy = new QMenu(this);
  pmQQCopy->setObjectName(u"pmQQCopy"_s);
  lb账密找回 = new QPushButton(u"帐号密码遗忘自助找回-->"_s, this);
  lb账密找回->setObjectName(u"lb账密找回"_s);
  lb账密找回->setFlat(true);
  lb账密找回->setAutoDefault(false);
  lb账密找回->setCursor(Qt::PointingHandCursor);
  lb账密找回->setStyleSheet(
      u"QPushButton { border: none; background: transparent; padding: 0; "
      "color: %1; } QPushButton:hover { text-decoration: underline; }"_s.arg(look.accent.name()));
  auto *contactRow = new QHBoxLayout;
  contactRow->setSpacing(designPx(5));
  contactRow->addWidget(imgQQ);
  contactRow->addWidget(lbQQ);
  contactRow->addStretch();
  contactRow->addWidget(lb账密找回);

  // ---- buttons
  BtnOK = new QPushButton(u"登录"_s, this);
  BtnOK->setObjectName(u"BtnOK"_s);
  BtnOK->setDefault(true);
  BtnOK->setMinimumHeight(designPx(36));
  BtnOK->setFont(partFont(u"微软雅黑"_s, 15, true));
  // The rules select by object name, so they stop matching if BtnOK is renamed. %1 is the
  // lightened accent and %2 the dark one: a vertical gradient at rest, plain %1 under the pointer
  // and plain %2 while pressed.
  BtnOK->setStyleSheet(
      u"QPushButton#BtnOK { color: #ffffff; border: none; border-radius: 4px; "
      "background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %1, stop:1 %2); }"
      "QPushButton#BtnOK:hover { background: %1; }"
      "QPushButton#BtnOK:pressed { background: %2; }"_s.arg(look.accent.lighter(110).name(),
                                                            look.accentDark.name()));
  BtnCancel = new QPushButton(u"取消"_s, this);
  BtnCancel->setObjectName(u"BtnCancel"_s);
  BtnCancel->setAutoDefault(false);
  BtnCancel->setMinimumHeight(designPx(36));
  BtnCancel->setMinimumWidth(designPx(84));
  auto *buttonRow = new QHBoxLayout;
  buttonRow->setSpacing(designPx(10));
  buttonRow->addWidget(BtnOK, 1);
  buttonRow->addWidget(BtnCancel);

  auto *right = new QVBoxLayout;
  right->setContentsMargins(designPx(30), designPx(22), designPx(30), designPx(20));
  right->setSpacing(designPx(12));
  right->addWidget(TabPager, 1);
  right->addLayout(contactRow);
  right->addLayout(buttonRow);
  auto *layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(banner);
  layout->addLayout(right, 1);
  // Of the 590 design pixels the banner takes 220, which leaves 370 for the right side; its
  // margins of 30 on either side leave about 310 for pages and buttons.
  setFixedSize(designPx(590), designPx(360));

  // Must exist before the timeout connection below; it stays idle until SendSmsCode() starts it.
  Timer = MakeResendTimer(this);

  // The connections come before loadRemembered(), so that a page change made there can reach
  // onTabChanged() and move BtnOK to the account login.
  connect(TabPager, &TTabPager::currentChanged, this, &TfmLogin2022::onTabChanged);
  connect(btnSendVC, &QPushButton::clicked, this, &TfmLogin2022::onSendCodeClicked);
  connect(Timer, &QTimer::timeout, this, &TfmLogin2022::onTimerTick);
  connect(BtnOK, &QPushButton::clicked, this, &TfmLogin2022::onOkClicked);
  connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(pmQQCopy, &QMenu::aboutToShow, this, &TfmLogin2022::onContactMenuAboutToShow);
  connect(lb账密找回, &QPushButton::clicked, this, &TfmLogin2022::onRecoveryLinkClicked);

  // 1. The contact and the recovery link.
  SetUpContactLabels(lbQQ, imgQQ, pmQQCopy, ProgramState().ServiceContact1,
                     [this] { onContactClicked(); });
  lb账密找回->setVisible(brand.YunpianEnabled);

  // BtnOK starts with the mobile login; the fonts as when the first tab is entered.
  onTabChanged(kAccountTab, kMobileTab);
  // 3. The remembered values, then 4. the handlers that write them.
  loadRemembered();
  // loadRemembered() sets each switch before its text. With the handlers attached earlier, each
  // loaded text would find its switch on and be written straight back to the settings.
  attachRememberHandlers();
}

// Copies the stored choices into the controls. It relies on the constructor having built both
// pages and selected the mobile way.
void TfmLogin2022::loadRemembered() {
  TCulinfoRemember r;
  LoadRememberedLogin(r);
  // Only the account mode needs a page change; with another mode the dialog stays on the mobile
  // page.
  if (r.DefaultLoginVerifyMode == TLoginVerifyMode::lvm帐号)
    TabPager->SetActivePageIndex(kAccountTab);
  ck记住帐号->setChecked(r.RememberUserCode);
  ck记住密码->setChecked(r.RememberPassword);
  ck记住手机->setChecked(r.RememberMobilephone);
  // A text is filled in only when its switch is on; otherwise the field stays empty and shows its
  // placeholder.
  if (r.RememberUserCode)
    edUserCode->setText(r.RememberedUserCode);
  if (r.RememberPassword)
    edPassword->setText(r.RememberedPassword);
  if (r.RememberMobilephone)
    edMP->setText(r.RememberedMobilephone);
}

void TfmLogin2022::attachRememberHandlers() {
  // Each switch writes or deletes its value at once; a change of the value while its switch
  // is on writes the new text (as typed, blanks included).
  struct Remembered {
    // One row ties a switch and its edit to the two settings functions of that value, so another
    // remembered field needs just another row in the table.
    QCheckBox *box;
    QLineEdit *edit;
    void (*write)(const QString &);
    void (*forget)();
  };
  const Remembered fields[] = {
      {ck记住帐号, edUserCode, WriteRememberedUserCode, DeleteRememberedUserCode},
      {ck记住密码, edPassword, WriteRememberedPassword, DeleteRememberedPassword},
      {ck记住手机, edMP, WriteRememberedMobilephone, DeleteRememberedMobilephone},
  };
  for (const Remembered &f : fields) {
    // f is captured by value because the table is local and gone when the slot runs; a reference
    // would dangle. clicked() reports the operator's action and, unlike toggled(), stays silent
    // when code calls setChecked().
    connect(f.box, &QCheckBox::clicked, this, [this, f](bool checked) {
      guardSlot(this, [&] { checked ? f.write(f.edit->text()) : f.forget(); });
    });
    // textChanged() fires on each edit, so typing an 11-digit number with the switch on writes 11
    // times, the last time with the whole number. With the switch off nothing is written.
    connect(f.edit, &QLineEdit::textChanged, this, [this, f](const QString &text) {
      guardSlot(this, [&] {
        if (f.box->isChecked())
          f.write(text);
      });
    });
  }
}

void TfmLogin2022::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  centreOn(*this, nullptr);
  // The constructor has already loaded the remembered tab and texts. The focus goes to the number
  // or account field, or, if that is filled, to the code or password field of the same page, even
  // when a remembered password is already in it.
  QLineEdit *first = TabPager->ActivePageIndex() == kMobileTab ? edMP : edUserCode;
  if (!first->text().isEmpty())
    first = TabPager->ActivePageIndex() == kMobileTab ? edVC : edPassword;
  first->setFocus();
}

// The constructor also calls this directly, with the account page as previous, so that both titles
// get their fonts before any page change: account 8 points plain, mobile 9 points bold. An index
// other than kMobileTab counts as the account way.
void TfmLogin2022::onTabChanged(int previous, int current) {
  guardSlot(this, [&] {
    TabPager->SetTabFont(previous, tabTitleFont(8, false));
    TabPager->SetTabFont(current, tabTitleFont(9, true));
    if (current == kMobileTab) {
      FBtnOKWay = LoginWay::Mobile;
      BtnOK->setToolTip(u"手机号登录"_s);
    } else {
      FBtnOKWay = LoginWay::Account;
      BtnOK->setToolTip(u"帐号登录"_s);
    }
  });
}

void TfmLogin2022::onSendCodeClicked() {
  guardSlot(this, [&] {
    if (!CheckMobileInput(edMP->text()))
      return;
    // The countdown member goes in by reference: SendSmsCode() sets it when the code was sent, and
    // onTimerTick() then counts the same member down.
    SendSmsCode(btnSendVC, Timer, F再次发送许可倒计时, edMP->text(), u"手机直登"_s, QString());
  });
}

void TfmLogin2022::onTimerTick() {
  guardSlot(this, [&] {
    TickResendCountdown(btnSendVC, Timer, F再次发送许可倒计时, LoginResendCaptions());
  });
}

void TfmLogin2022::onOkClicked() {
  // The choice rests on FBtnOKWay and not on the pager, so onTabChanged() must have run for the
  // page on show. No guardSlot is needed here because both targets have their own.
  if (FBtnOKWay == LoginWay::Mobile)
    onMobileLoginClicked();
  else
    onAccountLoginClicked();
}

void TfmLogin2022::onMobileLoginClicked() {
  guardSlot(this, [&] { BtnOKClick_手机直登(); });
}

void TfmLogin2022::onAccountLoginClicked() {
  guardSlot(this, [&] { BtnOKClick_帐号登录(); });
}

namespace {

// The login mode is remembered for the next start; a settings file that cannot be written
// must not keep the operator from working.
void rememberLoginMode(TLoginVerifyMode mode) {
  // Only KwError is absorbed, with its message logged; another exception type leaves this function
  // and ends the login before accept().
  try {
    SaveDefaultLoginMode(mode);
  } catch (const KwError &e) {
    qWarning().noquote() << "login mode not remembered:" << e.message();
  }
}

// A recovered password must give way to one of the operator's own before anything else (the
// service allows nothing else meanwhile), whichever way the operator logged in.
bool replaceRecoveredPassword(QWidget *owner) {
  // Reads the user record, so it must run after ApplyLoginReply(). True means that the login may
  // go on.
  if (!ClientUser().MustChangePassword)
    return true;
  prompter().inform(u"密码已重置，请先设置新密码！"_s, kPromptCaption, PromptIcon::Information);
  // If this gives false, both login routines return before the mode is remembered and the dialog
  // accepted.
  return OpenSetPWDialog(owner);
}

} // namespace

void TfmLogin2022::BtnOKClick_手机直登() {
  if (!CheckMobileAndCodeInput(edMP->text(), edVC->text()))
    return;
  // The start value matches no case below, so a refusal that leaves kind untouched ends in the
  // default branch and raises.
  qint32 kind = -1;
  qint32 bandVerify = 0;
  QByteArray attachment;
  const bool ok = GetISr()->Login2023手机(BrandInfo().NameCH, QString(), edMP->text(), edVC->text(),
                                          QString(), QString(), kind, bandVerify, attachment);
  if (ok) {
    // The reply must be applied first, because the next line reads ClientUser(). No password was
    // typed on this page, so both the user code and PW come from that record.
    ApplyLoginReply(attachment);
    SetLoggedInState(ClientUser().UserCode, ClientUser().PW);
    if (!replaceRecoveredPassword(this))
      return;
    rememberLoginMode(TLoginVerifyMode::lvm手机);
    accept();
    return;
  }
  switch (kind) {
  case 0:
    prompter().inform(kCodeWrongText, kPromptCaption, PromptIcon::Warning);
    break;
  case 1:
    prompter().inform(u"验证失败！"_s, kPromptCaption, PromptIcon::Warning);
    break;
  case 4:
    // Yes only turns to the account page; the operator still has to fill it in and press BtnOK,
    // which by then runs the account login.
    if (prompter().ask(kSwitchToAccountQuestion, kPromptCaption, PromptIcon::Warning,
                       PromptButtons::YesNo) == PromptAnswer::Yes)
      TabPager->SetActivePageIndex(kAccountTab);
    break;
  default:
    // Another kind has no text for the operator here, so it is raised as an error; guardSlot in
    // onMobileLoginClicked() encloses this call.
    kwRaise(u"Error"_s);
  }
}

void TfmLogin2022::BtnOKClick_帐号登录() {
  if (edUserCode->text().isEmpty()) {
    prompter().inform(u"请正确输入账号!"_s, kPromptCaption, PromptIcon::Information);
    return;
  }
  // The service gets the texts after RemoveBlanks(), while the remember handlers store them as
  // typed, so the two can differ in blanks.
  const QString userCode = RemoveBlanks(edUserCode->text());
  const QString password = RemoveBlanks(edPassword->text());
  QString notice;
  const QByteArray attachment =
      GetISr()->Login(Culinfo().BrandNameCH, userCode, password, QString(), QString(), notice);
  // An empty attachment is the sign of a refusal; notice then holds the text to show.
  if (attachment.isEmpty()) {
    prompter().inform(notice, kPromptCaption, PromptIcon::Warning);
    return;
  }
  ApplyLoginReply(attachment);
  // Unlike the mobile login, this keeps the password just typed and not ClientUser().PW.
  SetLoggedInState(ClientUser().UserCode, password);
  if (!replaceRecoveredPassword(this))
    return;
  // The recovered password comes first, since the service allows nothing else until it is
  // replaced. The dialog for the mobile number opens only when the profile demands it, and its
  // false result stops the login here.
  if (ClientUser().ForceSubmitMP && !ShowSubmitMPDialog(this))
    return;
  // Reached only after the steps above have passed, so an abandoned login does not change the tab
  // of the next start.
  rememberLoginMode(TLoginVerifyMode::lvm帐号);
  accept();
}

void TfmLogin2022::onContactClicked() {
  // The contact is read from the program state at the click, and again whenever the copy menu
  // opens; the dialog keeps no copy of its own.
  guardSlot(this, [&] { OpenServiceContact(ProgramState().ServiceContact1); });
}

void TfmLogin2022::onContactMenuAboutToShow() {
  guardSlot(this, [&] { FillContactCopyMenu(*pmQQCopy, ProgramState().ServiceContact1); });
}

void TfmLogin2022::onRecoveryLinkClicked() {
  guardSlot(this, [&] { ShowAccountRecovery(this); });
}

bool ShowLoginDialog() {
  // Success comes from accept(), which the two login routines call at their end; BtnCancel
  // rejects.
  return RunFormModal<TfmLogin2022>(nullptr);
}
