// The widget side of the seams: message boxes, the modal hook, the slot guard and the
// application-wide handler, the disabled scope, the file dialogs, fonts and styles.

#include "app/clientprogram.h"
#include "service/soaperror.h"
#include "support/longmessages.h"
#include "support/scriptedprompter.h"
#include "ui/widgets/dialogfilechooser.h"
#include "ui/widgets/guardedapplication.h"
#include "ui/widgets/looks.h"
#include "ui/widgets/messageboxprompter.h"
#include "ui/widgets/modal.h"
#include "ui/widgets/progressform.h"
#include "ui/widgets/slotguard.h"

#include <QAction>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QTemporaryDir>
#include <QTextLayout>
#include <QTreeView>
#include <QtTest>

#include <memory>

namespace {
// An object whose every event handler throws.
class ThrowingObject : public QObject {
public:
  // The exception leaves through QCoreApplication::sendEvent, so the application object has to
  // catch it; main() builds a GuardedApplication, and installedHandlerAndEventHandlers checks that
  // this works.
  bool event(QEvent *) override { throw SoapTransportError(QStringLiteral("connection refused")); }
};
} // namespace

// QtTest runs these slots in the order of their declaration, in one process with one application
// object. Style, fonts, locale and application name are application-wide, so what one test sets is
// still there for the next; the tests that switch the brand style therefore go back to Luna at
// their end.
class TestWidgetSeams : public QObject {
  Q_OBJECT
private slots:
  void messageBoxAsksAndAnswers_data();
  void messageBoxAsksAndAnswers();
  void messageBoxesShowEveryLineWhole();
  void captionsCarryNoProgramName();
  void boxNeverBelongsToADisabledWindow();
  void modalHookAnswersOrClosesTheDialog();
  void transportFailureShowsTheNetworkMessage();
  void serviceRefusalsAreShownWithTheirReason();
  void otherExceptionsAreDroppedWithAWarning();
  void installedHandlerAndEventHandlers();
  void disabledScopeRestoresWhateverHappens();
  void nameFilters_data();
  void nameFilters();
  void fileDialogsGiveTheChosenPath();
  void fileDialogsSpeakChineseWithWholeColumns();
  void fontsMapToNotoCjk();
  void brandStyles();
  void scrollBarThumbsStandOut();
};

// Enums travel as int, because a test column needs a type known to Qt's meta-type system; the test
// casts them back before it calls ask().
void TestWidgetSeams::messageBoxAsksAndAnswers_data() {
  QTest::addColumn<int>("buttons");
  QTest::addColumn<int>("icon");
  QTest::addColumn<int>("click"); // the standard button the operator clicks; 0: closes the box
  QTest::addColumn<int>("answer");
  QTest::addColumn<int>("defaultButton");
  QTest::newRow("ok") << int(PromptButtons::Ok) << int(PromptIcon::Information)
                      << int(QMessageBox::Ok) << int(PromptAnswer::Ok) << int(QMessageBox::Ok);
  QTest::newRow("ok/cancel: ok") << int(PromptButtons::OkCancel) << int(PromptIcon::Question)
                                 << int(QMessageBox::Ok) << int(PromptAnswer::Ok)
                                 << int(QMessageBox::Ok);
  // Closing counts as the refusing answer, not as the default button: here Ok is the default, yet
  // the expected answer is Cancel. The yes/no row further down does the same, with Yes as default
  // and No as answer.
  QTest::newRow("ok/cancel: closed") << int(PromptButtons::OkCancel) << int(PromptIcon::Question)
                                     << 0 << int(PromptAnswer::Cancel) << int(QMessageBox::Ok);
  QTest::newRow("yes/no: no") << int(PromptButtons::YesNo) << int(PromptIcon::None)
                              << int(QMessageBox::No) << int(PromptAnswer::No)
                              << int(QMessageBox::Yes);
  QTest::newRow("yes/no: closed") << int(PromptButtons::YesNo) << int(PromptIcon::Error) << 0
                                  << int(PromptAnswer::No) << int(QMessageBox::Yes);
}

