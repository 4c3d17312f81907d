/*
 * Turns the wizard's input into a registered task. Headers become mapping rows, the mapping rows
 * become the field list, and the sheet's rows are imported into the TStimb table. RunNewTaskChecks
 * then validates that table with the class and head-teacher tables, writes classes and head
 * teachers into the TInst, and collects the groups that BuildNewInstFromStimb needs.
 * RegisterNewInst comes last, because it sends or saves the finished task. Expected failures are
 * shown through the prompter and answered with false, while the mapping and import functions raise
 * and leave the cleanup to ClearNewInstImport.
 */
#include "ui/wizard/newtaskcreation.h"

#include "engine/ziyinmanager.h"
#include "foundation/basics.h"
#include "foundation/kwerror.h"
#include "foundation/matterschecker.h"
#include "foundation/namerules.h"
#include "foundation/prompter.h"
#include "foundation/textrules.h"
#include "foundation/wholefile.h"
#include "model/inst.h"
#include "model/instdocument.h"
#include "model/kubject.h"
#include "model/kun.h"
#include "model/mubject.h"
#include "model/mubjectmexpr.h"
#include "model/mubjects.h"
#include "model/note.h"
#include "model/retcolguide.h"
#include "model/san.h"
#include "model/stimb.h"
#include "model/stvield.h"
#include "model/xmdatachecker.h"
#include "service/attachmentcodec.h"
#include "service/clientuser.h"
#include "service/cuclasses.h"
#include "service/currentaccount.h"
#include "service/fnmrulebook.h"
#include "service/installsettings.h"
#include "service/isr.h"
#include "service/localtaskcommit.h"
#include "service/scunit.h"
#include "service/soaperror.h"
#include "service/stvieldkind.h"
#include "ui/widgets/slotguard.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

namespace {

// These two texts are searched for among the kind titles in the field list, so they must stay
// equal to what TStvieldKindHelper::ToString gives; otherwise 姓名 is not found and the import
// raises.
const QString kXingming = u"姓名"_s;
const QString k预涉 = u"预设班级"_s;
const QString kCaption = u"提示"_s;

// Shows the exact reason first, then the general request to correct the input. The constant false
// lets a step report and fail in one return statement.
bool failWith(const QString &first, const QString &second) {
  prompter().inform(first);
  prompter().inform(second);
  return false;
}

// The first row of a class or head-teacher table whose name (column 0) the name rules
// refuse, as a message naming the table and the row ("目标班级第2行：班级名称不能为空。");
// empty when every name is accepted. The sheets and the task model take the same rules,
// the row editor checks the typed rows itself.
QString firstRowNameProblem(const TVarnData &table, TNameKind kind, const QString &tableTitle) {
  // value(0) gives an empty text for a row without cells, so such a row is judged like one with an
  // empty name. The message counts rows from 1.
  for (qsizetype i = 0; i < table.aa.size(); ++i) {
    const QString problem = NameProblem(kind, table.aa.at(i).value(0));
    if (!problem.isEmpty())
      return u"%1第%2行：%3"_s.arg(tableTitle, QString::number(i + 1), problem);
  }
  return QString();
}

int indexOfText(const QStringList &items, const QString &text) {
  for (int i = 0; i < items.size(); ++i)
    if (sameText(items.at(i), text))
      return i;
  return -1;
}

bool refused() {
  prompter().inform(u"创建任务失败！"_s, kCaption, PromptIcon::Error);
  return false;
}

bool failedWithException() {
  prompter().inform(u"创建任务遇到异常,请重新尝试！"_s);
  return false;
}

} // namespace

QString UnconfirmedTaskText(const QString &name) {
  return u"未收到服务的答复：任务“%1”可能已经创建，请在“打开任务”中查看。"_s.arg(name);
}

