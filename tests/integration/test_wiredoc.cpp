// docs/isr-wire.md shows one request and one reply per operation. This test runs every
// operation against the local service, writes the messages as the document shows them
// (dynamic values replaced by fixed ones) and compares them with the document, so the
// document stays the dialect's true description. KW_UPDATE_WIRE_DOC=1 rewrites it.

#include "foundation/aestextcodec.h"
#include "localservice/localservice.h"
#include "service/attachmentcodec.h"
#include "service/soapisr.h"
#include "service/soapmime.h"
#include "support/servicelog.h"
#include "support/testenv.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <atomic>
#include <gtest/gtest.h>
#include <mutex>

using namespace Qt::Literals::StringLiterals;

namespace {

// The order of this list is the order of the sections in the document, not the order of the calls.
// A name here that the test never calls fails the check at the end, while an operation that is
// called but not listed is left out of the text without a failure.
const QStringList kOperations = {u"TrySendDuanxin_VerificationCode"_s,
                                 u"RetrieveUCPW"_s,
                                 u"SubmitMP"_s,
                                 u"TryQueryFirst"_s,
                                 u"Login"_s,
                                 u"Login2023手机"_s,
                                 u"Logout"_s,
                                 u"ChangePassword"_s,
                                 u"WriteUserLog"_s,
                                 u"LeaveWord"_s,
                                 u"ReportExecSuccess"_s,
                                 u"ReportExecFailure"_s,
                                 u"QueryInstInfos"_s,
                                 u"QueryInstNamesLike"_s,
                                 u"NewInstSvr"_s,
                                 u"NewInstLocal"_s,
                                 u"NewInstNoStock"_s,
                                 u"LoadInstSvr"_s,
                                 u"LoadInstLocalTry"_s,
                                 u"SaveInstSvr"_s,
                                 u"SaveInstLocal"_s,
                                 u"UpdateXingmingMarkWarning"_s,
                                 u"UpdateMenuedTracks"_s,
                                 u"UpdatePresetVisible"_s,
                                 u"UpdateIV_M"_s,
                                 u"UpdateIV_RetAllert"_s,
                                 u"UpdatePBStyleAndAutoMEX"_s,
                                 u"UpdateBtnBarHV"_s,
                                 u"UpdateVFXOption"_s};

// The envelope one element a line, nested elements indented; an element holding text (or
// nothing) stays on one line.
QString indentXml(const QString &xml) {
  // A token is either one tag or a run of text up to the next "<".
  static const QRegularExpression token(u"<[^>]*>|[^<]+"_s);
  QString out;
  // Example: <a><b>x</b><c/></a> becomes <a>, then <b>x</b> and <c/> indented by two spaces, then
  // </a> back at the margin. depth rises after an opening tag is written and falls before its
  // closing tag is, so both get the same indent.
  int depth = 0;
  bool justOpened = false, hadText = false;
  auto it = token.globalMatch(xml);
  while (it.hasNext()) {
    const QString t = it.next().captured();
    if (t.startsWith(u"<?"_s)) {
      out += t;
    } else if (t.startsWith(u"</"_s)) {
      --depth;
      // A closing tag gets its own line when the token before it was a child's end or an empty
      // element. justOpened survives text, so <b>x</b> and <b></b> both stay on one line.
      if (!justOpened && !hadText)
        out += u'\n' + QString(2 * depth, u' ');
      out += t;
      justOpened = hadText = false;
    } else if (t.startsWith(u'<')) {
      out += u'\n' + QString(2 * depth, u' ') + t;
      justOpened = !t.endsWith(u"/>"_s);
      if (justOpened)
        ++depth;
      hadText = false;
    } else if (justOpened) {
      // Text counts when it follows an opening tag directly. Text after a closing or empty tag,
      // such as white space between siblings, is dropped and replaced by the new indentation.
      out += t;
      hadText = true;
    }
  }
  // Without an XML declaration the text starts with the line break written before the first tag,
  // which is cut here.
  return out.trimmed();
}

// The parameters of a and b agree (names, texts, references, nil), at every level.
void expectSameNodes(const QList<SoapNode> &a, const QList<SoapNode> &b, const QString &where) {
  // Must stop this function on a mismatch, because the loop indexes b with the size of a. The
  // caller still goes on to its next node.
  ASSERT_EQ(a.size(), b.size()) << where.toStdString();
  for (qsizetype i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].name, b[i].name) << where.toStdString();
    EXPECT_EQ(a[i].nil, b[i].nil) << where.toStdString();
    EXPECT_EQ(a[i].href, b[i].href) << where.toStdString();
    // Text is compared for leaves alone: in the indented form a parent has line breaks and spaces
    // around its children, and these are no difference in the message.
    if (a[i].children.isEmpty()) {
      EXPECT_EQ(a[i].text, b[i].text) << where.toStdString() << " " << a[i].name.toStdString();
    }
    // The path grows with each level, so a failure names the message element and the parents of
    // the node that differs.
    expectSameNodes(a[i].children, b[i].children, where + u'/' + a[i].name);
  }
}