void TestWidgetSeams::messageBoxAsksAndAnswers() {
  QFETCH(int, buttons);
  QFETCH(int, icon);
  QFETCH(int, click);
  QFETCH(int, answer);
  QFETCH(int, defaultButton);
  QString title, text;
  QMessageBox::Icon shownIcon = QMessageBox::NoIcon;
  // No standard button has the value -1, so the comparison with defaultButton fails if the hook
  // never ran.
  int shownDefault = -1;
  // The lambda captures by reference and reads click only when a box is up. That is why setting
  // click to 0 later changes what this same hook does for the second ask().
  ModalHookScope hook([&](QDialog &d) {
    auto &box = dynamic_cast<QMessageBox &>(d);
    title = box.windowTitle();
    text = box.text();
    shownIcon = box.icon();
    shownDefault = box.standardButton(box.defaultButton());
    if (click)
      box.button(QMessageBox::StandardButton(click))->click();
    // Counts only when nothing was clicked: a click has already closed the box with its own result
    // by then. With click 0, execModal closes the box with this Rejected.
    return int(QDialog::Rejected);
  });
  MessageBoxPrompter p;
  QCOMPARE(int(p.ask(QStringLiteral("确定要退出程序吗？！"), QStringLiteral("提示"),
                     PromptIcon(icon), PromptButtons(buttons))),
           answer);
  QCOMPARE(title, QStringLiteral("提示"));
  QCOMPARE(text, QStringLiteral("确定要退出程序吗？！"));
  // Indexed by the integer value of PromptIcon, so the order here must follow that enum; a value
  // added or moved there needs the same change here.
  const QMessageBox::Icon icons[] = {QMessageBox::NoIcon, QMessageBox::Information,
                                     QMessageBox::Warning, QMessageBox::Critical,
                                     QMessageBox::Question};
  QCOMPARE(shownIcon, icons[icon]);
  QCOMPARE(shownDefault, defaultButton);

  // A plain box without caption carries the application's title.
  click = 0;
  p.ask(QStringLiteral("x"), QString(), PromptIcon::None, PromptButtons::Ok);
  QCOMPARE(title, QApplication::applicationDisplayName());
}

namespace {
// Why text laid out in label (wrapped when the label wraps) does not fit its contents, or
// empty when every line shows whole.
QString cutLines(const QLabel &label) {
  const QRect area = label.contentsRect();
  qreal height = 0;
  QStringList cut;
  // QTextLayout does not break a line at '\n', so each paragraph gets a layout of its own; "a\nb"
  // is measured as two lines, not as one long one.
  for (const QString &paragraph : label.text().split(u'\n')) {
    QTextLayout layout(paragraph, label.font());
    QTextOption o;
    o.setWrapMode(label.wordWrap() ? QTextOption::WordWrap : QTextOption::NoWrap);
    layout.setTextOption(o);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
      // A line needs its width before the next one is created, since the width decides where the
      // text breaks. Without wrapping, 1e6 is wide enough to keep the paragraph on one line, whose
      // natural width then shows how much room it really needs.
      line.setLineWidth(label.wordWrap() ? area.width() : 1e6);
      height += line.height();
      // Can also happen when the label wraps: WordWrap breaks only between words, so one word
      // longer than the label sticks out.
      if (line.naturalTextWidth() > area.width())
        cut << QStringLiteral("%1 px wider than %2: %3")
                   .arg(line.naturalTextWidth())
                   .arg(area.width())
                   .arg(paragraph.mid(line.textStart(), line.textLength()));
    }
    layout.endLayout();
  }
  // Line heights are fractional and the area is whole pixels, hence one pixel of tolerance: 40.6
  // px of lines in an area of 40 pass, 41.5 px do not.
  if (height > area.height() + 1)
    cut << QStringLiteral("%1 px of lines in %2").arg(height).arg(area.height());
  // With nothing cut, joining the empty list gives the empty string that the caller takes as
  // success.
  return cut.join(u"; ");
}
} // namespace