// Kind and name start as the fallback, a note named like its header. For a single kind the rule
// book's name is replaced by the kind's title, since there is only one such column to name.
TMColumns FillMColumns(const QStringList &headers, const TFNMRuleBook &book) {
  TMColumns columns;
  for (const QString &header : headers) {
    TStvieldKind kind = TStvieldKind::skNote;
    QString name = header;
    if (book.TryGetMappingResult(header, kind, name) && TStvieldKindHelper::IsSingle(kind))
      name = TStvieldKindHelper::ToString(kind);
    columns.append({header, TStvieldKindHelper::ToString(kind), name});
  }
  return columns;
}

// Example with autoZK: 姓名 and the scores 数学 and 语文 give 序号, 姓名, 预设班级, 录取班级, 读音, 自动分值:总分=1*数学+1*语文,
// 分值:数学, 分值:语文. A mapping without 姓名 raises, because the added columns are placed relative to it.
QStringList GetStvieldFNSArray(const TMColumns &columns, bool autoZK, QStringList *scoreNamesOut) {
  QStringList items;
  QStringList scoreNames;
  for (const TMColumnsRow &row : columns) {
    TStvieldKind kind;
    if (!TStvieldKindHelper::TryStringTo(row.StvieldKindAsString, kind))
      kwRaise(u"TfmNewTask.GetStvieldFNSArray"_s);
    const QString title = TStvieldKindHelper::ToString(kind);
    switch (kind) {
    case TStvieldKind::skXingming:
    case TStvieldKind::sk预涉:
    case TStvieldKind::sk同班捆绑:
    case TStvieldKind::sk互斥分散:
      items.append(title);
      break;
    case TStvieldKind::skDMubject:
      scoreNames.append(row.StvieldName);
      items.append(title + u':' + row.StvieldName);
      break;
    case TStvieldKind::skKubject:
    case TStvieldKind::skNote:
      items.append(title + u':' + row.StvieldName);
      break;
    default:
      kwRaise(u"TfmNewTask.GetStvieldFNSArray"_s);
    }
  }
  items.prepend(u"序号"_s);
  const int name = indexOfText(items, kXingming);
  if (name < 0)
    kwRaise(u"TfmNewTask.GetStvieldFNSArray"_s);
  // Both this insert and the one for 预设班级 use the place right after 姓名, so the later one pushes 读音
  // to the right. A mapped 预设班级 stays where it is, and 录取班级 follows it there.
  items.insert(name + 1, u"读音"_s);
  if (indexOfText(items, k预涉) < 0)
    items.insert(name + 1, k预涉);
  items.insert(indexOfText(items, k预涉) + 1, u"录取班级"_s);

  // One score column needs no total, and a mapped 总分 must not get a rival of the same name. The
  // formula goes in front of the first score column, each score weighted 1.
  if (autoZK && scoreNames.size() >= 2 && indexOfText(scoreNames, u"总分"_s) < 0) {
    QString formula = u"自动分值:总分="_s;
    for (int i = 0; i < scoreNames.size(); ++i)
      formula += (i ? u"+1*"_s : u"1*"_s) + scoreNames.at(i);
    int first = 0;
    while (first < items.size() && !items.at(first).startsWith(u"分值:"_s))
      ++first;
    items.insert(first, formula);
  }
  // Holds the mapped score columns only; the automatic total is not among them.
  if (scoreNamesOut)
    *scoreNamesOut = scoreNames;
  return items;
}

// The order matters: the task's columns must exist before the map can refer to them, the map is
// complete before the fields are built, and the rows must be in before readings and statistics can
// be derived from them.
void ImportRowsIntoNewInst(TInst &inst, TStimb &stimb, const TMColumns &columns,
                           const TSheetData &sheet) {
  TCurrentInstScope scope(&inst);
  inst.doStvieldsAndMKNObjs(GetStvieldFNSArray(columns, ClientUser().AutoZK));
  inst.TryDecideOMubject();
  for (const TMColumnsRow &row : columns) {
    // Looked up by the mapped name, not by the sheet's header; the map then ties the two together,
    // using the column's own kind and name.
    const TStvield *column = inst.Stvields->GetItemByName(row.StvieldName);
    stimb.Map.AddItem(row.XLSColumnName, {column->StvieldKind, column->Name()});
  }
  stimb.BuildFields();
  stimb.BuildDMubjectAbouts();
  stimb.ImportFromXLS(sheet);
  FillReadings(stimb);
  stimb.导入后初步统计分值();
}

