/*
 * Lays live buttons over two pictures of a wizard and moves between two states by showing one
 * picture with its frame and pointer and hiding the other. The constructor builds the controls,
 * places each pointer from its frame and ends in CSP1. BtnImport waits for the progress window and
 * goes on to CSP2, BtnClear goes back, and BtnOK or BtnCancel closes the form, which Dialog turns
 * into true or false.
 */
#include "demo/newtaskform.h"

#include "demo/demolook.h"
#include "demo/demoseams.h"
#include "demo/progressdialogs.h"

#include <QLabel>
#include <QPushButton>

namespace {

// A bold button with one of our icons, at the place of the pictured button it covers.
QPushButton *pictureButton(QWidget *parent, const QString &text, const QString &icon,
                           const QRect &place) {
  auto *b = new QPushButton(demolook::icon(icon), text, parent);
  b->setFont(demolook::font(12, true));
  b->setIconSize(QSize(14, 14));
  b->setGeometry(place);
  return b;
}

// The pointer to the left of a red frame, pointing at it.
void placePointerLeftOf(PointerLabel *pointer, const RedFrame *frame) {
  // Reads the frame's geometry, so surround() must have run on it first. The gap is 2 pixels: a
  // frame with its left edge at 500 and a pointer 60 wide give x = 438.
  pointer->move(frame->geometry().left() - pointer->width() - 2,
                frame->geometry().center().y() - pointer->height() / 2);
}

} // namespace

DemoNewTaskForm::DemoNewTaskForm(QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
  setWindowTitle(QStringLiteral("Pelsa分班示范-新建任务(导入名单XLS)"));
  setFixedSize(686, 424);

  // The pictures are made before the buttons, frames and pointers because Qt stacks later children
  // above earlier ones; made last, a picture would cover the buttons.
  Image1 = new QLabel(this);
  Image1->setPixmap(demolook::picture(QStringLiteral("newtask-empty")));
  Image1->setGeometry(rect());
  Image2 = new QLabel(this);
  Image2->setPixmap(demolook::picture(QStringLiteral("newtask-imported")));
  Image2->setGeometry(rect());

  // The wizard's buttons as ui-shots found them in the pictures.
  const QHash<QString, QRect> places = demolook::places(QStringLiteral("newtask-empty"));
  using demolook::placeOr;
  BtnImport = pictureButton(this, QStringLiteral("导入名单"), QStringLiteral("import"),
                            placeOr(places, QStringLiteral("import"), QRect(512, 6, 82, 28)));
  BtnClear = pictureButton(this, QStringLiteral("清空数据"), QStringLiteral("clear"),
                           placeOr(places, QStringLiteral("clear"), QRect(598, 6, 82, 28)));
  BtnOK = pictureButton(this, QStringLiteral("创建分班任务"), QStringLiteral("ok"),
                        placeOr(places, QStringLiteral("ok"), QRect(512, 390, 106, 28)));
  BtnCancel = pictureButton(this, QStringLiteral("取消"), QStringLiteral("cancel"),
                            placeOr(places, QStringLiteral("cancel"), QRect(622, 390, 58, 28)));

  Shape1 = new RedFrame(this);
  Shape1->surround(BtnImport->geometry());
  指示1 = new PointerLabel(QStringLiteral("点这儿->"), this, PointerLabel::On::Picture);
  placePointerLeftOf(指示1, Shape1);
  Shape2 = new RedFrame(this);
  Shape2->surround(BtnOK->geometry());
  // Between the pictured storage box and the frame lies a plain stretch of the wizard, too
  // narrow for a backed pointer: the bare text fits there.
  指示2 = new PointerLabel(QStringLiteral("点这儿->"), this, PointerLabel::On::LightPanel);
  placePointerLeftOf(指示2, Shape2);

  connect(BtnImport, &QPushButton::clicked, this, &DemoNewTaskForm::BtnImportClick);
  connect(BtnClear, &QPushButton::clicked, this, &DemoNewTaskForm::BtnClearClick);
  connect(BtnOK, &QPushButton::clicked, this, &DemoNewTaskForm::BtnOKClick);
  connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
  // Has to come last, since it touches the controls made above.
  CSP1();
}

void DemoNewTaskForm::CSP1() {
  BtnImport->setEnabled(true);
  BtnClear->setEnabled(false);
  BtnOK->setEnabled(false);
  BtnCancel->setEnabled(true);
  demolook::setVisible({Shape1, 指示1, Image1}, true);
  demolook::setVisible({Shape2, 指示2, Image2}, false);
}

void DemoNewTaskForm::CSP2() {
  BtnImport->setEnabled(false);
  BtnClear->setEnabled(true);
  BtnOK->setEnabled(true);
  BtnCancel->setEnabled(true);
  demolook::setVisible({Shape1, 指示1, Image1}, false);
  demolook::setVisible({Shape2, 指示2, Image2}, true);
}

// No file is read: the imported list is just what Image2 shows. Dialog blocks until its window has
// closed, so CSP2 follows once the bar has run.
void DemoNewTaskForm::BtnImportClick() {
  导入名单进度窗::Dialog(this);
  CSP2();
}

void DemoNewTaskForm::BtnClearClick() {
  CSP1();
}

void DemoNewTaskForm::BtnOKClick() {
  // The message comes before accept(), while the form is still on screen as its owner.
  demoPrompter().information(this, QStringLiteral("提示"), QStringLiteral("成功创建分班任务!"));
  accept();
}

// The form lives on the stack and is gone on return. Cancel, Esc and the title bar's close end in
// reject(), which gives false.
bool 新建任务::Dialog(QWidget *owner) {
  DemoNewTaskForm form(owner);
  return execDemoModal(form) == QDialog::Accepted;
}
