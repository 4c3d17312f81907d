// The login, the forced mobile verification, the account recovery and the account option
// dialogs.

#include "uishot.h"

#include "app/loginform.h"
#include "app/markwarningform.h"
#include "app/polyphonicform.h"
#include "app/programstate.h"
#include "app/recoveryform.h"
#include "app/reloginform.h"
#include "app/setpwform.h"
#include "app/submitmpform.h"
#include "app/tabpager.h"
#include "app/usersettingmexform.h"
#include "app/vfxoptionform.h"
#include "engine/ziyinmanager.h"
#include "service/brandinfo.h"
#include "service/clientuser.h"
#include "service/currentaccount.h"
#include "support/clientsettingsscope.h"
#include "ui/grid/gridview.h"

#include <QCheckBox>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <memory>

namespace {

// The brand record and contact of the local service's seed.
void brandAndContact(bool recoveryLink) {
  // These records are shared by the whole program, so callers fill them before they construct a
  // dialog. Each call sets all three values again, so nothing from an earlier shot remains in
  // them.
  BrandInfo().NameCH = QStringLiteral("Pelsa");
  BrandInfo().YunpianEnabled = recoveryLink;
  ProgramState().ServiceContact1 = QStringLiteral("800012345");
}

// A login dialog over its own settings file, freed with the dialog.
TfmLogin2022 *loginDialog(const QByteArray &remember) {
  brandAndContact(true);
  // The settings scope must exist before the dialog is constructed, so that the remembered values
  // are in place when the dialog first reads its settings.
  auto settings = std::make_shared<ClientSettingsScope>(remember);
  auto *w = new TfmLogin2022(nullptr);
  // The lambda holds the last reference once this function returns, which keeps the settings alive
  // as long as the dialog. It is mutable because reset() changes the captured pointer, and that
  // releases the settings when the dialog goes.
  QObject::connect(w, &QObject::destroyed, [settings]() mutable { settings.reset(); });
  return w;
}

UiShot loginShot("login", [] {
  // The settings text has one key=value pair on each line, with the value passed through coded().
  // The mobile number thus comes from the remembered settings, and only the code is typed into its
  // field.
  TfmLogin2022 *w = loginDialog(
      "RememberedMobilephone=" + ClientSettingsScope::coded(QStringLiteral("13800138000")) + "\n");
  w->edVC->setText(QStringLiteral("246810"));
  return w;
});

UiShot loginAccountShot("login-account", [] {
  // Two remembered lines: the first names 帐号 as the default way to log in and the second gives the
  // user code, so only the password is filled in directly.
  TfmLogin2022 *w = loginDialog(
      "DefaultLVM=" + ClientSettingsScope::coded(QStringLiteral("帐号")) +
      "\nRememberedUserCode=" + ClientSettingsScope::coded(QStringLiteral("demo")) + "\n");
  w->edPassword->setText(QStringLiteral("pelsa-demo"));
  return w;
});

UiShot loginCountingShot("login-counting", [] {
  // With empty settings no number is remembered, so it is typed into the field below.
  TfmLogin2022 *w = loginDialog({});
  w->edMP->setText(QStringLiteral("13800138000"));
  // The countdown is imitated by a disabled button with a fixed text. No code is sent and no timer
  // is started here, so the picture shows 42 seconds on each run.
  w->btnSendVC->setEnabled(false);
  w->btnSendVC->setText(QStringLiteral("再次发送(42秒)"));
  return w;
});

UiShot submitMpShot("submit-mp", [] {
  brandAndContact(false);
  auto *w = new TfmSubmitMP(nullptr);
  w->edMP->setText(QStringLiteral("13912345678"));
  w->btnSendVC->setEnabled(false);
  w->btnSendVC->setText(QStringLiteral("再次发送(57秒)"));
  return w;
});

UiShot recoveryShot("account-recovery", [] {
  brandAndContact(true);
  auto *w = new Tfm帐密找回(nullptr);
  w->edSchool->setText(QStringLiteral("江苏省南京市鼓楼区第一中学"));
  // Only 7 of the 11 digits of a mobile number, an unfinished entry for the handler below to deal
  // with.
  w->edMP->setText(QStringLiteral("1391234"));
  // Setting text from code moves no focus, so the handlers for leaving the two fields are called
  // by hand. The button is changed after them, so its counting state is what the picture shows.
  w->onMobileLeft();
  w->onCodeLeft();
  w->btnSendVC->setEnabled(false);
  w->btnSendVC->setText(QStringLiteral("再次发送验证码\r\n(剩余时间38秒)"));
  return w;
});

TClientUser profile() {
  TClientUser p;
  p.UserCode = QStringLiteral("demo");
  // The values are assigned by position, so their order must follow the declaration of the
  // setting's fields.
  p.XingmingMarkWarningSetting = {true, true, 0.25, true, 1.8};
  p.PBStyle = TPBStyle::pbs名次;
  p.AutoGenHMexparas = true;
  p.生VFX = true;
  return p;
}

UiShot markWarningShot("mark-warning", [] {
  // The dialog receives only a null parent, so the shared user record has to be replaced before it
  // is constructed.
  SetClientUser(profile());
  return new TfmXingmingMarkWarningSetting(nullptr);
});

UiShot setPasswordShot("set-password", [] {
  auto *w = new TfmSetPW(nullptr);
  w->ed1->setText(QStringLiteral("new-secret"));
  return w;
});

UiShot reloginShot("relogin", [] {
  // The account is shared state too: it is set before the dialog is built and cleared when the
  // dialog is destroyed, so that later shots do not find it.
  SetCurrentAccount(QStringLiteral("demo"), QStringLiteral("expired-token"));
  auto *w = new TfmRelogin(nullptr);
  QObject::connect(w, &QObject::destroyed, [] { ClearCurrentAccount(); });
  w->edMP->setText(QStringLiteral("13800138000"));
  return w;
});

UiShot mexShot("user-setting-mex", [] {
  SetClientUser(profile());
  return new TFMUserSettingMEX(nullptr);
});

UiShot vfxShot("vfx-option", [] {
  SetClientUser(profile());
  return new TfmVFXOption(nullptr);
});

UiShot polyphonicShot("polyphonic-readings", [] {
  QJsonArray readings;
  // Each entry gives a character, its usual reading as a surname and its usual reading in a given
  // name: 单 is SHan in the first case and Dan in the second. The literals end in a null, which
  // fromUtf16 needs as it is given no length.
  for (const auto &[hc, surname, name] :
       {std::tuple{u"单", u"SHan", u"Dan"}, std::tuple{u"曾", u"ZEng", u"CEng"},
        std::tuple{u"区", u"ou", u"Qv"}, std::tuple{u"解", u"XIe", u"JIe"},
        std::tuple{u"查", u"ZHa", u"CHa"}, std::tuple{u"朴", u"Piao", u"Pu"}})
    readings.append(QJsonObject{{QStringLiteral("HC"), QString::fromUtf16(hc)},
                                {QStringLiteral("作姓常用音"), QString::fromUtf16(surname)},
                                {QStringLiteral("作名常用音"), QString::fromUtf16(name)}});
  // The readings go into the shared manager first, because the dialog is given nothing but a null
  // parent.
  字音Manager().Load多音字常用音FromJoArray(readings);
  return new TFM多音字常用音(nullptr);
});

} // namespace