// Also has to cope with an import that stopped halfway, so it clears everything whatever was
// reached. The ordering subject is reset before the subjects are cleared, so that the pointer does
// not outlast them.
void ClearNewInstImport(TInst &inst, TStimb &stimb) {
  TCurrentInstScope scope(&inst);
  stimb.ClearImport();
  inst.Stvields->ClearItems();
  inst.Notes->ClearItems();
  inst.Kubjects->ClearItems();
  inst.OMubject = nullptr;
  if (inst.Mubjects)
    inst.Mubjects->ClearItems();
}

// Checks one UTF-16 unit at a time, so a character outside the basic plane is looked up as two
// halves. An empty name gives true, which is why FillReadings tests for emptiness itself.
bool AllCharsHaveReadings(const QString &name) {
  const auto &table = 字音Manager().HC_Yins;
  for (QChar ch : name)
    if (!table.contains(ch))
      return false;
  return true;
}

// Walks the table with its own cursor, so a caller's current row is lost; afterwards the cursor
// stands on the first row. A table without a 读音 field is left untouched.
void FillReadings(TStimb &stimb) {
  const int field = stimb.FieldIndex(u"读音"_s);
  if (field < 0)
    return;
  for (stimb.First(); !stimb.Eof(); stimb.Next()) {
    const QString name = trimBlanks(stimb.XingmingAsString());
    // One character without a reading empties the whole reading, so no partial reading is stored.
    const QString reading = !name.isEmpty() && AllCharsHaveReadings(name)
                                ? 字音Manager().Get姓名默认读音(name)
                                : QString();
    stimb.SetFieldText(u"读音"_s, reading);
  }
  stimb.First();
}

// Mode -1 offers only 不存储, mode 1 only the stores the profile has, and mode 0 both. Any other
// mode, or mode 1 with neither store, gives an empty list.
QStringList StoragePlaceTexts(const TClientUser &profile) {
  QStringList texts;
  const int mode = profile.新建任务存储模式;
  if (mode == -1 || mode == 0)
    texts.append(u"不存储"_s);
  if (mode == 0 || mode == 1) {
    if (profile.网络存储Having())
      texts.append(u"网络"_s);
    if (profile.本地存储Having())
      texts.append(u"本地"_s);
  }
  return texts;
}

// The texts must match those of StoragePlaceTexts exactly; a place added there needs its character
// here and a branch in RegisterNewInst.
QChar StorageCharOf(const QString &text) {
  if (text == u"不存储"_s)
    return u'-';
  if (text == u"网络"_s)
    return u'网';
  if (text == u"本地"_s)
    return u'地';
  kwRaise(u"TfmNewTask.Get存储位"_s);
}

// Column 0 holds the class name and column 1 its size; without sizes no extra column is asked for.
QString BansListText(const TVarnData &bans, bool withSizes) {
  return bans.GetText(u"%n个班——"_s, 0, withSizes ? QList<int>{1} : QList<int>{});
}

QString BzrsListText(const TVarnData &bzrs) {
  return bzrs.GetText(QString(), 0, {});
}

// A count of 3 gives the names 1, 2 and 3; zero or less gives an empty table, which CheckBansStep
// refuses.
TVarnData InitialBansVarnData(int count) {
  TVarnData bans;
  for (int i = 1; i <= count; ++i)
    bans.aa.append({QString::number(i), QString()});
  return bans;
}

