#pragma once
// The account profile sent by the service at login ("ClientUser" of the login reply): the
// class counts offered for a new task, the defaults a new task starts with, display
// switches, warning thresholds, the normalising constants of the evaluation, the account's
// predefined segment definitions and the notices to show. One program-wide copy, replaced
// as a whole by every successful login.

#include "foundation/smallrecords.h"
#include "service/scunit.h"

#include <QChar>
#include <QJsonObject>
#include <QList>
#include <QString>

// Normalising constants of the evaluation (copied into TCKBook after a login).
struct TCKInfo {
  double Maverage_班均SD = 0;
  double HMexpara_班积SD增一基数 = 0;
  double LMexpara_班积SD增一基数 = 0;
  // Read from the key "DivisionItem_班积SD增一基数".
  double Divisitem_班积SD增一基数 = 0;
  double San_班积SD增一基数 = 0;

  static TCKInfo CreateFromJosn(const QJsonObject &jo);
};

struct TXingmingMarkWarningSetting {
  bool XingmingWarning = false;
  bool LowMarkWarning = false;
  // Ratio to the subject's average, above 0 and below 1.
  double LowMarkCordon = 0;
  bool HighMarkWarning = false;
  // Ratio to the subject's average, above 1.
  double HighMarkCordon = 0;

  static TXingmingMarkWarningSetting CreateFromJosn(const QJsonObject &jo);
};

// The service's notices and pages; an empty text means nothing to show.
struct TTipInfo {
  QString LoginAfterMessage;
  QString LoginAfterPage;
  QString ExecuteAfterMessage;
  QString ExecuteAfterPage;
  QString ExportAfterMessage;
  QString ExportAfterPage;
  QString LogoutBeforeMessage;
  QString LogoutBeforePage;

  static TTipInfo CreateFromJosn(const QJsonObject &jo);
};

// Main-window titles and display switches.
struct TCUV {
  QString TitleM;
  QString TitleS1;
  QString TitleS2;
  QString TitleH;
  // From the first character of "BtnBarHV": "横" or "纵" (an empty text reads as 横; any
  // other character raises "THVHelper.ChCharTo").
  THV BtnBarHV = THV::H;
  bool iv_MFM_Caption = false;
  bool iv_MFM_leftLower1 = false;
  bool iv_MFM_leftLower2 = false;
  bool iv_MFM_RightLower = false;
  bool iv_About = false;
  bool iv_ServiceCall = false;
  bool iv_ServiceQQ = false;
  bool iv_Open = false;
  bool iv_Save = false;
  bool iv_Paike = false;
  bool iv_LeaveWord = false;
  bool iv_PageHome = false;
  bool iv_PageHelp = false;
  bool iv_M = false;
  bool iv_RetAllert = false;

  static TCUV CreateFromJosn(const QJsonObject &jo);
};

struct TClientUser {
  QString UserCode;
  QString PW;
  QString Template;
  QList<int> MenuedTracks;
  TPBStyle PBStyle = TPBStyle::pbs分值;
  bool AutoGenHMexparas = false;
  bool AutoGenLMexparas = false;
  bool AutoZK = false;
  double DivisionThreshold = 0;
  bool ZeroNeglect = false;
  bool ExecuteBest = false;
  int 生llTimes = 0;
  TN0P 生试抽真假 = 0;
  bool 生VFX = false;
  int 师llTimes = 0;
  TN0P 师试抽真假 = 0;
  bool 师VFX = false;
  bool 生师ExecTogether = false;
  int 自动分班时机 = 0;
  // Read from the key "预设班级可见".
  bool 预涉可见 = false;
  bool ForceSubmitMP = false;
  // Given by a password login that asks for the forced verification: the one-time ticket
  // SubmitMP passes back, so that the verification binds a number for this login only.
  QString SubmitMPTicket;
  // A login with a recovered password: a new password must be set before anything else.
  bool MustChangePassword = false;
  bool EmbedWeb = false;
  // Read from the key "Mexpredinfos".
  QList<TMexpPreDefinedInfo> MexpPreDefinedInfos;
  TCKInfo CKInfo;
  TXingmingMarkWarningSetting XingmingMarkWarningSetting;
  TTipInfo TipInfo;
  TCUV cuv;
  // '地' local files, '网' the server, '■' both; none when the text is empty.
  QChar 存储位置;
  int 新建任务存储模式 = 0;
  // The largest class count the new-task menu offers; -1 (also when absent) no maximum.
  int MaxTrackCount = -1;

  // Reads a profile; a missing key reads as empty text, 0, false or 0.0 (MaxTrackCount: -1),
  // a missing nested object as a record of such values. "PBStyle" other than "分值" or
  // "名次" raises "TPBStyleHelper.StrTo"; a "MenuedTracks" item that is no integer raises.
  static TClientUser CreateFromJosn(const QJsonObject &jo);
  bool 网络存储Having() const;
  bool 本地存储Having() const;
  // The administrator account ("admin", ignoring case).
  bool 均衡模式Active() const;
};

// The program-wide profile (empty until the first login).
TClientUser &ClientUser();
// Replaces the program-wide profile (a successful login) or empties it (program end).
void SetClientUser(const TClientUser &profile);
void ClearClientUser();
