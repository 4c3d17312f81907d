#pragma once
// The brand record sent by the service in the start-up configuration ("BrandInfo"): the
// brand's name, pages, producer, telephone, two pools of customer-service contacts and the
// main window's caption and footer texts. One program-wide instance (BrandInfo()).

#include <QJsonObject>
#include <QString>

struct TBrandInfo {
  QString NameCH;
  QString PageHome;
  QString PageWelcome;
  QString PageHelp;
  QString PagePaike;
  QString Producer;
  QString ServiceCall;
  QString ServiceQQ1; // comma list of contacts, first pool
  QString ServiceQQ2; // comma list of contacts, second pool
  bool YunpianEnabled = false;
  QString MFM_Caption;
  QString MFM_leftLower1;
  QString MFM_leftLower2;
  QString MFM_RightLower;

  // Fills the record from the "BrandInfo" object; a missing key reads as empty or false.
  static TBrandInfo CreateFromJosn(const QJsonObject &obj);
  // One entry of ServiceQQ1 (ServiceQQ2) drawn at random; empty for an empty list; the
  // whole text when the split gives no item.
  QString GetServiceQQ1_random() const;
  QString GetServiceQQ2_random() const;
  // NameCH is exactly "Pelsa".
  bool IsPelsa() const;

  // A contact is a web address when it begins with "http" (A-Z folded), else a messenger
  // number.
  static bool IsWebContact(const QString &contact);
  // Addresses from the service are opened only when they are http or https URLs with a
  // host; a messenger contact is used only when it is all digits.
  static bool IsOpenableAddress(const QString &address);
  static bool IsMessengerNumber(const QString &contact);
};

// The program-wide brand record: filled at start-up, cleared at exit.
TBrandInfo &BrandInfo();