bool CheckBansStep(TInst &inst, const TVarnData &bans, int importedRowCount) {
  const QString retry = u"请正确设置目标班级!"_s;
  const int rows = bans.GetRecCount();
  if (rows < 2)
    return failWith(u"班级数过少!"_s, retry);
  const QString nameProblem = firstRowNameProblem(bans, TNameKind::Ban, u"目标班级"_s);
  if (!nameProblem.isEmpty())
    return failWith(nameProblem, retry);

  // A size of -1 stands for "not given". The sum is 64 bits wide so that many large sizes cannot
  // overflow it.
  QList<TBanPair> pairs;
  qint64 sum = 0;
  int sized = 0;
  bool sizesRead = true;
  for (const QStringList &row : bans.aa) {
    const QString name = row.value(0);
    const QString sizeText = row.value(1);
    int size = -1;
    // After the first bad size the && stops further reading and the sum loses its meaning; that
    // does no harm, since sizesRead alone then refuses the table.
    if (!sizeText.isEmpty()) {
      // Decimal digits only, and at least 1.
      sizesRead = sizesRead && TryReadCount(sizeText, size) && size >= 1;
      sum += size;
      ++sized;
    }
    pairs.append({name, size});
  }
  if (sized > 0) {
    // With 100 rows, sizes 50 and 50 pass and 50 and 40 fail, but 50 and an empty size pass,
    // because the open class can take the rest.
    const bool fits = sized == rows ? sum == importedRowCount : sum <= importedRowCount;
    if (!sizesRead || !fits)
      return failWith(u"班额指定有误!"_s, retry);
  }
  try {
    // SetBans may raise after part of its work. The check list only rolls back the steps before
    // the failing one, so this step has to undo its own.
    inst.SetBans(pairs);
  } catch (const KwError &e) {
    RollbackBansStep(inst);
    return failWith(e.message(), retry);
  }
  return true;
}

// Also callable when no classes were set: the group is freed only if there is one, and the track
// count returns to 0 either way.
void RollbackBansStep(TInst &inst) {
  if (inst.Bans())
    inst.FreeBanGroup(inst.Bans());
  inst.TrackCount = 0;
}

// With classes 1, 2 and 3, "1,2" and "-1,-2" are valid. "1,-2" mixes the two forms, and "1,-1"
// names a class twice, because the minus is removed before the comparison. One minus is removed
// per item.
bool IsBzrPresetCellValid(const QString &cell, const QStringList &banNames) {
  const QStringList items = SplitDelimitedText(cell, u',');
  int negated = 0;
  QStringList seen;
  for (QString item : items) {
    if (item.startsWith(u'-')) {
      item.remove(0, 1);
      ++negated;
    }
    if (seen.contains(item) || !banNames.contains(item))
      return false;
    seen.append(item);
  }
  return negated == 0 || negated == items.size();
}

bool CheckBzrsStep(TInst &inst, const TVarnData &bzrs, const TVarnData &bans) {
  const QString retry = u"请正确设置班主任!"_s;
  const int rows = bzrs.GetRecCount();
  QList<std::pair<QString, QString>> pairs;
  // An empty table is a valid answer and skips the checks, but the empty list is still handed to
  // the task below.
  if (rows > 0) {
    if (rows != bans.GetRecCount())
      return failWith(u"班主任数量须与班级数一致!"_s, retry);
    const QString nameProblem = firstRowNameProblem(bzrs, TNameKind::Bzr, u"班主任"_s);
    if (!nameProblem.isEmpty())
      return failWith(nameProblem, retry);
    const QStringList banNames = bans.GetStrArrayOfCol(0);
    for (const QStringList &row : bzrs.aa) {
      const QString preset = row.value(1);
      if (!preset.isEmpty() && !IsBzrPresetCellValid(preset, banNames))
        return failWith(u"班主任预设班级非法!"_s, retry);
      pairs.append({row.value(0), preset});
    }
  }
  // As with the classes, a raise here is undone on the spot, since the check list does not roll
  // back the failing step itself.
  try {
    inst.SetBzrs_When新建任务(pairs);
  } catch (const KwError &e) {
    RollbackBzrsStep(inst);
    return failWith(e.message(), retry);
  }
  return true;
}