void TestWidgetSeams::messageBoxesShowEveryLineWhole() {
  // The fonts come first, since both the size of a box and the measuring in cutLines depend on
  // them.
  applyInterfaceFonts();
  const int screenWidth = QGuiApplication::primaryScreen()->availableGeometry().width();
  for (BrandStyle style : {BrandStyle::Luna, BrandStyle::SapphireKamri}) {
    QVERIFY(applyBrandStyle(style));
    for (const LongMessage &m : LongMessages()) {
      const QString where = brandStyleName(style) + QStringLiteral(": ") + m.key;
      // The box is only built and shown, not run modally, so no hook is needed and the test can
      // measure it directly. It has no parent; the unique_ptr deletes it at the end of each turn.
      std::unique_ptr<QMessageBox> box(
          MessageBoxPrompter::makeBox(m.text, m.caption, m.icon, m.buttons, nullptr));
      box->show();
      // The layout has its final geometry only once the window is shown, so nothing is measured
      // before this wait.
      QVERIFY(QTest::qWaitForWindowExposed(box.get()));
      // This is the object name Qt itself gives to the label with the message text; a box built
      // without that label fails at the next check.
      auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
      QVERIFY(label);
      // The label's geometry is in the coordinates of the box, its parent, so it can be compared
      // with the box's own rectangle.
      QVERIFY2(box->rect().contains(label->geometry()), qPrintable(where));
      const QString cut = cutLines(*label);
      QVERIFY2(cut.isEmpty(), qPrintable(where + QStringLiteral(": ") + cut));
      // Up to about two thirds of the screen, and a single short line stays on one line.
      QVERIFY2(box->width() <= screenWidth * 2 / 3, qPrintable(where));
      if (!m.text.contains(u'\n') && m.text.size() < 40)
        QVERIFY2(label->height() < 2 * label->fontMetrics().height() + 10, qPrintable(where));
      QCOMPARE(box->windowTitle(),
               m.caption.isEmpty() ? QApplication::applicationDisplayName() : m.caption);
    }
  }
  QVERIFY(applyBrandStyle(BrandStyle::Luna));
}

void TestWidgetSeams::captionsCarryNoProgramName() {
  // Qt adds a display name, once set, to every caption; the program's name is its
  // application title only, the caption of a box without one.
  NameProgram(QStringLiteral("PelsaClient"));
  QCOMPARE(QGuiApplication::applicationDisplayName(), QStringLiteral("PelsaClient"));
  // Without a display name of its own, Qt answers with the application name. That the answer
  // follows this change proves that NameProgram set only the application name; a display name set
  // there would still read "PelsaClient".
  QCoreApplication::setApplicationName(QStringLiteral("test_widgetseams"));
  QCOMPARE(QGuiApplication::applicationDisplayName(), QStringLiteral("test_widgetseams"));
  MessageBoxPrompter p;
  QString title;
  ModalHookScope hook([&](QDialog &box) {
    title = box.windowTitle();
    return int(QMessageBox::Ok);
  });
  p.ask(QStringLiteral("x"), QString(), PromptIcon::None, PromptButtons::Ok);
  QCOMPARE(title, QStringLiteral("test_widgetseams"));
}

void TestWidgetSeams::boxNeverBelongsToADisabledWindow() {
  QWidget main;
  main.show();
  QApplication::setActiveWindow(&main);
  // The window system activates windows asynchronously, so the test waits until the activation has
  // arrived; the prompter's choice of parent depends on it.
  QTRY_COMPARE(QApplication::activeWindow(), &main);
  // A marker that is neither null nor a real window: if the hook did not run, the first comparison
  // could not pass by accident.
  QWidget *parent = reinterpret_cast<QWidget *>(1);
  bool enabled = false, onTop = false;
  ModalHookScope hook([&](QDialog &d) {
    parent = d.parentWidget();
    enabled = d.isEnabled();
    onTop = d.windowFlags() & Qt::WindowStaysOnTopHint;
    return int(QMessageBox::Ok);
  });
  MessageBoxPrompter p;
  p.inform(QStringLiteral("当前没有分班任务！"));
  QCOMPARE(parent, &main);
  QVERIFY(enabled);

  // The main window disabled for long work, the progress window on top: the box must stay
  // usable and above it.
  DisabledScope busy(&main);
  // Declared after busy and so destroyed before it: the progress window goes first, then main is
  // enabled again, and main itself is destroyed last.
  TProgressForm progress;
  progress.show();
  // Showing the progress window may have taken the activation. The case to test is an active
  // window that is disabled, so main is made active again.
  QApplication::setActiveWindow(&main);
  QTRY_COMPARE(QApplication::activeWindow(), &main);
  p.inform(QStringLiteral("自动分班执行完毕!"));
  // The disabled window must not become the parent. The box stands alone instead, and the
  // stays-on-top flag does what a parent would otherwise do, keeping it in front.
  QCOMPARE(parent, nullptr);
  QVERIFY(enabled);
  QVERIFY(onTop);
}

