#include "model/instdocument.h"

#include "engine/divisionops.h"
#include "foundation/kwerror.h"
#include "foundation/namerules.h"
#include "foundation/smallrecords.h"
#include "model/inst.h"
#include "model/instmanager.h"
#include "model/kun.h"
#include "model/mubjectmexpr.h"
#include "model/mubjects.h"
#include "model/retcolguide.h"
#include "model/san.h"
#include "model/student.h"
#include "model/stvield.h"
#include "service/attachmentcodec.h"
#include "service/clientuser.h"
#include "service/scunit.h"

#include <QJsonValue>

#include <cmath>

namespace {

const QString kTrackCount = QStringLiteral("TrackCount");
const QString kPBStyle = QStringLiteral("PBStyle");
const QString kPVStyleOM = QStringLiteral("PVStyleOM");
const QString kZeroNeglect = QStringLiteral("ZeroNeglect");
const QString k生Execinfo = QStringLiteral("生Execinfo");
const QString k师Execinfo = QStringLiteral("师Execinfo");
const QString k生师ExecTogether = QStringLiteral("生师ExecTogether");
const QString kPC0EBook = QStringLiteral("PC0EBook");
const QString kMexpPreDefinedInfos = QStringLiteral("MexpPreDefinedInfos");
const QString kSans = QStringLiteral("Sans");
const QString kKuns = QStringLiteral("Kuns");
const QString kStudents = QStringLiteral("Students");
const QString kBans = QStringLiteral("Bans");
const QString kBzrs = QStringLiteral("Bzrs");
const QString kStvields = QStringLiteral("Stvields");
const QString kMexparasSuffix = QStringLiteral("_Mexparas");
const QString kOMubject = QStringLiteral("OMubject");
const QString kSettledBan = QStringLiteral("SettledBan");
const QString kExecuted = QStringLiteral("Executed");

[[noreturn]] void refuseMissing(const QString &key) {
  kwRaise(QStringLiteral("任务文档缺少“%1”。").arg(key));
}
[[noreturn]] void refuseValue(const QString &key) {
  kwRaise(QStringLiteral("任务文档中“%1”的值无效。").arg(key));
}

// A member that must be there with the given type.
QJsonValue required(const QJsonObject &jo, const QString &key, QJsonValue::Type type) {
  const QJsonValue v = jo.value(key);
  if (v.isUndefined() || v.isNull())
    refuseMissing(key);
  if (v.type() != type)
    refuseValue(key);
  return v;
}
// A member that may be absent (undefined); when present it must have the given type.
QJsonValue optional(const QJsonObject &jo, const QString &key, QJsonValue::Type type) {
  const QJsonValue v = jo.value(key);
  if (!v.isUndefined() && v.type() != type)
    refuseValue(key);
  return v;
}
bool optionalBool(const QJsonObject &jo, const QString &key, bool absent) {
  const QJsonValue v = optional(jo, key, QJsonValue::Bool);
  return v.isUndefined() ? absent : v.toBool();
}
int optionalInt(const QJsonObject &jo, const QString &key, int absent) {
  const QJsonValue v = optional(jo, key, QJsonValue::Double);
  if (v.isUndefined())
    return absent;
  const double d = v.toDouble();
  if (!std::isfinite(d) || d != std::trunc(d) || std::fabs(d) > 2147483647.0)
    refuseValue(key);
  return int(d);
}

TExecinfo limitFromProfile(int llTimes, TN0P 试抽真假, bool executed) {
  // A document without a draw-count state takes only a profile limit of 2 or more.
  if (llTimes > 1)
    return TExecinfo::Create(llTimes, 试抽真假, executed);
  return TExecinfo::Create(-1, 0, executed);
}

TExecinfo readExecinfo(const QJsonObject &jo, const QString &key) {
  const QJsonObject o = optional(jo, key, QJsonValue::Object).toObject();
  for (const QString &member : {QStringLiteral("llTimes"), QStringLiteral("试抽真假")})
    (void)optionalInt(o, member, 0);
  (void)optionalBool(o, kExecuted, false);
  const int 试抽真假 = o.value(QStringLiteral("试抽真假")).toInt(0);
  if (试抽真假 < -1 || 试抽真假 > 1)
    refuseValue(key);
  return TExecinfo::CreateFromJosn(o);
}

// Every student is in a class (the division is complete) or the task has no division.
void checkDivisionComplete(const TInst &inst) {
  if (!inst.生Execinfo.Executed)
    return;
  for (const TStudent *s : inst.Students())
    if (!s->SettledBan)
      kwRaise(QStringLiteral("学生“%1”没有录取班级：分班结果不完整，任务不能保存。")
                  .arg(s->SN1Xingming()));
}

void buildFromJosn(TInst &inst, const QJsonObject &jo) {
  // 2. The class count (replaced by the number of classes below; 0 in older documents).
  const int storedTrackCount = optionalInt(jo, kTrackCount, 0);
  inst.TrackCount = storedTrackCount;
  // 3. Settings; the two style texts are required (their helpers raise for anything else).
  inst.PBStyle = TPBStyleHelper::StrTo(jo.value(kPBStyle).toString());
  inst.PVStyleZK = TPVStyleHelper::StrTo(jo.value(kPVStyleOM).toString());
  inst.ZeroNeglect = optionalBool(jo, kZeroNeglect, false);
  // 4. Predefined segment definitions, then the weights sized by them.
  inst.MexpPreDefinedInfos = TMexpPreDefinedInfo::CreateArrayFromFNS(
      optional(jo, kMexpPreDefinedInfos, QJsonValue::String).toString());
  inst.PC0EBook = TPC0EBook::CreateFromJosn(required(jo, kPC0EBook, QJsonValue::Object).toObject(),
                                            int(inst.MexpPreDefinedInfos.size()));
  // 6. Classes. A stored class count that disagrees with the class list is a damaged file.
  inst.SetBans(required(jo, kBans, QJsonValue::Array).toArray());
  if (storedTrackCount != 0 && storedTrackCount != inst.TrackCount)
    refuseValue(kTrackCount);
  // 7. Head teachers, each back in its stored class.
  inst.Bzrs().LoadFromJosn(optional(jo, kBzrs, QJsonValue::Array).toArray());
  // 8. Columns with their subjects, attributes and notes.
  TStrArrayRecord columns;
  columns.JoFNSArrayTo(required(jo, kStvields, QJsonValue::Array).toArray());
  inst.doStvieldsAndMKNObjs(columns.Items);
  // 9. The ordering subject, by name.
  const QString oName = optional(jo, kOMubject, QJsonValue::String).toString();
  inst.OMubject = oName.isEmpty() ? nullptr : TMubjects::Of(&inst).GetMubject(oName);
  // 10. Students, with their presets.
  const QJsonArray students = required(jo, kStudents, QJsonValue::Array).toArray();
  inst.Students().LoadFromJosn(students);
  // 11. Derivation over the students.
  inst.DoAfterStudentsLoaded();
  // 12. Bundles and scatter groups.
  inst.Kuns->LoadFromJosn(optional(jo, kKuns, QJsonValue::Array).toArray());
  inst.Sans->LoadFromJosn(optional(jo, kSans, QJsonValue::Array).toArray());
  // 13. Each subject's segment list, when stored (else it stays as the subject was made).
  for (TMubject *m : TMubjects::Of(&inst).ToList()) {
    const QString key = m->Name + kMexparasSuffix;
    if (jo.contains(key))
      m->Mexpr->LoadFromJosn(optional(jo, key, QJsonValue::Array).toArray());
  }
  // 14 to 16. Draw-count states; older documents take the profile's defaults.
  const TClientUser &profile = ClientUser();
  if (jo.contains(k生Execinfo))
    inst.生Execinfo = readExecinfo(jo, k生Execinfo);
  else
    inst.生Execinfo =
        limitFromProfile(profile.生llTimes, profile.生试抽真假, optionalBool(jo, kExecuted, false));
  if (jo.contains(k师Execinfo))
    inst.师Execinfo = readExecinfo(jo, k师Execinfo);
  else
    inst.师Execinfo = limitFromProfile(profile.师llTimes, profile.师试抽真假, false);
  inst.生师ExecTogether = optionalBool(jo, k生师ExecTogether, profile.生师ExecTogether);
  // 17. The stored division: candidate groups, evaluation, placements, one evaluation.
  if (inst.生Execinfo.Executed)
    RestoreDivisionFromJson(jo);
  // 18. The result-column guide.
  CreateObjRetColGuide(&inst);
}

} // namespace