void RollbackBzrsStep(TInst &inst) {
  if (inst.Bzrs().Count() > 0)
    inst.Bzrs().ClearItems();
}

// Having any subject settles the matter without a question. Otherwise the first note column that
// looks like marks decides: the operator is asked once, and the answer is the result.
bool CheckScoresStep(const TInst &inst, const TStimb &stimb) {
  if (inst.Mubjects && inst.Mubjects->Count() > 0)
    return true;
  const int notes = inst.Notes ? inst.Notes->Count() : 0;
  for (int i = 0; i < notes; ++i) {
    if (!stimb.CheckNoteLikeM(i))
      continue;
    return prompter().confirmYesNo(
        u"当前任务表格未设置任何分值均衡字段（excel表格中列名前加M）！！\r\n\r\n"
        u"请确定本次分班是否确实不要求或不涉及各班分数均衡？\r\n"
        u"————点击“是”继续创建任务"_s,
        kCaption, PromptIcon::Question);
  }
  return true;
}

// The steps share state through their reference captures: the row check fills groups, and the size
// check after it counts them, so their order must stay. Only the first two steps change the task,
// and only they carry a rollback.
bool RunNewTaskChecks(TInst &inst, TStimb &stimb, const TVarnData &bans, const TVarnData &bzrs,
                      TImportedGroups &groups,
                      const std::function<void(const QStringList &lines)> &showProblems) {
  TCurrentInstScope scope(&inst);
  TMattersChecker checks;
  checks.AddMatter([&] { return CheckBansStep(inst, bans, stimb.RecordCount()); },
                   [&] { RollbackBansStep(inst); });
  checks.AddMatter([&] { return CheckBzrsStep(inst, bzrs, bans); },
                   [&] { RollbackBzrsStep(inst); });
  // Class names come from the wizard's table. The groups are emptied before they are filled, so a
  // repeated run after a correction does not keep those of the run before.
  checks.AddMatter([&] {
    TXMDataChecker checker(bans.GetStrArrayOfCol(0), stimb);
    stimb.First();
    if (!checker.Ok()) {
      showProblems(checker.ErrorText());
      return false;
    }
    groups = {};
    checker.Get同班捆绑embryos(groups.同班捆绑Names, groups.同班捆绑StuiArrays);
    checker.Get互斥分散embryos(groups.互斥分散Names, groups.互斥分散StuiArrays);
    return true;
  });
  checks.AddMatter([&] {
    // The sheet's groups are one text each in the task document: with them too the task
    // must stay within what its document can hold.
    const QString tooLarge =
        TaskTooLargeText(stimb.RecordCount(), inst.Stvields->Count(),
                         groups.同班捆绑Names.size() + groups.互斥分散Names.size());
    if (tooLarge.isEmpty())
      return true;
    prompter().inform(tooLarge);
    return false;
  });
  checks.AddMatter([&] {
    // The classes and head teachers may have changed since the import: the result
    // workbook must still fit its format.
    const QString tooWide =
        ResultTooWideText(stimb.ResultWidth(bans.GetRecCount(), bzrs.GetRecCount() > 0));
    if (tooWide.isEmpty())
      return true;
    prompter().inform(tooWide);
    return false;
  });
  // Last on purpose: the operator is asked only when nothing else stands in the way.
  checks.AddMatter([&] { return CheckScoresStep(inst, stimb); });
  return checks.CheckdoOk();
}

