/*
 * Checks that a task survives the way from a JSON document into the model and back, directly and
 * through a compressed file. A rich document is loaded, described as a list of text lines, saved
 * and loaded again, and the two descriptions must agree. Variants of the same document with
 * something missing or wrong must raise an error and leave the manager and the current task as
 * they were. Loading makes the new task current, and older documents also draw on the user
 * profile, so the order of SetClientUser and load matters. The last test divides generated
 * students first and then follows the result through a file.
 */
#include "modelfixture.h"

#include "engine/divisionops.h"
#include "engine/evalcore.h"
#include "engine/evo.h"
#include "foundation/kwerror.h"
#include "model/instdocument.h"
#include "model/kubject.h"
#include "model/kun.h"
#include "model/mubjectmexpr.h"
#include "model/mubjects.h"
#include "model/note.h"
#include "model/retcolguide.h"
#include "model/san.h"
#include "model/stvield.h"
#include "service/attachmentcodec.h"
#include "service/clientuser.h"
#include "support/modelglobals.h"
#include "support/testenv.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <cmath>

namespace {

// A divided task that touches nearly every member of the format. The numbers depend on one
// another: TrackCount equals the three classes, there is one head teacher per class, each student
// is placed, and 总分 is built from 数学 and 语文 although 语文 stands after it in the columns. Changing
// one part usually means changing another.
QJsonObject fixtureDocument() {
  auto student = [](const char *name, const char *preset, const char *visible, const char *settled,
                    const char *math, const char *chinese, const char *gender, const char *note) {
    QJsonObject jo{{QStringLiteral("姓名"), QString::fromUtf8(name)},
                   {QStringLiteral("读音"), QStringLiteral("X")},
                   {QStringLiteral("Visible"), QString::fromUtf8(visible)},
                   {QStringLiteral("SettledBan"), QString::fromUtf8(settled)},
                   {QStringLiteral("数学"), QString::fromUtf8(math)},
                   {QStringLiteral("语文"), QString::fromUtf8(chinese)},
                   {QStringLiteral("性别"), QString::fromUtf8(gender)},
                   {QStringLiteral("特长"), QString::fromUtf8(note)}};
    // An empty preset is left out rather than written as an empty text, because readers of older
    // documents treat an absent 预涉 differently from an empty one.
    if (*preset)
      jo.insert(QStringLiteral("预涉"), QString::fromUtf8(preset));
    return jo;
  };
  return QJsonObject{
      {QStringLiteral("TrackCount"), 3},
      {QStringLiteral("PBStyle"), QStringLiteral("名次")},
      {QStringLiteral("PVStyleOM"), QStringLiteral("拟值")},
      {QStringLiteral("ZeroNeglect"), true},
      {QStringLiteral("生Execinfo"), QJsonObject{{QStringLiteral("llTimes"), 3},
                                                 {QStringLiteral("试抽真假"), 1},
                                                 {QStringLiteral("Executed"), true}}},
      {QStringLiteral("师Execinfo"), QJsonObject{{QStringLiteral("llTimes"), -1},
                                                 {QStringLiteral("试抽真假"), 0},
                                                 {QStringLiteral("Executed"), true}}},
      {QStringLiteral("生师ExecTogether"), true},
      {QStringLiteral("PC0EBook"),
       QJsonObject{{QStringLiteral("Maverage"), 1.5},
                   {QStringLiteral("MextremeH"), 0.5},
                   {QStringLiteral("MextremeL"), 2},
                   {QStringLiteral("MexpPreDefined"), QJsonArray{0.25, 4}},
                   {QStringLiteral("MexpUserDefined"), 3},
                   {QStringLiteral("Divisitem"), 2.5},
                   {QStringLiteral("San"), 0}}},
      {QStringLiteral("MexpPreDefinedInfos"), QStringLiteral("尖子,↑,90,计数;后进,↓,60,拟值")},
      {QStringLiteral("Sans"),
       QJsonArray{QStringLiteral("双胞胎(2,3)"), QStringLiteral("同音(2,4,5)")}},
      {QStringLiteral("Kuns"), QJsonArray{QStringLiteral("兄妹(1,5)")}},
      {QStringLiteral("Bans"),
       QJsonArray{QStringLiteral("1班:2"), QStringLiteral("2班"), QStringLiteral("3班")}},
      {QStringLiteral("Bzrs"),
       QJsonArray{QJsonObject{{QStringLiteral("Name"), QStringLiteral("王老师")},
                              {QStringLiteral("SettledBan"), QStringLiteral("1班")},
                              {QStringLiteral("预涉Bans"), QStringLiteral("1班")}},
                  QJsonObject{{QStringLiteral("Name"), QStringLiteral("李老师")},
                              {QStringLiteral("SettledBan"), QStringLiteral("3班")},
                              {QStringLiteral("预涉Bans"), QStringLiteral("-1班")}},
                  QJsonObject{{QStringLiteral("Name"), QStringLiteral("张老师")},
                              {QStringLiteral("SettledBan"), QStringLiteral("2班")}}}},
      {QStringLiteral("Stvields"),
       QJsonArray{QStringLiteral("序号"), QStringLiteral("姓名"), QStringLiteral("读音"),
                  QStringLiteral("分值:数学"), QStringLiteral("自动分值:总分=1*数学+1*语文"),
                  QStringLiteral("分值:语文"), QStringLiteral("分类:性别"),
                  QStringLiteral("预设班级"), QStringLiteral("备注:特长"),
                  QStringLiteral("录取班级")}},
      {QStringLiteral("Students"),
       QJsonArray{student("张三", "1班", "1", "1班", "95", "88", "男", "围棋"),
                  student("李四", "-1班,-王老师", "", "2班", "80", "", "女", ""),
                  student("王五", "", "0", "3班", "", "72.5", "女", "90"),
                  student("赵六", "李老师", "1", "3班", "61", "90", "", "篮球"),
                  student("钱七", "", "1", "1班", "0", "100", "男", "")}},
      {QStringLiteral("数学_Mexparas"),
       QJsonArray{QStringLiteral("▪.尖子|分[90-|计数"), QStringLiteral("▪~中|分[60-90)|计数"),
                  QStringLiteral("▫~|分[-|计数"), QStringLiteral("▫.后进|分-60)|拟值")}},
      {QStringLiteral("语文_Mexparas"), QJsonArray{QStringLiteral("▪~|分[80-|拟值")}},
      {QStringLiteral("OMubject"), QStringLiteral("总分")},
  };
}

// The observable state of a task, one line per fact.
QStringList describe(TInst &inst) {
  // Makes the described task current while its texts are built and restores the former one on
  // return, so two tasks can be described in one expression.
  TCurrentInstScope scope(&inst);
  QStringList out;
  out << QStringLiteral("settings %1 %2 %3 %4 %5")
             .arg(inst.TrackCount)
             .arg(TPBStyleHelper::ToStr(inst.PBStyle), TPVStyleHelper::ToStr(inst.PVStyleZK))
             .arg(inst.ZeroNeglect)
             .arg(inst.生师ExecTogether);
  out << TMexpPreDefinedInfo::ArrayToFNS(inst.MexpPreDefinedInfos);
  out << QStringLiteral("ordering %1, published %2, guide %3")
             .arg(inst.OMubject ? inst.OMubject->Name : QString())
             .arg(inst.PublishedMexparaCount)
             .arg(inst.ObjRetColGuide() != nullptr);
  // A task may have no subject list, and the loop is then skipped.
  if (inst.Mubjects)
    for (const TMubject *m : inst.Mubjects->ToList())
      out << m->Name + QStringLiteral(": ") +
                 QString::fromUtf8(QJsonDocument(m->Mexpr->SaveToJosnArray()).toJson());
  for (const TExecinfo *e : {&inst.生Execinfo, &inst.师Execinfo})
    out << QStringLiteral("exec %1 %2 %3 %4")
               .arg(e->llTimes)
               .arg(e->试抽真假)
               .arg(e->ll已抽次数)
               .arg(e->Executed);
  out << QString::fromUtf8(QJsonDocument(inst.PC0EBook.SaveToJosn()).toJson());
  for (TBan *b : inst.Bans()->Items()) {
    QStringList settled;
    // Students are listed in the order the class holds them, so a reading that places the right
    // students in another order counts as a difference.
    for (TStudent *s : b->SettledStudents)
      settled << s->SN1Xingming();
    out << QStringLiteral("ban %1 %2 bzr=%3 settled=%4 presets=%5/%6")
               .arg(b->GetText(), b->GetTextOf指定班额(),
                    b->SettledBzr ? b->SettledBzr->Name() : QString(), settled.join(u','),
                    b->预涉Students.GetText(), b->预涉Bzrs.GetText());
  }
  for (TBzr *z : inst.Bzrs().Items())
    out << QStringLiteral("bzr %1 %2 %3")
               .arg(z->Name(), z->SettledBan ? z->SettledBan->Name() : QString(),
                    z->GetTextOf预涉());
  out << QString::fromUtf8(QJsonDocument(inst.Stvields->SaveToJosnArray()).toJson());
  out << QStringLiteral("kuns ") + inst.Kuns->GetText();
  out << QStringLiteral("sans ") +
             QString::fromUtf8(QJsonDocument(inst.Sans->SaveToJosnArray()).toJson());
  for (const TKubject *k : inst.Kubjects->ToList())
    out << QStringLiteral("kubject ") + k->Name;
  for (const TNote *n : inst.Notes->ToList())
    out << QStringLiteral("note ") + n->Name;
  for (TStudent *s : inst.Students()) {
    QStringList values;
    // A missing mark is written as a dash; otherwise it could not be told from a real mark of 0.
    for (const TStudentMubject &m : s->Mubjects)
      values << (m.MarkIsNull ? QStringLiteral("-") : QString::number(m.MarkValue));
    for (const TStudentKubject &k : s->Kubjects)
      values << k.Divistring;
    for (const TStudentNote &n : s->Notes)
      values << n.Value;
    out << QStringLiteral("student %1 %2 %3 %4 %5 kun=%6 sans=%7 values %8")
               .arg(s->SN1Xingming(), s->XingmingYin(), s->GetTextOf预涉())
               .arg(s->Visible)
               .arg(s->SettledBan ? s->SettledBan->Name() : QString(),
                    s->Kun ? s->Kun->Name : QString())
               .arg(s->Sans.size())
               .arg(values.join(u' '));
  }
  return out;
}

// Each test gets a manager of its own. It is a member, so it is destroyed after TearDown, and thus
// after ModelShutdown has run.
class InstDocumentTest : public ::testing::Test {
protected:
  void SetUp() override { StartModelWithUsableNormalisers(); }
  // Several tests set the user profile or could leave one behind; clearing it here keeps one
  // test's values from reaching the next.
  void TearDown() override {
    ClearClientUser();
    ModelShutdown();
  }
  // Reads the document as a new task, which also becomes the current one. A document that cannot
  // be read makes this throw, so no null needs handling here.
  TInst *load(const QJsonObject &jo, const QString &name = QStringLiteral("任务")) {
    return manager.LoadInstFromJosn(jo, QChar(u'地'), name, false);
  }
  TInstManager manager;
};

TEST_F(InstDocumentTest, RichTaskReadsSavesAndReadsBackToTheSameState) {
  TInst *first = load(fixtureDocument(), QStringLiteral("一年级"));
  EXPECT_EQ(CurrentInst(), first);
  EXPECT_EQ(first->Name, QStringLiteral("一年级"));
  EXPECT_EQ(first->存储位置, QChar(u'地'));
  EXPECT_FALSE(first->Living);
  // Spot checks of what was read, then the whole state through a second reading.
  EXPECT_EQ(first->Bans()->Item(0)->指定班额(), 2);
  EXPECT_TRUE(first->Bans()->Item(1)->Is均额班());
  EXPECT_EQ(first->PC0EBook.Divisitem, 2.5) << "the stored weight is kept";
  EXPECT_EQ(first->PC0EBook.MexpPreDefined, (QList<double>{0.25, 4}));
  EXPECT_TRUE(first->生Execinfo.Locked());
  // The number of runs done is not in the document. It follows from llTimes 3 together with
  // Executed: a stored result means that all three runs took place.
  EXPECT_EQ(first->生Execinfo.ll已抽次数, 3);
  EXPECT_EQ(first->Bans()->Item(0)->SettledBzr->Name(), QStringLiteral("王老师"));
  // The preset -王老师 of student 2 has to appear on both sides, at the student and at the head
  // teacher, with the same sign -1.
  EXPECT_EQ(first->Students().at(1)->预涉Bzrs.SignOf(first->Bzrs().Item(0)), -1);
  EXPECT_EQ(first->Bzrs().Item(0)->预涉Students.SignOf(first->Students().at(1)), -1);
  EXPECT_EQ(first->Students().at(3)->SettledBan, first->Bans()->Item(2));
  // Students 1, 2 and 4 have presets; the two without one are not counted.
  EXPECT_EQ(first->NOS预涉, 3);
  // Subjects are not in column order: 总分 is the second mark column but stands at index 2, after
  // the plain subjects 数学 and 语文 it is made from.
  EXPECT_EQ(first->OMubject, first->Mubjects->Item(2));
  EXPECT_EQ(first->Mubjects->Item(2)->Name, QStringLiteral("总分"));
  EXPECT_TRUE(first->Students().at(1)->Mubjects.at(1).MarkIsNull);
  EXPECT_FALSE(first->Students().at(4)->Mubjects.at(0).MarkIsNull) << "a stored 0 is a mark";
  // The composite mark is derived on reading: 1 x 95 + 1 x 88 = 183. The document holds no 总分 for
  // the students.
  EXPECT_EQ(first->Students().at(0)->Mubjects.at(2).MarkValue, 183);
  EXPECT_EQ(first->Mubjects->Item(0)->Mexpr->FacadeCount(), 4);
  // Of the four items, two start with ▪ and two with ▫; the published count of 2 agrees with the
  // first kind.
  EXPECT_EQ(first->Mubjects->Item(0)->Mexpr->PublishedMexparaCount, 2);
  EXPECT_EQ(first->PublishedMexparaCount, 2);
  EXPECT_EQ(first->Mubjects->Item(2)->Mexpr->FacadeCount(), 0) << "no stored list";
  EXPECT_EQ(first->Kuns->Count(), 1);
  EXPECT_EQ(first->Students().at(4)->Kun, first->Kuns->Item(0));
  EXPECT_EQ(first->Sans->Count(), 2);
  // Student 2 is named in both (2,3) and (2,4,5), so both groups must be linked.
  EXPECT_EQ(first->Students().at(1)->Sans.size(), 2);
  EXPECT_EQ(first->Students().at(2)->Kubjects.at(0).Divistring, QStringLiteral("女"));
  EXPECT_EQ(first->Students().at(3)->Notes.at(0).Value, QStringLiteral("篮球"));
  EXPECT_NE(first->ObjRetColGuide(), nullptr);
  EXPECT_EQ(CurrentRetColGuide(), first->ObjRetColGuide());

  const QJsonObject saved = TInstDocument::SaveToJosn(*first);
  // In a divided task each student carries a placement, and a missing one would make the document
  // unreadable.
  for (const QJsonValue &v : saved.value(QStringLiteral("Students")).toArray())
    EXPECT_TRUE(v.toObject().contains(QStringLiteral("SettledBan")));
  EXPECT_EQ(saved.value(QStringLiteral("Bzrs")).toArray().size(), 3);
  EXPECT_EQ(saved.value(QStringLiteral("Stvields")),
            fixtureDocument().value(QStringLiteral("Stvields")))
      << "the columns in their order, the composite subject at its place";
  EXPECT_EQ(saved.value(QStringLiteral("OMubject")), QJsonValue(QStringLiteral("总分")));
  EXPECT_EQ(saved.value(QStringLiteral("数学_Mexparas")),
            fixtureDocument().value(QStringLiteral("数学_Mexparas")));
  // A subject without segments is written with an empty array, although the fixture has no such
  // member. For this reason the saved form is compared with a second saving and not with the
  // fixture as a whole.
  EXPECT_EQ(saved.value(QStringLiteral("总分_Mexparas")), QJsonValue(QJsonArray()));

  // The second reading starts from the saved form, so anything lost or altered in writing shows up
  // as a difference between the two descriptions.
  TInst *second = load(saved);
  EXPECT_EQ(describe(*second), describe(*first));
  // The stored division is evaluated once on reading, to the same figure both times.
  ASSERT_NE(first->ObjEV(), nullptr);
  ASSERT_NE(second->ObjEV(), nullptr);
  EXPECT_EQ(CurrentEVO(), second->ObjEV());
  EXPECT_TRUE(second->ObjEV()->EVCompleted());
  EXPECT_EQ(second->ObjEV()->Evaluation(), first->ObjEV()->Evaluation());
  // The stored figure is compared with one worked out independently. The tolerance is relative for
  // values above 1 and fixed at 1e-9 below that, where a relative one would become too strict.
  EXPECT_NEAR(second->ObjEV()->Evaluation(), second->ObjEV()->Core().oracleEvaluation(),
              1e-9 * std::max(1.0, std::abs(second->ObjEV()->Evaluation())));
  // Saving once more must give the identical document, so repeated open and save cycles do not
  // drift.
  EXPECT_EQ(TInstDocument::SaveToJosn(*second), saved);
  EXPECT_EQ(manager.Count(), 2);
}

TEST_F(InstDocumentTest, TaskFileHoldsTheDocumentInTheAttachmentByteForm) {
  TInst *inst = load(fixtureDocument());
  TempProgramFolder folder;
  // The path has a folder datas in it, inside a temporary program folder, so the test leaves no
  // file in the real one.
  const QString path = folder.path() + QStringLiteral("datas/一年级.jsz");
  inst->SaveJSZFileToDisk(path);

  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray bytes = f.readAll();
  ASSERT_GE(bytes.size(), 2);
  // The first two bytes are a zlib header, so the content is a plain zlib stream without a length
  // in front of it.
  EXPECT_EQ(uchar(bytes[0]), 0x78);
  EXPECT_EQ(uchar(bytes[1]), 0x9C);
  const QByteArray text = zlibInflate(bytes);
  ASSERT_GE(text.size(), 2);
  // After inflating, the text opens with the UTF-16 little-endian byte order mark, which tells the
  // reader how to decode the rest.
  EXPECT_EQ(uchar(text[0]), 0xFF);
  EXPECT_EQ(uchar(text[1]), 0xFE);
  // Skips the two bytes of the mark and halves the remaining byte count, since the length is
  // expected in 16-bit units.
  const QString inner = QString::fromUtf16(reinterpret_cast<const char16_t *>(text.constData() + 2),
                                           (text.size() - 2) / 2);
  EXPECT_TRUE(inner.contains(QStringLiteral("\"生Execinfo\"")));
  EXPECT_TRUE(inner.contains(QStringLiteral("\"王老师\"")));
  // Chinese is stored as characters and not as escapes.
  EXPECT_FALSE(inner.contains(QStringLiteral("\\u")));

  // Reading through the file must lead to the same task as the one saved, which covers compressing
  // and decoding as well as the document itself.
  const QJsonDocument doc = LoadCompressedJsonFile(path);
  ASSERT_TRUE(doc.isObject());
  TInst *back = load(doc.object());
  EXPECT_EQ(describe(*back), describe(*inst));
}

TEST_F(InstDocumentTest, TextWithoutByteOrderMarkIsReadOneCharacterPerByte) {
  // ASCII text with escaped Chinese reads; the same text as UTF-8 bytes is not decoded.
  QByteArray ascii = QJsonDocument(fixtureDocument()).toJson(QJsonDocument::Compact);
  QByteArray escaped;
  for (const QChar c : QString::fromUtf8(ascii)) {
    if (c.unicode() < 0x80)
      escaped.append(char(c.unicode()));
    else
      escaped.append(QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0')).toLatin1());
  }
  const QJsonDocument fromAscii = AttachmentToJson(zlibCompress(escaped));
  ASSERT_TRUE(fromAscii.isObject());
  EXPECT_EQ(describe(*load(fromAscii.object())), describe(*load(fixtureDocument())));

  // The bytes are the same JSON but in UTF-8. The structure survives, because brackets and quotes
  // are ASCII, so an object is still returned; the Chinese names and values turn into other
  // characters and the loading fails.
  const QJsonDocument fromUtf8 = AttachmentToJson(zlibCompress(ascii));
  ASSERT_TRUE(fromUtf8.isObject());
  EXPECT_THROW(load(fromUtf8.object()), KwError) << "\"名次\" read byte by byte is no style";
}

TEST_F(InstDocumentTest, UnreadableDocumentsLeaveNothingBehind) {
  // An empty task stands in the manager first, to show afterwards that a failed reading neither
  // removes it nor takes its place as the current one.
  TInst *before = manager.NewTask();
  const QJsonObject good = fixtureDocument();
  // The three builders copy the good document and alter one member, so that a case fails for the
  // reason it names.
  auto without = [&](const char *key) {
    QJsonObject jo = good;
    jo.remove(QString::fromUtf8(key));
    return jo;
  };
  auto with = [&](const char *key, const QJsonValue &v) {
    QJsonObject jo = good;
    jo.insert(QString::fromUtf8(key), v);
    return jo;
  };
  // JSON values are copies, so the changed student has to be put back into the array and the array
  // back into the document. Inserting an Undefined value removes the key, which is how the case of
  // the missing placement is made.
  auto withStudent = [&](int i, const char *key, const QJsonValue &v) {
    QJsonObject jo = good;
    QJsonArray students = jo.value(QStringLiteral("Students")).toArray();
    QJsonObject so = students.at(i).toObject();
    so.insert(QString::fromUtf8(key), v);
    students[i] = so;
    jo.insert(QStringLiteral("Students"), students);
    return jo;
  };
  QJsonArray manyBans;
  for (int i = 0; i < 128; ++i)
    manyBans.append(QStringLiteral("%1班").arg(i + 1));
  // The cases cover form, range and references. Some depend on the fixture: the bundle (1,9) fails
  // because there are five students, 9班 because there are three classes, and 1e999 because it is
  // beyond the range of a double. The stored result makes placements compulsory.
  const struct {
    const char *what;
    QJsonObject jo;
  } cases[] = {
      {"no PBStyle", without("PBStyle")},
      {"no PVStyleOM", without("PVStyleOM")},
      {"no PC0EBook", without("PC0EBook")},
      {"no Bans", without("Bans")},
      {"no Stvields", without("Stvields")},
      {"no Students", without("Students")},
      {"null Students", with("Students", QJsonValue::Null)},
      {"PBStyle not a style", with("PBStyle", QStringLiteral("分数"))},
      {"Bans not an array", with("Bans", QStringLiteral("1班"))},
      {"Bzrs not an array", with("Bzrs", QJsonObject())},
      {"ZeroNeglect not a Boolean", with("ZeroNeglect", QStringLiteral("true"))},
      {"TrackCount not whole", with("TrackCount", 2.5)},
      {"TrackCount not the number of classes", with("TrackCount", 5)},
      {"bad predefined definitions", with("MexpPreDefinedInfos", QStringLiteral("优秀,,90"))},
      {"negative weight",
       with("PC0EBook", QJsonObject{{QStringLiteral("MexpPreDefined"), QJsonArray()},
                                    {QStringLiteral("San"), -1}})},
      {"no classes", with("Bans", QJsonArray())},
      {"128 classes", with("Bans", manyBans)},
      {"class size not a number", with("Bans", QJsonArray{QStringLiteral("1班:x")})},
      {"class size 0", with("Bans", QJsonArray{QStringLiteral("1班:0"), QStringLiteral("2班")})},
      {"classes equal once case folded",
       with("Bans",
            QJsonArray{QStringLiteral("A班"), QStringLiteral("a班"), QStringLiteral("3班")})},
      {"head teacher in no class",
       with("Bzrs",
            QJsonArray{QJsonObject{{QStringLiteral("Name"), QStringLiteral("王老师")},
                                   {QStringLiteral("SettledBan"), QStringLiteral("9班")}}})},
      {"two head teachers for three classes",
       with("Bzrs", QJsonArray{QJsonObject{{QStringLiteral("Name"), QStringLiteral("甲")}},
                               QJsonObject{{QStringLiteral("Name"), QStringLiteral("乙")}}})},
      {"preset naming nothing", withStudent(0, "预涉", QStringLiteral("9班"))},
      {"preset of both signs", withStudent(0, "预涉", QStringLiteral("1班,-2班"))},
      {"Visible not 0 or 1", withStudent(0, "Visible", QStringLiteral("x"))},
      {"placed in no class", withStudent(2, "SettledBan", QStringLiteral("9班"))},
      {"placement missing", withStudent(2, "SettledBan", QJsonValue::Undefined)},
      {"Execinfo not an object", with("生Execinfo", 3)},
      {"trial mode out of range", with("生Execinfo", QJsonObject{{QStringLiteral("llTimes"), 3},
                                                                 {QStringLiteral("试抽真假"), 5}})},
      {"ordering subject naming nothing", with("OMubject", QStringLiteral("英语"))},
      {"mark not a number", withStudent(1, "数学", QStringLiteral("八十"))},
      {"mark out of range", withStudent(1, "数学", QStringLiteral("1e999"))},
      {"segment list not an array", with("数学_Mexparas", QStringLiteral("▪~|分[-|计数"))},
      {"segment item naming no definition",
       with("数学_Mexparas", QJsonArray{QStringLiteral("▪.优秀|分[90-|计数")})},
      {"column of no kind", with("Stvields", QJsonArray{QStringLiteral("成绩:数学")})},
      {"column text not a text", with("Stvields", QJsonArray{1})},
      {"composite of an unknown subject",
       with("Stvields", QJsonArray{QStringLiteral("分值:数学"),
                                   QStringLiteral("自动分值:总分=1*数学+1*英语")})},
      {"bundle of an unknown student", with("Kuns", QJsonArray{QStringLiteral("甲(1,9)")})},
      {"student in two bundles",
       with("Kuns", QJsonArray{QStringLiteral("甲(1,5)"), QStringLiteral("乙(5,2)")})},
      {"scatter group text malformed", with("Sans", QJsonArray{QStringLiteral("甲(1,")})},
      {"student not an object",
       with("Students", QJsonArray{QJsonObject{{QStringLiteral("姓名"), QStringLiteral("甲")}},
                                   QStringLiteral("乙")})},
  };
  // The state is checked after each case and not once at the end: the half-built task must be gone
  // from the manager and the earlier one current again before the next document is tried.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_THROW(load(c.jo), KwError);
    EXPECT_EQ(manager.Count(), 1);
    EXPECT_EQ(CurrentInst(), before);
  }
  // The previous task is unharmed and a good document still reads.
  EXPECT_EQ(before->Bans(), nullptr);
  // The same document the cases were made from still reads, so the refusals came from the changes,
  // and no leftover blocks a later reading.
  EXPECT_NE(load(good), nullptr);
}

TEST_F(InstDocumentTest, AbsentOptionalMembersGiveTheirDefaults) {
  // Roughly the smallest document used here: two styles, the weights with an empty list, two
  // classes, no columns and one student with just a name.
  QJsonObject jo{
      {QStringLiteral("PBStyle"), QStringLiteral("分值")},
      {QStringLiteral("PVStyleOM"), QStringLiteral("计数")},
      {QStringLiteral("PC0EBook"), QJsonObject{{QStringLiteral("MexpPreDefined"), QJsonArray()}}},
      {QStringLiteral("Bans"), QJsonArray{QStringLiteral("1班"), QStringLiteral("2班")}},
      {QStringLiteral("Stvields"), QJsonArray()},
      {QStringLiteral("Students"),
       QJsonArray{QJsonObject{{QStringLiteral("姓名"), QStringLiteral("甲")}}}}};
  TInst *inst = load(jo);
  EXPECT_EQ(inst->TrackCount, 2) << "replaced by the number of classes";
  EXPECT_FALSE(inst->ZeroNeglect);
  EXPECT_TRUE(inst->MexpPreDefinedInfos.isEmpty());
  EXPECT_EQ(inst->Bzrs().Count(), 0);
  EXPECT_EQ(inst->OMubject, nullptr);
  // Without stored run settings llTimes is -1, which stands beside Executed false here; the older
  // documents below end up with the same value when the profile gives 0 or 1.
  EXPECT_EQ(inst->生Execinfo.llTimes, -1);
  EXPECT_FALSE(inst->生Execinfo.Executed);
  EXPECT_EQ(inst->师Execinfo.llTimes, -1);
  EXPECT_FALSE(inst->生师ExecTogether);
  // A weight that is not stored counts as 1 and not as 0, so the part it belongs to is not
  // switched off by being absent.
  EXPECT_EQ(inst->PC0EBook.Maverage, 1.0);
  EXPECT_TRUE(inst->Students().at(0)->Visible);
  // Without a result a missing placement is no error, whereas in a divided task it is one.
  EXPECT_EQ(inst->Students().at(0)->SettledBan, nullptr);

  // An undivided task writes no placements and an empty head-teacher list.
  const QJsonObject saved = TInstDocument::SaveToJosn(*inst);
  EXPECT_EQ(saved.value(QStringLiteral("Bzrs")), QJsonValue(QJsonArray()));
  EXPECT_FALSE(saved.value(QStringLiteral("Students"))
                   .toArray()
                   .at(0)
                   .toObject()
                   .contains(QStringLiteral("SettledBan")));
}

TEST_F(InstDocumentTest, OlderDocumentsTakeTheProfileAndTheirOwnForms) {
  // Rebuilds the older form from the current fixture: no run settings, and the result flag at the
  // top level.
  QJsonObject old = fixtureDocument();
  old.remove(QStringLiteral("生Execinfo"));
  old.remove(QStringLiteral("师Execinfo"));
  old.remove(QStringLiteral("生师ExecTogether"));
  old.insert(QStringLiteral("Executed"), true);
  QJsonArray students = old.value(QStringLiteral("Students")).toArray();
  QJsonObject first = students.at(0).toObject();
  first.remove(QStringLiteral("预涉"));
  // The first student has the older key alone, so 2班 is taken from it.
  first.insert(QStringLiteral("预设班级"), QStringLiteral("2班"));
  students[0] = first;
  first = students.at(4).toObject();
  first.insert(QStringLiteral("预设班级"), QStringLiteral("3班"));
  // This student has both keys. The newer one is present but empty, and it must win, so 3班 is
  // ignored.
  first.insert(QStringLiteral("预涉"), QString());
  students[4] = first;
  old.insert(QStringLiteral("Students"), students);

  // The limits are taken from the profile, but 0 and 1 both come out as -1, for students and head
  // teachers separately: {0, 5} gives -1 and 5. A value of 2 or more is kept.
  const struct {
    int 生llTimes, 师llTimes;
    int expected生, expected师;
  } cases[] = {{3, 2, 3, 2}, {1, 1, -1, -1}, {0, 5, -1, 5}, {-1, -1, -1, -1}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.生llTimes);
    TClientUser profile;
    profile.生llTimes = c.生llTimes;
    profile.生试抽真假 = 1;
    profile.师llTimes = c.师llTimes;
    profile.师试抽真假 = -1;
    profile.生师ExecTogether = true;
    // The profile has to be in place before the loading, because the missing settings are filled
    // in from it while the document is read.
    SetClientUser(profile);
    TInst *inst = load(old);
    EXPECT_EQ(inst->生Execinfo.llTimes, c.expected生);
    EXPECT_TRUE(inst->生Execinfo.Executed) << "the top-level result flag";
    EXPECT_EQ(inst->师Execinfo.llTimes, c.expected师);
    // The older flag speaks for the students' division; the head teachers' result stays false.
    EXPECT_FALSE(inst->师Execinfo.Executed);
    EXPECT_TRUE(inst->生师ExecTogether);
    // With a limit of 3 the trial mode 1 of the profile is kept, and the stored result counts as
    // all three runs. Without a limit the mode falls back to 0, although the profile says 1.
    if (c.expected生 == 3) {
      EXPECT_EQ(inst->生Execinfo.试抽真假, 1);
      EXPECT_TRUE(inst->生Execinfo.Check全程执行完毕()) << "every run done: locked";
    } else {
      EXPECT_EQ(inst->生Execinfo.试抽真假, 0);
    }
    // Presets of older student objects; a present "预涉" wins even when empty.
    EXPECT_EQ(inst->Students().at(0)->GetTextOf预涉(), QStringLiteral("2班"));
    EXPECT_FALSE(inst->Students().at(4)->预涉Haved());
    EXPECT_EQ(inst->Students().at(2)->SettledBan->Name(), QStringLiteral("3班"));
  }

