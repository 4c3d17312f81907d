/*
 * Shows the current task's data in a fixed-size modal dialog where nothing can be edited. The
 * constructor reads the values once from the current task and turns them into texts, so the form
 * does not follow later changes. Two local helpers build the labelled boxes and share one row
 * counter, so the order of their calls is the order on screen.
 */
#include "ui/dialogs/fminstinfo.h"

#include "model/ban.h"
#include "model/inst.h"
#include "model/kubject.h"
#include "model/kun.h"
#include "model/mubjects.h"
#include "model/note.h"
#include "model/san.h"
#include "service/clientuser.h"
#include "ui/dialogs/dialogparts.h"
#include "ui/widgets/looks.h"
#include "ui/widgets/modal.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

// The number comes from the stored NOS预涉 and the names from the student list, so the two are not
// derived from each other. A count of 2 with names A and B reads "2人(A,B)".
QString InstPresetStudentsText(const TInst &inst) {
  return QString::number(inst.NOS预涉) + u"人("_s +
         inst.Students().GetArrayStudents预涉Haved().GetSS_SN1Xingming() + u")"_s;
}

InstInfoForm::InstInfoForm(QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
  setObjectName(u"fmInstInfo"_s);
  setWindowTitle(u"任务概要"_s);
  // A current task must exist before the form is built, as the pointer is dereferenced at once.
  TInst &inst = *CurrentInst();

  lbHead =
      greenNotice(u"此为当前分班任务的有关基本信息。\n新建分班任务时，请完整填写基础数据EXCEL工"
                  u"作表格并正确设置有关项目。"_s,
                  this);
  lbHead->setObjectName(u"lbHead"_s);

  // Read-only boxes on the information colour.
  auto infoColours = [](QWidget *w) {
    QPalette p = w->palette();
    p.setColor(QPalette::Base, QColor(0xff, 0xff, 0xe1));
    p.setColor(QPalette::Text, Qt::black);
    w->setPalette(p);
  };
  auto *grid = new QGridLayout;
  grid->setHorizontalSpacing(designPx(8));
  grid->setVerticalSpacing(designPx(6));
  int row = 0;
  // Puts a label and a box on the next grid row and moves the shared counter on. labelOut hands
  // the label back for a row that is hidden later.
  auto edit = [&](const QString &label, const QString &name, const QString &value,
                  QLabel **labelOut = nullptr) {
    auto *l = new QLabel(label, this);
    auto *e = new QLineEdit(value, this);
    e->setObjectName(name);
    e->setReadOnly(true);
    // A line edit starts with its cursor at the end, so a long text would show its tail; this
    // shows its beginning.
    e->setCursorPosition(0);
    infoColours(e);
    grid->addWidget(l, row, 0, Qt::AlignRight);
    grid->addWidget(e, row, 1);
    ++row;
    if (labelOut)
      *labelOut = l;
    return e;
  };
  auto memo = [&](const QString &label, const QString &name, const QString &value) {
    auto *l = new QLabel(label, this);
    auto *m = new QPlainTextEdit(value, this);
    m->setObjectName(name);
    m->setReadOnly(true);
    infoColours(m);
    grid->addWidget(l, row, 0, Qt::AlignRight | Qt::AlignTop);
    grid->addWidget(m, row, 1);
    ++row;
    return m;
  };
  edTrackCount = edit(u"分班轨数"_s, u"edTrackCount"_s, QString::number(inst.TrackCount));
  edNOS = edit(u"人次总数"_s, u"edNOS"_s, QString::number(inst.Students().size()));
  // A list the task does not have leaves its box empty; the same holds for the other lists below.
  edBans = edit(u"目标班级"_s, u"edBans"_s, inst.Bans() ? inst.Bans()->GetText() : QString());
  edMubjects =
      edit(u"分值均衡"_s, u"edMubjects"_s, inst.Mubjects ? inst.Mubjects->GetText() : QString());
  edKubjects =
      edit(u"人数均衡"_s, u"edKubjects"_s, inst.Kubjects ? inst.Kubjects->GetText() : QString());
  edNotes = edit(u"备注信息"_s, u"edNotes"_s, inst.Notes ? inst.Notes->GetText() : QString());
  ed预置 = edit(u"预设班级"_s, u"ed预置"_s, InstPresetStudentsText(inst), &lb预置);
  lb预置->setObjectName(u"lb预置"_s);
  // The label and its box are hidden together, so that no lone label stays behind.
  const bool presetsShown = ClientUser().预涉可见;
  lb预置->setVisible(presetsShown);
  ed预置->setVisible(presetsShown);
  memoSans = memo(u"互斥分散"_s, u"memoSans"_s, inst.Sans ? inst.Sans->GetText() : QString());
  memoKuns = memo(u"同班捆绑"_s, u"memoKuns"_s, inst.Kuns ? inst.Kuns->GetText() : QString());
  edInstName = edit(u"任务名称"_s, u"edInstName"_s, inst.Name);

  btnClose = new QPushButton(u"关闭"_s, this);
  btnClose->setObjectName(u"btnClose"_s);
  btnClose->setDefault(true);
  connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(designPx(14), designPx(12), designPx(14), designPx(10));
  layout->addWidget(lbHead);
  layout->addSpacing(designPx(6));
  layout->addLayout(grid, 1);
  layout->addLayout(buttonRow({btnClose}, true));
  setFixedSize(designPx(380), designPx(455));
}

void OpenInstInfoDialog(QWidget *Owner) {
  // The result of the modal run is dropped, since the form changes nothing in the task.
  TfmInstInfo form(Owner);
  execModal(form);
}
