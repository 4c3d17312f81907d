/*
 * Works out captions, class counts and a link test for the main window, in independent functions
 * that share no changing state.
 */
#include "ui/main/mainrules.h"

#include "foundation/kwcommon.h"
#include "foundation/kwerror.h"
#include "foundation/textrules.h"
#include "service/brandinfo.h"

QString MainFormCaption(bool ivCaption, const QString &brandCaption, const QString &userCode) {
  if (!ivCaption)
    return QString();
  static const QString token = QStringLiteral("usercode");
  const QString folded = foldAZ(brandCaption);
  if (!folded.contains(token))
    return brandCaption;
  // Fold A-Z only: the positions found in the folded text are those of the caption.
  QString out;
  qsizetype from = 0;
  // Searching the folded original, not out, keeps an inserted user code from being replaced in
  // turn. For "AB UserCode!" the token is at 3: "AB " is copied, the replacement added, from
  // becomes 3 + 8 = 11, and the return adds "!".
  for (qsizetype at = folded.indexOf(token); at >= 0; at = folded.indexOf(token, from)) {
    out += brandCaption.mid(from, at - from) + QStringLiteral("用户帐号:") + userCode;
    from = at + token.size();
  }
  return out + brandCaption.mid(from);
}

QString ServiceContactCaption(const QString &contact) {
  if (contact.isEmpty())
    return QString();
  return TBrandInfo::IsWebContact(contact) ? QStringLiteral("在线客服咨询")
                                           : QStringLiteral("客服:") + contact;
}

QList<int> OfferedClassCounts(const QList<int> &menuedTracks, int maxTrackCount) {
  QList<int> counts;
  for (int n : menuedTracks)
    if (maxTrackCount == -1 || n <= maxTrackCount)
      counts.append(n);
  return counts;
}

QString ClassCountCaption(int n) {
  return QStringLiteral("分%1个班").arg(n);
}

bool ParsePreferredClassCounts(const QString &text, int maxTrackCount, QList<int> &counts) {
  // Parsed in full before counts is touched, so a bad piece leaves the caller's list as it was.
  QList<int> read;
  for (const QString &piece : SplitByChar(text, u',')) {
    try {
      read.append(parseInteger(trimBlanks(piece)));
    } catch (const KwError &) {
      return false;
    }
  }
  counts.clear();
  // Numbers out of range are dropped, not refused: with a maximum of 5, "1,3,6" gives 3 alone.
  for (int n : read)
    if (n >= 2 && (maxTrackCount == -1 || n <= maxTrackCount))
      counts.append(n);
  return true;
}

bool IsNewTaskLink(const QUrl &url) {
  // QUrl lower-cases the host, so the comparison has to ignore case.
  return sameText(url.toString(), QStringLiteral("http://NewTask/"));
}