// Gives a message as its Content-Type, an empty line and the indented envelope. With attachments,
// a multipart frame is written around it: the content type and boundary come from encodeSoapBody,
// while the part headers are spelled out here and must be kept in step with the codec by hand.
QString describe(const SoapMessage &m) {
  const SoapHttpBody body = encodeSoapBody(m);
  const QString xml = indentXml(QString::fromUtf8(m.toXml()));
  if (m.attachments().isEmpty())
    return u"Content-Type: "_s + QString::fromUtf8(body.contentType) + u"\n\n"_s + xml;
  const QString boundary = QString::fromUtf8(mimeParameter(body.contentType, "boundary"));
  QString out = u"Content-Type: "_s + QString::fromUtf8(body.contentType) + u"\n\n"_s;
  out += u"--"_s + boundary +
         u"\nContent-Type: text/xml; charset=utf-8\nContent-Transfer-Encoding: binary\n"
         "Content-ID: <soap-envelope@kw>\n\n"_s +
         xml + u'\n';
  // The attachment's key goes out as its Content-ID, which ties the part to the reference in the
  // envelope. Its compressed bytes are not readable text, so a fixed description stands in for
  // them.
  for (auto a = m.attachments().cbegin(); a != m.attachments().cend(); ++a)
    out += u"--"_s + boundary +
           u"\nContent-Type: application/octet-stream\nContent-Transfer-Encoding: binary\n"
           "Content-ID: <"_s +
           a.key() + u">\n\n[the attachment: one zlib stream of FF FE + UTF-16LE JSON]\n"_s;
  out += u"--"_s + boundary + u"--"_s;
  // Done last, over the whole text, so that the boundary in the Content-Type line and in the
  // separators changes together.
  out.replace(boundary, u"=_kw_BOUNDARY"_s);
  return out;
}

// Sits between the operation methods and the transport: the test calls Login, NewInstSvr and so
// on, and their messages pass through call(), where they are checked and kept. Both maps use the
// request's element name as key, for the reply too, so a request and its answer are found under
// one operation name.
class RecordingIsr : public SoapIsr {
public:
  using SoapIsr::SoapIsr;
  SoapMessage call(const SoapMessage &request) override {
    // The base class does the real exchange. Recording comes after it, so an exchange that throws
    // leaves no entry in either map.
    const SoapMessage reply = SoapIsr::call(request);
    // The messages as the document shows them read back as the same messages.
    for (const SoapMessage *m : {&request, &reply})
      expectSameNodes(
          m->params(),
          SoapMessage::fromXml(indentXml(QString::fromUtf8(m->toXml())).toUtf8()).params(),
          m->element());
    // The first exchange of an operation is the one the document shows; later ones are checked but
    // not kept. So for Login it is the one with the forced verification, and for the text message
    // the one sent for the phone login.
    if (!requests.contains(request.element())) {
      requests.insert(request.element(), describe(request));
      replies.insert(request.element(), describe(reply));
    }
    return reply;
  }
  QMap<QString, QString> requests, replies;
};

// KW_FIXTURES_DIR must be a string literal from the build, since it is joined to the rest of the
// path at compile time.
QString docPath() {
  return QStringLiteral(KW_FIXTURES_DIR "/../../docs/isr-wire.md");
}

} // namespace