qint64 TaskDocumentValuesBound(qint64 students, qint64 columns, qint64 groups) {
  return students * (columns + 3) + groups + kTaskDocumentReserve;
}

qint64 TaskStudentCapacity(qint64 columns) {
  return (kMaxJsonValues - kTaskDocumentReserve) / (columns + 3);
}

QString TaskTooLargeText(qint64 students, qint64 columns, qint64 groups) {
  if (TaskDocumentValuesBound(students, columns, groups) <= kMaxJsonValues)
    return QString();
  QString text = QStringLiteral("名单过大，分班任务无法容纳：一个任务最多容纳 %1 项学生数据，"
                                "每名学生按（列数 + 3）项计。本名单 %2 名学生、%3 列"
                                "（含序号、读音等自动生成的列）")
                     .arg(kMaxJsonValues - kTaskDocumentReserve)
                     .arg(students)
                     .arg(columns);
  if (groups > 0)
    text += QStringLiteral("、%1 个捆绑或分散组").arg(groups);
  text += QStringLiteral("，共 %1 项；按这些列最多容纳 %2 名学生。请减少学生或列后重新导入。")
              .arg(TaskDocumentValuesBound(students, columns, groups) - kTaskDocumentReserve)
              .arg(TaskStudentCapacity(columns));
  return text;
}