void TestWidgetSeams::modalHookAnswersOrClosesTheDialog() {
  QDialog dlg;
  auto *ok = new QPushButton(QStringLiteral("确定"), &dlg);
  QObject::connect(ok, &QPushButton::clicked, &dlg, &QDialog::accept);
  {
    // The hook works the dialog like the operator: the dialog's own result counts.
    ModalHookScope hook([&](QDialog &d) {
      // QVERIFY contains a plain return, which does not compile in a lambda returning int, so it
      // sits in an inner lambda without a result.
      [&] { QVERIFY(d.isVisible()); }();
      ok->click();
      // Deliberately the opposite of what the click caused: execModal has to report Accepted,
      // which shows that this value is ignored once the dialog has closed itself.
      return int(QDialog::Rejected);
    });
    QCOMPARE(execModal(dlg), int(QDialog::Accepted));
    QVERIFY(!dlg.isVisible());
  }
  {
    // The hook only answers: execModal closes the dialog with that answer.
    ModalHookScope hook([](QDialog &) { return int(QDialog::Rejected); });
    QCOMPARE(execModal(dlg), int(QDialog::Rejected));
    QVERIFY(!dlg.isVisible());
  }
  // Both scopes have ended, so no hook may be left; one left behind would answer the dialogs of
  // later tests.
  QVERIFY(!modalHook());
}

void TestWidgetSeams::transportFailureShowsTheNetworkMessage() {
  // It is not passed to guardSlot and still receives the message, so it has to exist before the
  // guarded call.
  ScriptedPrompter p;
  QObject sender;
  // Has to stand before the call that logs. It also works as a check, because QtTest fails a test
  // whose expected message never came.
  QTest::ignoreMessage(QtWarningMsg, QRegularExpression("service transport failure"));
  guardSlot(&sender, [] { throw SoapTransportError(QStringLiteral("HTTP 503")); });
  // A failed QCOMPARE leaves the test function, so shown()[0] below is reached only when there is
  // an entry.
  QCOMPARE(p.shown().size(), 1);
  QCOMPARE(p.lastText(), QStringLiteral("服务连接失败，请检查网络"));
  QCOMPARE(p.shown()[0].buttons, PromptButtons::Ok);
  QCOMPARE(p.shown()[0].icon, PromptIcon::None);
}

void TestWidgetSeams::serviceRefusalsAreShownWithTheirReason() {
  // A command the service refused tells the operator why; a login that is over asks for a
  // new one.
  ScriptedPrompter p;
  QObject sender;
  QTest::ignoreMessage(QtWarningMsg, QRegularExpression("service refusal.*身份验证失败"));
  guardSlot(&sender, [] {
    throw SoapFaultError(QStringLiteral("SOAP-ENV:Client"), QStringLiteral("身份验证失败"));
  });
  QTest::ignoreMessage(QtWarningMsg, QRegularExpression("login not renewed"));
  guardSlot(&sender, [] { throw SoapFaultError(kSessionEndedFaultCode, kSessionEndedText); });
  // One ignoreMessage covers one message, so the second ended login needs its own, although the
  // pattern is the same.
  QTest::ignoreMessage(QtWarningMsg, QRegularExpression("login not renewed"));
  guardSlot(&sender, [] { throw SoapFaultError(kSessionExpiredFaultCode, kSessionExpiredText); });
  QCOMPARE(p.shown().size(), 3);
  QCOMPARE(p.shown()[0].text, QStringLiteral("身份验证失败"));
  QCOMPARE(p.shown()[1].text, kSessionEndedText);
  QCOMPARE(p.shown()[2].text, kSessionExpiredText);
  // Refusals carry the warning icon, unlike the network message of the test before, which has
  // none.
  for (const auto &shown : p.shown())
    QCOMPARE(shown.icon, PromptIcon::Warning);
}