  // An older column list with the preset marker: read as a note, its column dropped.
  QJsonArray columns = old.value(QStringLiteral("Stvields")).toArray();
  // The marker column is put between 姓名 and 读音. The saved columns must equal the fixture's again,
  // so dropping it may not shift or lose a neighbour.
  columns.insert(2, QStringLiteral("预设标识"));
  old.insert(QStringLiteral("Stvields"), columns);
  TInst *marked = load(old);
  const QJsonArray savedColumns =
      TInstDocument::SaveToJosn(*marked).value(QStringLiteral("Stvields")).toArray();
  EXPECT_EQ(savedColumns, fixtureDocument().value(QStringLiteral("Stvields")).toArray());
  EXPECT_EQ(marked->Students().size(), 5);

  // Without the top-level flag an older document has no result.
  old.remove(QStringLiteral("Executed"));
  TInst *inst = load(old);
  // The students still carry a SettledBan text, but without the flag it is not applied: the
  // placement is null and the task counts as undivided.
  EXPECT_FALSE(inst->生Execinfo.Executed);
  EXPECT_EQ(inst->Students().at(0)->SettledBan, nullptr);
}

// A divided task with an unplaced student would be written as a document that no reading accepts,
// so saving has to fail first.
TEST_F(InstDocumentTest, SavingAnIncompleteDivisionIsRefused) {
  TInst *inst = load(fixtureDocument());
  TStudent *s = inst->Students().at(2);
  // The class is reached through s->SettledBan, so the student has to leave its list before
  // SetBan(nullptr) clears that pointer.
  s->SettledBan->SettledStudents.removeAll(s);
  s->SetBan(nullptr);
  EXPECT_THROW(TInstDocument::SaveToJosn(*inst), KwError);
  TempProgramFolder folder;
  const QString path = folder.path() + QStringLiteral("t.jsz");
  EXPECT_THROW(TInstDocument::SaveJSZFileToDisk(*inst, path), KwError);
  // The check comes before the file is opened for writing; a refused save leaves no empty or
  // partial file behind.
  EXPECT_FALSE(QFile::exists(path));
  // Without a result the same task saves, with no placements at all.
  inst->生Execinfo.Executed = false;
  const QJsonObject saved = TInstDocument::SaveToJosn(*inst);
  for (const QJsonValue &v : saved.value(QStringLiteral("Students")).toArray())
    EXPECT_FALSE(v.toObject().contains(QStringLiteral("SettledBan")));
}

