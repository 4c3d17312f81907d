// The common dialogs, answered through the modal hook.

#include "service/brandinfo.h"
#include "ui/widgets/fmabout.h"
#include "ui/widgets/fmmessage.h"
#include "ui/widgets/modal.h"
#include "ui/widgets/shadowlabel.h"
#include "ui/widgets/stringform.h"
#include "ui/widgets/stringsform.h"
#include "ui/widgets/textform.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

// Opens the shared dialogs and checks what they show and what they hand back. Where a dialog is
// run modally, a ModalHookScope callback receives it, casts it to its concrete form, reads or
// clicks its widgets and returns a code; what it saw goes into locals that are checked once the
// call is over. A hook that clicks a button returns the opposite code, so the results of
// InputString and ShowTextWrite can be right only if the click decides them. The choosing form,
// the sizes of the message form and the about box are tested on directly built objects.
class TestCommonDialogs : public QObject {
  Q_OBJECT
private slots:
  void inputStringEnablesOkWithText();
  void inputStringCancelKeepsText();
  void textWriteReplacesLinesOnlyOnOk();
  void textBrowseIsReadOnly();
  void stringsBrowse();
  void messageFormWrapsLongNotices();
  void aboutShowsTheBrand();
};

void TestCommonDialogs::inputStringEnablesOkWithText() {
  QString text;
  QString caption;
  ModalHookScope hook([&](QDialog &d) {
    auto &f = dynamic_cast<TStringForm &>(d);
    caption = f.windowTitle();
    // On failure QVERIFY leaves its function with a plain return, which would not compile in a
    // lambda returning int. The inner void lambda takes that return, and the click on OK below
    // still runs.
    [&] {
      QVERIFY(!f.btn_ok->isEnabled());
      QTest::keyClicks(f.Edit1, QStringLiteral("3,4"));
      QVERIFY(f.btn_ok->isEnabled());
      // Emptying the edit again shows that OK follows the text both ways and is not just enabled
      // once.
      f.Edit1->clear();
      QVERIFY(!f.btn_ok->isEnabled());
      QTest::keyClicks(f.Edit1, QStringLiteral("3,4,6"));
      QVERIFY(f.btn_ok->isEnabled());
      QCOMPARE(f.Edit1->echoMode(), QLineEdit::Normal);
    }();
    f.btn_ok->click();
    return int(QDialog::Rejected);
  });
  QVERIFY(InputString(nullptr, QStringLiteral("请输入分班轨数,以逗号间隔,例:3,4,6"), text, QChar(),
                      false));
  QCOMPARE(text, QStringLiteral("3,4,6"));
  QCOMPARE(caption, QStringLiteral("请输入分班轨数,以逗号间隔,例:3,4,6"));
}

void TestCommonDialogs::inputStringCancelKeepsText() {
  QString text = QStringLiteral("旧");
  bool okEnabled = false;
  QLineEdit::EchoMode echo = QLineEdit::Normal;
  ModalHookScope hook([&](QDialog &d) {
    auto &f = dynamic_cast<TStringForm &>(d);
    okEnabled = f.btn_ok->isEnabled();
    echo = f.Edit1->echoMode();
    // The edit differs from the caller's text before Cancel, so the unchanged "旧" below shows that
    // a cancelled edit is not copied back.
    f.Edit1->setText(QStringLiteral("新"));
    f.btn_Cancel->click();
    return int(QDialog::Accepted);
  });
  QVERIFY(!InputString(nullptr, QStringLiteral("密码"), text, u'*', true));
  QCOMPARE(text, QStringLiteral("旧"));
  QVERIFY(okEnabled);
  QCOMPARE(echo, QLineEdit::Password);
}