void TestWidgetSeams::otherExceptionsAreDroppedWithAWarning() {
  ScriptedPrompter p;
  QTest::ignoreMessage(QtWarningMsg, QRegularExpression("dropped exception.*TInst.GetBanGroup"));
  // A null sender is allowed. The text of a plain KwError goes to the log only, while the two
  // service errors are shown to the operator.
  guardSlot(nullptr, [] { throw KwError(QStringLiteral("TInst.GetBanGroup")); });
  QTest::ignoreMessage(QtWarningMsg, QRegularExpression("dropped exception.*bad"));
  guardSlot(nullptr, [] { throw std::runtime_error("bad"); });
  QTest::ignoreMessage(QtWarningMsg, QRegularExpression("dropped unknown exception"));
  // An int has no message and is no std::exception, so this reaches the last branch, whose warning
  // can name no reason.
  guardSlot(nullptr, [] { throw 42; });
  QVERIFY(p.shown().isEmpty());
  // Without an exception guardCall hands on the callable's own value, 7, and not the -1 given to
  // it.
  QCOMPARE(guardCall(nullptr, -1, [] { return 7; }), 7);
}

void TestWidgetSeams::installedHandlerAndEventHandlers() {
  QObject *seenSender = nullptr;
  QString seen;
  // The handler refers to local variables of this test, so the one it replaces is kept and put
  // back at the end.
  ExceptionHandler previous = setExceptionHandler([&](QObject *s, std::exception_ptr e) {
    seenSender = s;
    try {
      // An exception_ptr cannot be looked into; rethrowing it is the way to reach the message.
      // Only a KwError is caught here, so anything else would leave the handler.
      std::rethrow_exception(e);
    } catch (const KwError &k) {
      seen = k.message();
    }
  });
  QObject sender;
  guardSlot(&sender, [] { kwRaise(QStringLiteral("TBzrs.Haved")); });
  QCOMPARE(seenSender, &sender);
  QCOMPARE(seen, QStringLiteral("TBzrs.Haved"));

  // An exception out of an event handler stops at the application object.
  ThrowingObject thrower;
  QEvent ev(QEvent::User);
  // The event counts as not handled, so sendEvent returns false instead of letting the exception
  // through to its caller.
  QCOMPARE(QCoreApplication::sendEvent(&thrower, &ev), false);
  QCOMPARE(seenSender, &thrower);
  // The object threw with "connection refused", but message() gives the text meant for the
  // operator. It also shows that a SoapTransportError is caught as a KwError.
  QCOMPARE(seen, QStringLiteral("服务连接失败，请检查网络"));

  // A handler that throws is contained.
  setExceptionHandler([](QObject *, std::exception_ptr) { throw 1; });
  QTest::ignoreMessage(QtWarningMsg, QRegularExpression("handler itself failed"));
  // Two exceptions are in play: the slot throws 2, the handler called for it throws 1. The guard
  // logs the second one and returns normally.
  guardSlot(nullptr, [] { throw 2; });
  setExceptionHandler(previous);
}

void TestWidgetSeams::disabledScopeRestoresWhateverHappens() {
  QWidget window;
  QAction run, save, undo;
  undo.setEnabled(false); // stays disabled afterwards
  try {
    DisabledScope busy(&window, {&run, &save, &undo});
    QVERIFY(!window.isEnabled());
    QVERIFY(!run.isEnabled() && !save.isEnabled());
    {
      DisabledScope inner(&window, {&run}); // nested: leaves the outer state alone
    }
    // The end of the inner scope must not enable what the outer one still holds; it found window
    // and run disabled already, and leaves them so.
    QVERIFY(!window.isEnabled());
    QVERIFY(!run.isEnabled());
    // Leaves the block by an exception, so the scope's destructor runs during unwinding; the
    // checks after the catch see what it restored.
    throw std::runtime_error("engine failure");
  } catch (const std::runtime_error &) {
  }
  QVERIFY(window.isEnabled());
  QVERIFY(run.isEnabled() && save.isEnabled());
  QVERIFY(!undo.isEnabled());

  // On the heap, because it has to go before the scope does; the scope's destructor then meets an
  // action that no longer exists.
  auto *gone = new QAction;
  {
    DisabledScope busy(QList<QAction *>{gone});
    delete gone; // deleted meanwhile: skipped
  }
}