TEST_F(InstDocumentTest, SavingWorksOnANonCurrentTaskAndRestoresTheCurrentOne) {
  TInst *a = load(fixtureDocument());
  // The new task takes over as the current one. Saving a must read its own classes all the same,
  // and leave b selected afterwards.
  TInst *b = manager.NewTask();
  ASSERT_EQ(CurrentInst(), b);
  const QJsonObject saved = TInstDocument::SaveToJosn(*a);
  EXPECT_EQ(CurrentInst(), b);
  EXPECT_EQ(saved.value(QStringLiteral("Bans")).toArray().size(), 3);
}

} // namespace

namespace {

TEST_F(InstDocumentTest, DivisionRunSavesAndReadsBackWithTheSameEvaluation) {
  QJsonArray students;
  // The data is made by formulas, so each run sees the same task. Since 37 and 61 share no factor,
  // the 30 marks in 数学 all differ and lie between 40 and 100. 语文 is blank for i = 0, 7, 14, 21 and
  // 28, which brings missing marks into the evaluation, and every third student is 男.
  for (int i = 0; i < 30; ++i)
    students.append(QJsonObject{
        {QStringLiteral("姓名"), QStringLiteral("生%1").arg(i + 1)},
        {QStringLiteral("数学"), QString::number(40 + (i * 37) % 61)},
        {QStringLiteral("语文"), i % 7 == 0 ? QString() : QString::number(50 + (i * 13) % 47)},
        {QStringLiteral("性别"), i % 3 == 0 ? QStringLiteral("男") : QStringLiteral("女")},
        {QStringLiteral("特长"), QString()}});
  // The students have no placements and there is no result flag, so the task is read as undivided.
  // With 12 places fixed for 2班, the other two classes share the remaining 18 students.
  const QJsonObject doc{
      {QStringLiteral("PBStyle"), QStringLiteral("分值")},
      {QStringLiteral("PVStyleOM"), QStringLiteral("计数")},
      {QStringLiteral("PC0EBook"),
       QJsonObject{{QStringLiteral("MexpPreDefined"), QJsonArray()}, {QStringLiteral("San"), 2}}},
      {QStringLiteral("Bans"),
       QJsonArray{QStringLiteral("1班"), QStringLiteral("2班:12"), QStringLiteral("3班")}},
      {QStringLiteral("Stvields"),
       QJsonArray{QStringLiteral("分值:数学"), QStringLiteral("分值:语文"),
                  QStringLiteral("自动分值:总分=1*数学+1*语文"), QStringLiteral("分类:性别"),
                  QStringLiteral("备注:特长")}},
      {QStringLiteral("Students"), students},
      {QStringLiteral("Kuns"), QJsonArray{QStringLiteral("兄弟(3,4)")}},
      {QStringLiteral("Sans"), QJsonArray{QStringLiteral("分开(1,2,5)")}},
      {QStringLiteral("总分_Mexparas"), QJsonArray{QStringLiteral("▪~前|分[150-|计数")}},
      {QStringLiteral("OMubject"), QStringLiteral("总分")}};
  TInst *inst = load(doc);
  // The call names no task: it works on the current one, which is the task just loaded.
  ExecuteStudentDivision(false);
  ASSERT_TRUE(inst->生Execinfo.Executed);
  ASSERT_NE(inst->ObjEV(), nullptr);
  // The figure is kept as a number before the second task is loaded and becomes current.
  const double evaluation = inst->ObjEV()->Evaluation();

  TempProgramFolder folder;
  const QString path = folder.path() + QStringLiteral("datas/分班.jsz");
  TInstDocument::SaveJSZFileToDisk(*inst, path);
  TInst *back = load(LoadCompressedJsonFile(path).object());
  EXPECT_EQ(describe(*back), describe(*inst));
  ASSERT_NE(back->ObjEV(), nullptr);
  // The reloaded task evaluates the stored placements afresh, so sums may be formed in another
  // order; a small relative tolerance allows for rounding.
  EXPECT_NEAR(back->ObjEV()->Evaluation(), evaluation, 1e-9 * std::max(1.0, std::abs(evaluation)));
  // The size given in 2班:12 must have been met by the division and kept through the file.
  EXPECT_EQ(back->Bans()->Item(1)->SettledStudents.size(), 12);
  // Indexes 2 and 3 are students 3 and 4 of the bundle 兄弟(3,4), who have to share a class.
  EXPECT_EQ(back->Students().at(2)->SettledBan, back->Students().at(3)->SettledBan) << "bundle";
}

} // namespace