void TestCommonDialogs::textWriteReplacesLinesOnlyOnOk() {
  QStringList lines{QStringLiteral("第一行"), QStringLiteral("第二行")};
  bool editable = false, closeBox = true;
  ModalHookScope cancel([&](QDialog &d) {
    auto &f = dynamic_cast<TTextForm &>(d);
    // isVisible() holds only in a shown window, so this also requires the dialog to be on screen
    // when the hook gets it.
    editable = !f.Memo1->isReadOnly() && f.btn_ok->isVisible() && f.btn_Cancel->isVisible();
    closeBox = f.windowFlags() & Qt::WindowCloseButtonHint;
    f.Memo1->setPlainText(QStringLiteral("改了"));
    f.btn_Cancel->click();
    return int(QDialog::Accepted);
  });
  QVERIFY(!ShowTextWrite(nullptr, QStringLiteral("您有任何建议或评论，请在此给我们留言："), lines));
  QCOMPARE(lines, QStringList({QStringLiteral("第一行"), QStringLiteral("第二行")}));
  QVERIFY(editable);
  QVERIFY(!closeBox);

  // The cancelling hook is still in scope here. The newer one has to take over, or the second call
  // would return false.
  ModalHookScope ok([](QDialog &d) {
    auto &f = dynamic_cast<TTextForm &>(d);
    // Three lines replace the two passed in, so the list must be rebuilt from the memo rather than
    // patched entry by entry.
    f.Memo1->setPlainText(QStringLiteral("甲\n乙\n丙"));
    f.btn_ok->click();
    return int(QDialog::Rejected);
  });
  QVERIFY(ShowTextWrite(nullptr, QStringLiteral("留言"), lines));
  QCOMPARE(lines, QStringList({QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙")}));
}

void TestCommonDialogs::textBrowseIsReadOnly() {
  bool readOnly = false, buttonsHidden = false;
  int size = 0;
  QString text;
  ModalHookScope hook([&](QDialog &d) {
    auto &f = dynamic_cast<TTextForm &>(d);
    readOnly = f.Memo1->isReadOnly();
    buttonsHidden = !f.btn_ok->isVisible() && !f.btn_Cancel->isVisible();
    size = f.Memo1->font().pointSize();
    text = f.Memo1->toPlainText();
    return int(QDialog::Rejected);
  });
  // The last argument is the font size of the memo in points.
  ShowTextBrowse(nullptr, QStringLiteral("帐密找回结果"), QStringLiteral("一\n二\n三"), 20);
  QVERIFY(readOnly);
  QVERIFY(buttonsHidden);
  QCOMPARE(size, 20);
  QCOMPARE(text, QStringLiteral("一\n二\n三"));
}

void TestCommonDialogs::stringsBrowse() {
  QString topic;
  // Starts at -1 so that a hook that never ran cannot pass for an empty list.
  int count = -1;
  bool buttonsHidden = false, focused = false;
  ModalHookScope hook([&](QDialog &d) {
    auto &f = dynamic_cast<TStringsForm &>(d);
    topic = f.Topic->title();
    count = f.ListBox1->count();
    buttonsHidden = !f.btn_ok->isVisible() && !f.btn_Cancel->isVisible();
    // focusWidget() names the child that has or would get the focus, so the check does not need
    // the window to be active.
    focused = f.focusWidget() == f.ListBox1;
    return int(QDialog::Rejected);
  });
  ShowStringsBrowse(nullptr, QStringLiteral("请检查以下信息："), {});
  QCOMPARE(topic, QStringLiteral("请检查以下信息："));
  QCOMPARE(count, 0);
  QVERIFY(buttonsHidden);
  QVERIFY(focused);

  // The choosing form: OK only with lines, and only a selected line closes it.
  TStringsForm f(nullptr);
  f.ListBox1->addItems({QStringLiteral("甲"), QStringLiteral("乙")});
  f.show();
  QVERIFY(f.btn_ok->isEnabled());
  // Row -1 means no current line; OK must then leave the form open.
  f.ListBox1->setCurrentRow(-1);
  f.onOkClicked();
  QVERIFY(f.isVisible());
  f.ListBox1->setCurrentRow(1);
  f.onOkClicked();
  QCOMPARE(f.ResultStr, QStringLiteral("乙"));
  QCOMPARE(f.result(), int(QDialog::Accepted));
}

void TestCommonDialogs::messageFormWrapsLongNotices() {
  QString notice;
  // Twelve copies of a 20-character sentence give 240 characters, too many for one line at the
  // width of the short box.
  for (int i = 0; i < 12; ++i)
    notice += QStringLiteral("本学期分班任务请于开学前完成并导出结果。");
  TFMMessage shortBox(nullptr, QString(), QStringLiteral("通知"));
  TFMMessage longBox(nullptr, QString(), notice);
  longBox.show();
  QVERIFY(longBox.lbText->wordWrap());
  QCOMPARE(longBox.width(), shortBox.width());
  QVERIFY(longBox.height() > shortBox.height());
  // heightForWidth() is the height the wrapped text needs at the label's width; a lower label
  // would cut off its last lines.
  QVERIFY(longBox.lbText->height() >= longBox.lbText->heightForWidth(longBox.lbText->width()));

  bool defaultOk = false;
  ModalHookScope hook([&](QDialog &d) {
    auto &f = dynamic_cast<TFMMessage &>(d);
    defaultOk = f.BtnOK->isDefault() && f.lbText->text() == QStringLiteral("通知");
    f.BtnOK->click();
    return int(QDialog::Rejected);
  });
  ShowMessageForm(nullptr, QStringLiteral("通知"), QString());
  QVERIFY(defaultOk);
}

void TestCommonDialogs::aboutShowsTheBrand() {
  // The brand is shared state, filled before the form is built because the labels are read without
  // ever showing it.
  BrandInfo().Producer = QStringLiteral("示例公司");
  BrandInfo().PageHome = QStringLiteral("https://example.com");
  BrandInfo().ServiceCall = QStringLiteral("400-000-0000");
  TfmAbout about(nullptr);
  QCOMPARE(about.windowTitle(), QStringLiteral("关于"));
  QCOMPARE(about.lbProducer->text(), QStringLiteral("示例公司"));
  QCOMPARE(about.lbHomepage->text(), QStringLiteral("https://example.com"));
  QCOMPARE(about.lbServiceCall->text(), QStringLiteral("400-000-0000"));
  // Puts the defaults back so that the sample brand does not reach later code.
  BrandInfo() = TBrandInfo();
}

QTEST_MAIN(TestCommonDialogs)
#include "test_commondialogs.moc"
