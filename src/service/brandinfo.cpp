/*
 * Decodes the brand object of the start-up configuration and sorts its service contacts. A contact
 * is first drawn from one of the two comma lists; the static tests then tell a web address from a
 * messenger number and look at nothing but their argument. The program shares one record, which
 * BrandInfo() hands out by reference, so an assignment through it is seen by later callers.
 */
#include "service/brandinfo.h"

#include "foundation/basics.h"
#include "foundation/textrules.h"
#include "service/scunit.h"

#include <QUrl>

namespace {

QString drawContact(const QString &list) {
  if (list.isEmpty())
    return {};
  const QStringList items = SplitDelimitedText(list, QLatin1Char(','));
  // Keeps RandomBelow from being asked for an index into no items. With "a,b" it gets 2.
  if (items.isEmpty())
    return list;
  return items[RandomBelow(int(items.size()))];
}

} // namespace

TBrandInfo TBrandInfo::CreateFromJosn(const QJsonObject &obj) {
  auto text = [&](const char *key) { return obj.value(QLatin1String(key)).toString(); };
  TBrandInfo b;
  b.NameCH = text("NameCH");
  b.PageHome = text("PageHome");
  b.PageWelcome = text("PageWelcome");
  b.PageHelp = text("PageHelp");
  b.PagePaike = text("PagePaike");
  b.Producer = text("Producer");
  b.ServiceCall = text("ServiceCall");
  b.ServiceQQ1 = text("ServiceQQ1");
  b.ServiceQQ2 = text("ServiceQQ2");
  b.YunpianEnabled = obj.value(QLatin1String("YunpianEnabled")).toBool(false);
  b.MFM_Caption = text("MFM_Caption");
  b.MFM_leftLower1 = text("MFM_leftLower1");
  b.MFM_leftLower2 = text("MFM_leftLower2");
  b.MFM_RightLower = text("MFM_RightLower");
  return b;
}

QString TBrandInfo::GetServiceQQ1_random() const {
  return drawContact(ServiceQQ1);
}

QString TBrandInfo::GetServiceQQ2_random() const {
  return drawContact(ServiceQQ2);
}

bool TBrandInfo::IsPelsa() const {
  return NameCH == QLatin1String("Pelsa");
}

bool TBrandInfo::IsWebContact(const QString &contact) {
  return foldAZ(contact.left(4)) == QLatin1String("http");
}

bool TBrandInfo::IsOpenableAddress(const QString &address) {
  // Strict mode rejects a malformed address instead of repairing it. "https:page" has the right
  // scheme but no host, so it fails the last test.
  const QUrl url(address, QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
         !url.host().isEmpty();
}

bool TBrandInfo::IsMessengerNumber(const QString &contact) {
  if (contact.isEmpty())
    return false;
  // Compares with '0' to '9' directly, so full-width and other Unicode digits are refused.
  for (QChar c : contact)
    if (c < QLatin1Char('0') || c > QLatin1Char('9'))
      return false;
  return true;
}

TBrandInfo &BrandInfo() {
  static TBrandInfo info;
  return info;
}
