#pragma once
// The pretend login of the walkthrough: an account and a password that cannot be edited,
// and "登录" in a red frame with the pointer beside it. "登录" closes the form with OK,
// "取消" and the window's close with Cancel.

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class LoginBand;
class RedFrame;
class PointerLabel;

class DemoLoginForm : public QDialog {
  Q_OBJECT
public:
  explicit DemoLoginForm(QWidget *owner = nullptr);

  LoginBand *Band = nullptr;
  QLabel *LbTitle = nullptr;
  QLabel *LbAccount = nullptr;
  QLabel *LbPassword = nullptr;
  QLineEdit *EdAccount = nullptr;
  QLineEdit *EdPassword = nullptr;
  QLabel *Lb默认帐号密码设置 = nullptr;
  QLabel *Lb用户注册 = nullptr;
  QPushButton *BtnOK = nullptr;
  QPushButton *BtnCancel = nullptr;
  RedFrame *Shape1 = nullptr;
  PointerLabel *指示1 = nullptr;
};

using TFM登录 = DemoLoginForm;

namespace 登录 {
// Shows the login form modally, centred on the screen; true when it closed with "登录".
bool Dialog(QWidget *owner);
} // namespace 登录