// Runs the operations as one story, because later steps need what earlier ones produced: a code
// before its login, a ticket before SubmitMP, a new task before it is loaded or saved. Reordering
// calls can also change which exchange gets recorded. Afterwards the recorded messages are put
// together, their changing values replaced, and the result compared with the part of the document
// between the two markers.
TEST(WireDocument, ShowsWhatClientAndServiceExchange) {
  CoreAppScope app;

  QTemporaryDir dir;
  LocalServiceOptions o;
  o.dataDir = dir.path();
  o.forcedVerificationKey = u"QwErTyUiOp"_s;
  // Lets the service log from another thread while the test searches the lines. The mutex, the log
  // and the clock are captured by reference, so they are declared before the service and outlive
  // it.
  std::mutex logMutex;
  QStringList log;
  o.log = [&](const QString &line) {
    std::lock_guard lock(logMutex);
    log.append(line);
  };
  // One clock serves as both wall and steady time. It stands still unless the test moves it, so
  // the 61 seconds added further down pass without waiting.
  std::atomic<qint64> clockMs{QDateTime::currentMSecsSinceEpoch()};
  o.clockMs = [&clockMs] { return clockMs.load(); };
  o.steadyMs = [&clockMs] { return clockMs.load(); };
  LocalService service(o);
  service.start();
  RecordingIsr isr{QUrl(service.endpoint())};
  QMap<QString, QString> fixed; // dynamic value -> the value the document shows

  const QString mp = u"13800138000"_s, u = u"demo"_s, pw = u"pelsa-demo"_s;
  QByteArray a;
  ASSERT_TRUE(isr.TryQueryFirst(u"Pelsa"_s, a));
  ASSERT_TRUE(isr.TrySendDuanxin_VerificationCode(u"Pelsa"_s, mp, u"手机直登"_s, {}));
  // The code differs from run to run, so it is read back from the service and mapped to the number
  // the document prints.
  fixed.insert(service.isr().lastSmsCode(mp), u"246810"_s);
  qint32 kind = 0, band = 0;
  ASSERT_TRUE(
      isr.Login2023手机(u"Pelsa"_s, {}, mp, service.isr().lastSmsCode(mp), {}, {}, kind, band, a));

  // An account login that asks for the forced verification.
  service.isr().setProfileValue(u, u"ForceSubmitMP"_s, true);
  QString notice;
  // This reply supplies both the session token and the SubmitMPTicket that the payload for
  // SubmitMP must carry.
  const QByteArray firstReply = isr.Login(u"Pelsa"_s, u, pw, {}, {}, notice);
  ASSERT_FALSE(firstReply.isEmpty());
  const QJsonObject firstUser =
      AttachmentToJson(firstReply).object().value(u"ClientUser"_s).toObject();
  // PW in the reply's ClientUser is handled as the session token; it is not the password the login
  // sent.
  const QString token = firstUser.value(u"PW"_s).toString();
  const QString mp2 = u"13912345678"_s;
  ASSERT_TRUE(isr.TrySendDuanxin_VerificationCode(u"Pelsa"_s, mp2, u"SubmitMP"_s, {}));
  const QString code2 = service.isr().lastSmsCode(mp2);
  fixed.insert(code2, u"135790"_s);
  // The payload is compact JSON encrypted with the same key the service was given in its options.
  const QString enct = EncryptTextHex(
      QString::fromUtf8(
          QJsonDocument(QJsonObject{{u"BrandRestricted"_s, u"Pelsa"_s},
                                    {u"UserCode"_s, u},
                                    {u"MP"_s, mp2},
                                    {u"vcUserInputed"_s, code2},
                                    {u"Ticket"_s, firstUser.value(u"SubmitMPTicket"_s)}})
              .toJson(QJsonDocument::Compact)),
      o.forcedVerificationKey);
  fixed.insert(enct, u"{the payload under EncryptTextHex and the forced-verification key}"_s);
  ASSERT_TRUE(isr.SubmitMP(enct));
  clockMs += 61 * 1000; // the number may have its next code
  ASSERT_TRUE(isr.TrySendDuanxin_VerificationCode(u"Pelsa"_s, mp2, u"账密找回"_s, {}));
  fixed.insert(service.isr().lastSmsCode(mp2), u"975310"_s);
  QString found;
  ASSERT_TRUE(isr.RetrieveUCPW(u"Pelsa"_s, mp2, service.isr().lastSmsCode(mp2), found, kind));
  QString recovered;
  {
    std::lock_guard lock(logMutex);
    // The test takes the recovered password from the service's log, where the line for mp2 holds
    // it.
    recovered = recoveredPasswordIn(log, mp2);
  }
  fixed.insert(recovered, u"k3m9x2p7qa"_s);
  // Sets the password back to pw, which the later calls send. The login that follows would come
  // back empty if this had failed.
  isr.ChangePassword(u, recovered, pw);
  const QByteArray reply = isr.Login(u"Pelsa"_s, u, pw, {}, {}, notice);
  ASSERT_FALSE(reply.isEmpty());
  // The recovery ended the first session; the document shows one token for both.
  const QString lastToken =
      AttachmentToJson(reply).object().value(u"ClientUser"_s).toObject().value(u"PW"_s).toString();
  isr.WriteUserLog(u, pw, u"导出结果@网络"_s, u"一年级"_s);
  isr.LeaveWord(u, pw, u"谢谢！\r\n第二行"_s);

  const QByteArray task = JsonToAttachment(QJsonObject{{u"Name"_s, u"一年级"_s}});
  // Has to run before the task is created: the empty result shows that the name is still free.
  EXPECT_TRUE(isr.QueryInstNamesLike(u, pw, QChar(u'网'), u"一年级"_s).isEmpty());
  ASSERT_TRUE(isr.NewInstSvr(u, pw, u"一年级"_s, 12, 600, task));
  QString time;
  // time is filled in here and passed on to LoadInstLocalTry and SaveInstLocal, which refer to
  // this same local task. The load repeats the 32 letters A given here, and the save brings a new
  // value of 32 letters B.
  ASSERT_TRUE(isr.NewInstLocal(u, pw, u"二年级"_s, QString(32, u'A'), 10, 500, time));
  ASSERT_TRUE(isr.NewInstNoStock(u, pw, u"三年级"_s, 8, 400));
  ASSERT_TRUE(isr.LoadInstSvr(u, pw, u"一年级"_s, a));
  QString ret;
  ASSERT_TRUE(isr.SaveInstSvr(u, pw, u"一年级"_s, task, ret));
  ASSERT_TRUE(isr.LoadInstLocalTry(u, pw, u"二年级"_s, QString(32, u'A'), time + u".000"_s));
  ASSERT_TRUE(isr.SaveInstLocal(u, pw, u"二年级"_s, QString(32, u'B'), time));
  isr.ReportExecSuccess(u, pw, u"一年级"_s, QChar(u'网'), 12, 600, 0.125, 1.75, 3, 2, 5, 0, 1, 0);
  isr.ReportExecFailure(u, pw, u"一年级"_s, QChar(u'网'));
  // Three tasks exist by now, but just the one made by NewInstSvr is expected under 网.
  EXPECT_EQ(isr.QueryInstInfos(u, pw, QChar(u'网'), 6000).size(), 1);
  ASSERT_TRUE(isr.UpdateXingmingMarkWarning(u, pw, true, true, 0.3, true, 1.8));
  ASSERT_TRUE(isr.UpdateMenuedTracks(u, pw, u"4,6,8"_s));
  ASSERT_TRUE(isr.UpdatePresetVisible(u, pw, true));
  ASSERT_TRUE(isr.UpdateIV_M(u, pw, true));
  ASSERT_TRUE(isr.UpdateIV_RetAllert(u, pw, false));
  ASSERT_TRUE(isr.UpdatePBStyleAndAutoMEX(u, pw, u"名次"_s, true, false));
  ASSERT_TRUE(isr.UpdateBtnBarHV(u, pw, QChar(u'纵')));
  ASSERT_TRUE(isr.UpdateVFXOption(u, pw, false, true));
  isr.Logout(u, lastToken);

  QString text;
  for (const QString &op : kOperations) {
    ASSERT_TRUE(isr.requests.contains(op)) << op.toStdString();
    text += u"### "_s + op + u"\n\nRequest (SOAPAction: \"urn:srIntf-ISr#"_s + op +
            u"\"):\n\n```\n"_s + isr.requests.value(op) + u"\n```\n\nReply:\n\n```\n"_s +
            isr.replies.value(op) + u"\n```\n\n"_s;
  }
  // The long values first, so a short code never matches inside one of them.
  text.replace(token, u"0123456789abcdef0123456789abcdef"_s);
  text.replace(lastToken, u"0123456789abcdef0123456789abcdef"_s);
  // take() also removes the entry, so the loop below is left with the codes and the recovered
  // password. The long hex text has to go first, as its digits could contain a code.
  text.replace(enct, fixed.take(enct));
  for (auto f = fixed.cbegin(); f != fixed.cend(); ++f)
    text.replace(f.key(), f.value());
  // This pattern wants a T, milliseconds and a zone; the next one wants a space and stops at the
  // seconds. So 2031-05-06 07:08:09.000 becomes 2026-03-01 08:30:00.000, keeping the .000 that the
  // test added.
  text.replace(QRegularExpression(u"\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}"
                                  "(Z|[+-]\\d\\d:\\d\\d)"_s),
               u"2026-03-01T08:30:00.000+08:00"_s);
  text.replace(QRegularExpression(u"\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d"_s),
               u"2026-03-01 08:30:00"_s);
  text = text.trimmed() + u'\n';

  QFile file(docPath());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << docPath().toStdString();
  QString doc = QString::fromUtf8(file.readAll());
  file.close();
  // The begin marker includes its line break and the text ends with exactly one, so the end marker
  // stays at the start of its own line after a rewrite.
  const QString begin = u"<!-- messages:begin -->\n"_s, end = u"<!-- messages:end -->"_s;
  const qsizetype from = doc.indexOf(begin), to = doc.indexOf(end);
  ASSERT_TRUE(from >= 0 && to > from) << "markers missing";
  const QString current = doc.mid(from + begin.size(), to - from - begin.size());
  if (qEnvironmentVariableIntValue("KW_UPDATE_WIRE_DOC") == 1) {
    // Replaces the part between the markers and keeps the prose around it. In this mode nothing is
    // compared.
    doc.replace(from + begin.size(), current.size(), text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(doc.toUtf8());
  } else {
    EXPECT_EQ(current.toStdString(), text.toStdString())
        << "docs/isr-wire.md is out of date: run test_integration with KW_UPDATE_WIRE_DOC=1";
  }
  service.stop();
}