// Requires that RunNewTaskChecks passed for the same rows. The groups refer to students by row
// position, so the students must be loaded before the groups are added, and the table must not be
// reordered in between.
void BuildNewInstFromStimb(TInst &inst, TStimb &stimb, const TImportedGroups &groups,
                           bool sameSound, QChar storage) {
  TCurrentInstScope scope(&inst);
  inst.Students().LoadFromStimb(stimb, ClientUser().ZeroNeglect);
  inst.DoAfterStudentsLoaded();
  if (inst.Mubjects)
    for (TMubject *m : inst.Mubjects->ToList())
      if (m->Mexpr)
        m->Mexpr->InitFacadeList_NewTask();
  // Groups are added only when the sheet has the matching column; the same-sound groups depend on
  // the operator's choice instead and are derived from the loaded students.
  if (stimb.HasColumn(TStvieldKind::sk同班捆绑))
    inst.Kuns->Adds(groups.同班捆绑Names, groups.同班捆绑StuiArrays);
  if (sameSound)
    inst.Sans->Adds(inst.Sans->Get可以新增的易混读音组胚胎());
  if (stimb.HasColumn(TStvieldKind::sk互斥分散))
    inst.Sans->Adds(groups.互斥分散Names, groups.互斥分散StuiArrays);
  CreateObjRetColGuide(&inst);
  inst.Set存储位置(storage);
}

// The checks run from the general to the particular, so an empty name gets its own message instead
// of a rule's reason. The unique name made later may differ from this one, so RegisterNewInst
// tests the file name again.
bool CheckNewTaskName(QChar storage, const QString &wanted) {
  if (storage != u'地')
    return true;
  // The account's task folder is named after its user code.
  if (!CurrentUserCode().isEmpty() && !UserCodeFitsFolder(CurrentUserCode())) {
    prompter().inform(kUserCodeTooLongText, kCaption, PromptIcon::Error);
    return false;
  }
  if (wanted.isEmpty()) {
    prompter().inform(u"请输入任务名称"_s, kCaption, PromptIcon::Error);
    return false;
  }
  // A new name keeps to today's limits, too.
  if (const QString problem = NameProblem(TNameKind::Task, wanted); !problem.isEmpty()) {
    prompter().inform(problem, kCaption, PromptIcon::Error);
    return false;
  }
  if (!IsTaskFileName(wanted)) {
    prompter().inform(u"任务名称不能用作文件名："_s + wanted, kCaption, PromptIcon::Error);
    return false;
  }
  return true;
}