QJsonObject TInstDocument::SaveToJosn(TInst &inst) {
  TCurrentInstScope scope(&inst);
  checkDivisionComplete(inst);
  QJsonObject jo;
  jo.insert(kTrackCount, inst.TrackCount);
  jo.insert(kPBStyle, TPBStyleHelper::ToStr(inst.PBStyle));
  jo.insert(kPVStyleOM, TPVStyleHelper::ToStr(inst.PVStyleZK));
  jo.insert(kZeroNeglect, inst.ZeroNeglect);
  jo.insert(k生Execinfo, inst.生Execinfo.SaveToJosn());
  jo.insert(k师Execinfo, inst.师Execinfo.SaveToJosn());
  jo.insert(k生师ExecTogether, inst.生师ExecTogether);
  jo.insert(kPC0EBook, inst.PC0EBook.SaveToJosn());
  jo.insert(kMexpPreDefinedInfos, TMexpPreDefinedInfo::ArrayToFNS(inst.MexpPreDefinedInfos));
  jo.insert(kSans, inst.Sans->SaveToJosnArray());
  jo.insert(kKuns, inst.Kuns->SaveToJosnArray());
  // Each student's object gets its class as it is made (not copied again afterwards).
  QJsonArray students;
  for (const TStudent *st : inst.Students()) {
    QJsonObject so = st->SaveToJosn();
    if (inst.生Execinfo.Executed)
      so.insert(kSettledBan, st->SettledBan->Name());
    students.append(so);
  }
  jo.insert(kBans, inst.Bans() ? inst.Bans()->SaveToJosnArray() : QJsonArray());
  jo.insert(kBzrs, inst.Bzrs().SaveToJosnArray());
  jo.insert(kStvields, inst.Stvields->SaveToJosnArray());
  if (inst.Mubjects)
    for (const TMubject *m : inst.Mubjects->ToList())
      jo.insert(m->Name + kMexparasSuffix, m->Mexpr->SaveToJosnArray());
  jo.insert(kOMubject, inst.OMubject ? inst.OMubject->Name : QString());
  jo.insert(kStudents, students);
  return jo;
}

std::unique_ptr<TInst> TInstDocument::CreateFromJosn(const QJsonObject &jo, QChar _存储位置,
                                                     const QString &_Name, bool _Living) {
  TInst *previous = CurrentInst();
  // The names a task already holds are read back as they are, even beyond today's length
  // limits (those guard new input only).
  TStoredNamesScope storedNames;
  // 1. The new task is current from here on; its objects register in it.
  std::unique_ptr<TInst> inst = TInst::CreateAsNewTask();
  try {
    inst->Set存储位置(_存储位置);
    inst->SetName(_Name);
    inst->Living = _Living;
    buildFromJosn(*inst, jo);
  } catch (...) {
    inst.reset();
    SetCurrentInst(previous);
    throw;
  }
  return inst;
}

TInst *TInstDocument::LoadInstFromJosn(TInstManager &manager, const QJsonObject &jo,
                                       QChar _存储位置, const QString &_Name, bool _Living) {
  return manager.AddInst(CreateFromJosn(jo, _存储位置, _Name, _Living));
}

void TInstDocument::SaveJSZFileToDisk(TInst &inst, const QString &fullFileName) {
  SaveCompressedJsonFile(fullFileName, QJsonDocument(SaveToJosn(inst)));
}

QJsonObject TInst::SaveToJosn() {
  return TInstDocument::SaveToJosn(*this);
}

void TInst::SaveJSZFileToDisk(const QString &fullfileName) {
  TInstDocument::SaveJSZFileToDisk(*this, fullfileName);
}

TInst *TInstManager::LoadInstFromJosn(const QJsonObject &jo, QChar _存储位置, const QString &_Name,
                                      bool _Living) {
  return TInstDocument::LoadInstFromJosn(*this, jo, _存储位置, _Name, _Living);
}