void TestWidgetSeams::nameFilters_data() {
  QTest::addColumn<QString>("filter");
  QTest::addColumn<QStringList>("qt");
  // The part after '|' holds the patterns, split at ';', and each is followed by its twin in the
  // other case: *.XLS gives "*.XLS *.xls". The ';' and the brackets before the '|' belong to the
  // description and stay as they are.
  QTest::newRow("workbooks") << QStringLiteral("Excel97-2003(*.xls);Excel2007(*.xlsx)|*.XLS;*.XLSX")
                             << QStringList{QStringLiteral("Excel97-2003(*.xls);Excel2007(*.xlsx) "
                                                           "(*.XLS *.xls *.XLSX *.xlsx)")};
  // Descriptions and patterns alternate, so four parts give two filters. "*.*" has no letters and
  // therefore gets no twin.
  QTest::newRow("two pairs") << QStringLiteral("Excel|*.xls|全部文件|*.*")
                             << QStringList{QStringLiteral("Excel (*.xls *.XLS)"),
                                            QStringLiteral("全部文件 (*.*)")};
  QTest::newRow("empty") << QString() << QStringList();
}

void TestWidgetSeams::nameFilters() {
  QFETCH(QString, filter);
  QFETCH(QStringList, qt);
  QCOMPARE(qtNameFilters(filter), qt);
}

void TestWidgetSeams::fileDialogsGiveTheChosenPath() {
  QTemporaryDir dir;
  const QString target = dir.filePath(QStringLiteral("分班结果.xls"));
  DialogFileChooser chooser;
  QFileDialog::AcceptMode mode = QFileDialog::AcceptOpen;
  QString title;
  {
    ModalHookScope hook([&](QDialog &d) {
      auto &fd = dynamic_cast<QFileDialog &>(d);
      mode = fd.acceptMode();
      title = fd.windowTitle();
      // The file does not exist, so accepting the save dialog raises no question about
      // overwriting, which would be a second dialog.
      fd.selectFile(target);
      // accept() is protected in QFileDialog, so it is called by name through the meta-object.
      QMetaObject::invokeMethod(&fd, "accept");
      return int(QDialog::Rejected);
    });
    const auto chosen =
        chooser.chooseSaveFile(QStringLiteral("导出结果"), QStringLiteral("分班结果.xls"),
                               QStringLiteral("Excel97-2003|*.xls"));
    QVERIFY(chosen.has_value());
    QCOMPARE(QFileInfo(*chosen).fileName(), QStringLiteral("分班结果.xls"));
    QCOMPARE(mode, QFileDialog::AcceptSave);
    QCOMPARE(title, QStringLiteral("导出结果"));
  }
  {
    // A cancelled dialog has to give an empty optional, not an empty path.
    ModalHookScope hook([](QDialog &) { return int(QDialog::Rejected); });
    QVERIFY(
        !chooser.chooseOpenFile(QStringLiteral("打开"), dir.path(), QStringLiteral("Excel|*.xls"))
             .has_value());
  }
  // The core's own default for a chooser without save: cancelled.
  NullFileChooser none;
  QVERIFY(!none.chooseSaveFile(QStringLiteral("x"), QStringLiteral("y"), QString()).has_value());
}