bool RegisterNewInst(TInst &inst, QChar storage, const QString &wanted, QString &usedName,
                     QObject *sender) {
  const QString uc = CurrentUserCode();
  const QString pw = CurrentPassword();
  const int tracks = inst.TrackCount;
  const int students = int(inst.Students().size());

  if (storage == u'网') {
    // A retry count of 0 or less still gives one attempt.
    const int attempts = qMax(1, installSettings().retryCount);
    // Once the task was sent, a further attempt sends it again under the same name: the
    // service takes the same task again as the one it stored when only the reply was lost,
    // so lost replies never leave a second task under a further "(2)" name.
    QString sentName;
    QByteArray attachment;
    bool replyLost = false; // the task went out and no answer came back
    for (int attempt = 0; attempt < attempts; ++attempt) {
      try {
        std::unique_ptr<ISr> isr = GetISr();
        // An empty sentName means that nothing went out yet. It is set only after the name query
        // and the building of the attachment both succeeded, so a failure in either makes the next
        // attempt start afresh.
        if (sentName.isEmpty()) {
          const QString name =
              MakeUniqueName(isr->QueryInstNamesLike(uc, pw, storage, wanted), wanted);
          attachment = JsonToAttachment(inst.SaveToJosn());
          sentName = name;
        }
        if (!isr->NewInstSvr(CurrentUserCode(), CurrentPassword(), sentName, tracks, students,
                             attachment))
          return refused();
        usedName = sentName;
        return true;
      } catch (const SoapFaultError &) {
        // An answer of the service (its reason shown), not a lost reply: asking again
        // changes nothing.
        handleException(sender, std::current_exception());
        break;
      } catch (...) {
        handleException(sender, std::current_exception());
        // Once set, this stays set: if attempt 1 gets no answer and attempt 2 gets a fault, the
        // loop ends and the operator is still told that the task may exist. A failure before
        // sending does not count.
        replyLost = replyLost || !sentName.isEmpty();
      }
    }
    if (replyLost) {
      prompter().inform(UnconfirmedTaskText(sentName), kCaption, PromptIcon::Error);
      return false;
    }
    return refused();
  }

  try {
    std::unique_ptr<ISr> isr = GetISr();
    if (storage == u'-') {
      const QString name = MakeUniqueName(isr->QueryInstNamesLike(uc, pw, storage, wanted), wanted);
      if (!isr->NewInstNoStock(uc, pw, name, tracks, students)) {
        prompter().inform(u"创建任务失败!"_s, kCaption, PromptIcon::Error);
        return false;
      }
      usedName = name;
      return true;
    }
    if (storage != u'地')
      kwRaise(u"TfmNewTask.Get存储位"_s);
    const QString name = MakeUniqueName(isr->QueryInstNamesLike(uc, pw, storage, wanted), wanted);
    // MakeUniqueName may have changed the wanted name, and it is this final name that the file
    // will carry.
    if (!IsTaskFileName(name)) {
      prompter().inform(u"任务名称不能用作文件名："_s + name, kCaption, PromptIcon::Error);
      return false;
    }
    // The file is put in place only with the service's digest and time; a creation cut
    // short is settled at the next start (localtaskcommit.h).
    QString why;
    TLocalCommit outcome = TLocalCommit::Refused;
    // Covers only the commit. A transport error in the name query above goes to the outer
    // handlers, since no registration had been tried by then.
    try {
      outcome = CommitLocalTaskFile(
          *isr, name, [&](const QString &path) { inst.SaveJSZFileToDisk(path); },
          [&](const QString &digest, QString &time) {
            return isr->NewInstLocal(uc, pw, name, digest, tracks, students, time);
          },
          &why);
    } catch (const SoapTransportError &) {
      // The reply was lost: the service may have registered the task. Its file is settled
      // at once (in place when the service approves it), else at the next start.
      handleException(sender, std::current_exception());
      const QStringList waiting = SettlePendingFiles(*isr, name);
      // The file itself is the proof: if it is in place after settling, the creation counts as
      // done. If not, an empty waiting list means a refusal, and a filled one leaves the outcome
      // open.
      if (!QFileInfo::exists(TaskFilePath(name))) {
        if (waiting.isEmpty())
          return refused(); // the service does not know the task: nothing was made
        prompter().inform(UnconfirmedTaskText(name) + u"\n"_s + waiting.join(u'\n'), kCaption,
                          PromptIcon::Error);
        return false;
      }
      outcome = TLocalCommit::Done;
    }
    if (outcome == TLocalCommit::Refused)
      return refused();
    // Registered, but its file is not in place yet: no task to work on until it is.
    if (outcome == TLocalCommit::Unsettled) {
      prompter().inform(u"创建任务失败！\n"_s + why, kCaption, PromptIcon::Error);
      return false;
    }
    usedName = name;
    return true;
  } catch (const SoapFaultError &e) {
    // A refusal of the service: its reason.
    prompter().inform(e.message(), kCaption, PromptIcon::Error);
    return false;
  } catch (const KwError &e) {
    // This one error is recognised by its text and shown as it is, because the operator can
    // understand it; others get the general message.
    if (e.message() == kUserCodeTooLongText) {
      prompter().inform(e.message(), kCaption, PromptIcon::Error);
      return false;
    }
    return failedWithException();
  } catch (const std::exception &) {
    return failedWithException();
  }
}