void TestWidgetSeams::fileDialogsSpeakChineseWithWholeColumns() {
  // Whatever the system's locale: the program's own is simplified Chinese, China, and the
  // file list shows sizes, types and dates in it, every column whole.
  applyInterfaceFonts();
  QVERIFY(applyInterfaceTexts());
  // A default-constructed QLocale is the program's default locale, not the system's, so these
  // checks see what applyInterfaceTexts set.
  QCOMPARE(QLocale().language(), QLocale::Chinese);
  QCOMPARE(QLocale().script(), QLocale::SimplifiedChineseScript);
  QCOMPARE(QLocale().territory(), QLocale::China);
  QTemporaryDir dir;
  QFile file(dir.filePath(QStringLiteral("2025级新生名单.xls")));
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write(QByteArray(2500, 'x'));
  file.close();
  // The folder gives the list a second row, so the later width check also covers the texts of a
  // folder.
  QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("往届名单")));
  for (bool save : {false, true}) {
    std::unique_ptr<QFileDialog> dlg(
        save ? DialogFileChooser::makeSaveDialog(QStringLiteral("导出结果"),
                                                 QStringLiteral("分班结果.xls"),
                                                 QStringLiteral("Excel97-2003|*.xls"), dir.path())
             : DialogFileChooser::makeOpenDialog(QStringLiteral("打开"), dir.path(),
                                                 QStringLiteral("Excel|*.xls")));
    dlg->show();
    auto *list = dlg->findChild<QTreeView *>(QStringLiteral("treeView"));
    QVERIFY(list);
    QAbstractItemModel *model = list->model();
    const QModelIndex root = list->rootIndex();
    // Qt's file system model reads the folder in the background, so the two rows, file and folder,
    // appear only after a while.
    QTRY_COMPARE(model->rowCount(root), 2);
    int row = 0;
    // The row is looked up by name, because the place of the file beside the folder depends on the
    // sorting.
    while (model->index(row, 0, root).data().toString() != QFileInfo(file).fileName())
      ++row;
    const QFileInfo info(file.fileName());
    const QLocale zh = InterfaceLocale();
    // Columns of the model: 0 name, 1 size, 2 type, 3 date. The size may arrive after the name, so
    // this waits too; the expected text comes from the interface locale.
    QTRY_COMPARE(model->index(row, 1, root).data().toString(), zh.formattedDataSize(2500));
    QCOMPARE(model->index(row, 3, root).data().toString(),
             zh.toString(info.lastModified(), QLocale::ShortFormat));
    const QString type = model->index(row, 2, root).data().toString();
    // U+4E00 begins the main block of Chinese characters. One such character is enough: an
    // untranslated type such as "xls File" has only letters far below it.
    QVERIFY2(std::any_of(type.begin(), type.end(), [](QChar c) { return c.unicode() >= 0x4E00; }),
             qPrintable(type));
    // Every text whole in its column, every column within the list.
    QHeaderView *header = list->header();
    QTRY_VERIFY(header->length() <= list->viewport()->width());
    const QFontMetrics fm(list->font());
    for (int r = 0; r < model->rowCount(root); ++r)
      for (int c = 1; c < header->count(); ++c) {
        const QString text = model->index(r, c, root).data().toString();
        QVERIFY2(fm.horizontalAdvance(text) < header->sectionSize(c), qPrintable(text));
      }
  }
}

void TestWidgetSeams::fontsMapToNotoCjk() {
  // Both families have to be installed, or the QFontInfo checks below would report whatever font
  // the system put in their place.
  QVERIFY(QFontDatabase::families().contains(kSansFamily));
  QVERIFY(QFontDatabase::families().contains(kSerifFamily));
  QCOMPARE(mappedFontFamily(QStringLiteral("宋体")), kSerifFamily);
  QCOMPARE(mappedFontFamily(QStringLiteral("simsun")), kSerifFamily);
  QCOMPARE(mappedFontFamily(QStringLiteral("微软雅黑")), kSansFamily);
  QCOMPARE(mappedFontFamily(QStringLiteral("黑体")), kSansFamily);
  QCOMPARE(mappedFontFamily(QStringLiteral("Tahoma")), kSansFamily);
  applyInterfaceFonts();
  // QFont::family() would only repeat the name asked for; QFontInfo tells which family is really
  // used and so proves the substitution.
  QCOMPARE(QFontInfo(QFont(QStringLiteral("宋体"))).family(), kSerifFamily);
  QCOMPARE(QFontInfo(QFont(QStringLiteral("微软雅黑"))).family(), kSansFamily);
  QCOMPARE(QFontInfo(QApplication::font()).family(), kSansFamily);
  QCOMPARE(partFont(QStringLiteral("宋体"), 13, true).pixelSize(), 13);
  QVERIFY(applyInterfaceTexts());
  // translate() returns the source text when it finds no translation, so a different text means
  // that Qt's own translations are loaded.
  QVERIFY(QCoreApplication::translate("QFileDialog", "File &name:") !=
          QStringLiteral("File &name:"));
}

void TestWidgetSeams::brandStyles() {
  QCOMPARE(brandStyleFor(QStringLiteral("Pelsa")), BrandStyle::Luna);
  // The brand is recognised inside a longer name too, not only when it is the whole name.
  QCOMPARE(brandStyleFor(QStringLiteral("新Pelsa分班")), BrandStyle::Luna);
  QCOMPARE(brandStyleFor(QStringLiteral("Zelkor")), BrandStyle::SapphireKamri);
  QCOMPARE(brandStyleName(BrandStyle::SapphireKamri), QStringLiteral("Sapphire Kamri"));
  QVERIFY(applyBrandStyle(BrandStyle::SapphireKamri));
  QVERIFY(!qApp->styleSheet().isEmpty());
  QCOMPARE(QApplication::palette().color(QPalette::Highlight),
           brandLook(BrandStyle::SapphireKamri).accent);
  // An unknown style name is refused with false and changes nothing, so the style applied before
  // is still active.
  QVERIFY(!applyBrandStyle(QStringLiteral("Aero")));
  QCOMPARE(activeBrandStyle(), BrandStyle::SapphireKamri);
  QVERIFY(applyBrandStyle(QStringLiteral("Luna")));
  QCOMPARE(activeBrandStyle(), BrandStyle::Luna);
}

void TestWidgetSeams::scrollBarThumbsStandOut() {
  // The thumb's middle against the track beside it, both directions, both looks.
  for (BrandStyle style : {BrandStyle::Luna, BrandStyle::SapphireKamri}) {
    QVERIFY(applyBrandStyle(style));
    for (Qt::Orientation o : {Qt::Horizontal, Qt::Vertical}) {
      QScrollBar bar(o);
      bar.setRange(0, 1000);
      // The thumb takes about pageStep / (range + pageStep) = 100 / 1100 of the track, one
      // eleventh, and at value 0 it lies at the start. The far end is therefore plain track.
      bar.setPageStep(100);
      bar.resize(o == Qt::Horizontal ? QSize(400, bar.sizeHint().height())
                                     : QSize(bar.sizeHint().width(), 400));
      bar.show();
      QVERIFY(QTest::qWaitForWindowExposed(&bar));
      const QImage img = bar.grab().toImage();
      QStyleOptionSlider opt;
      // QScrollBar::initStyleOption is protected, so the option is filled by hand. The values have
      // to match the bar, or the style would compute a thumb that is not where it was painted.
      opt.initFrom(&bar);
      opt.orientation = o;
      opt.minimum = bar.minimum();
      opt.maximum = bar.maximum();
      opt.sliderPosition = opt.sliderValue = bar.value();
      opt.pageStep = bar.pageStep();
      opt.singleStep = bar.singleStep();
      const QRect thumb =
          bar.style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarSlider, &bar);
      QVERIFY(!thumb.isEmpty());
      // 20 px before the far end, in the middle of the bar's thickness: x = 380 for the 400 px
      // horizontal bar, well away from the thumb.
      const QPoint track = o == Qt::Horizontal ? QPoint(bar.width() - 20, bar.height() / 2)
                                               : QPoint(bar.width() / 2, bar.height() - 20);
      const int thumbGrey = qGray(img.pixel(thumb.center()));
      const int trackGrey = qGray(img.pixel(track));
      // qGray weighs the colour into 0 to 255, and abs() allows a thumb darker or lighter than the
      // track. Greys of 150 and 210 differ by 60 and pass; 180 and 210 differ by 30 and fail.
      QVERIFY2(std::abs(thumbGrey - trackGrey) >= 50,
               qPrintable(QStringLiteral("%1: thumb %2, track %3")
                              .arg(brandStyleName(style))
                              .arg(thumbGrey)
                              .arg(trackGrey)));
    }
  }
  QVERIFY(applyBrandStyle(BrandStyle::Luna));
}

int main(int argc, char **argv) {
  // Written by hand because QTEST_MAIN would create a plain QApplication, and the test of throwing
  // event handlers needs this class. It comes first, since widgets need an application object, and
  // outlives the test object.
  GuardedApplication app(argc, argv);
  TestWidgetSeams t;
  // The result is the number of failed tests, so the process ends with 0 only when all passed.
  return QTest::qExec(&t, argc, argv);
}
#include "test_widgetseams.moc"
