#pragma once
// The program-wide state of a logged-in operator, for the main-window tests and pictures:
// the brand record of the local service's brand, the fixture profile with every display
// switch on, and the account's codes and contact. Header only: it reads the desktop
// program's state (kwui), which only window programs link.

#include "app/programstate.h"
#include "service/brandinfo.h"
#include "service/clientuser.h"
#include "service/currentaccount.h"
#include "support/fixturetask.h"

struct LoggedInOptions {
  QString userCode = QStringLiteral("demo");
  QString contact = QStringLiteral("12345");
  bool embedWeb = false;
  bool luna = true;
};

inline TBrandInfo LoggedInBrand() {
  TBrandInfo b;
  b.NameCH = QStringLiteral("Pelsa");
  b.PageHome = QStringLiteral("http://127.0.0.1:8717/");
  b.PageWelcome = QStringLiteral("http://127.0.0.1:8717/welcome.mht");
  b.PageHelp = QStringLiteral("http://127.0.0.1:8717/help");
  b.PagePaike = QStringLiteral("http://127.0.0.1:8717/paike");
  b.Producer = QStringLiteral("Pelsa 分班开发组");
  b.ServiceCall = QStringLiteral("400-000-0000");
  b.MFM_Caption = QStringLiteral("Pelsa 均衡分班 - usercode");
  b.MFM_leftLower1 = QStringLiteral("本地开发服务");
  b.MFM_leftLower2 = QStringLiteral("仅供开发与测试");
  b.MFM_RightLower = QStringLiteral("Pelsa");
  return b;
}

inline TClientUser LoggedInProfile() {
  TClientUser cu = FixtureProfile();
  cu.MenuedTracks = {4, 6, 8, 10};
  cu.MaxTrackCount = -1;
  cu.生llTimes = 0;
  cu.师llTimes = 0;
  cu.自动分班时机 = 2;
  TCUV &v = cu.cuv;
  v.TitleM = QStringLiteral("Pelsa均衡分班");
  v.TitleS1 = QStringLiteral("学生分班 · 抽班主任 · 分段均衡");
  v.TitleS2 = QStringLiteral("Excel名单一键导入，结果一键导出");
  v.TitleH = QStringLiteral("分班，从此简单");
  v.iv_MFM_Caption = v.iv_MFM_leftLower1 = v.iv_MFM_leftLower2 = v.iv_MFM_RightLower = true;
  v.iv_About = v.iv_ServiceCall = v.iv_ServiceQQ = v.iv_Open = v.iv_Save = v.iv_Paike = true;
  v.iv_LeaveWord = v.iv_PageHome = v.iv_PageHelp = true;
  return cu;
}

// Installs the brand record, the profile and the logged-in codes.
inline void InstallLoggedInState(const LoggedInOptions &o = {}) {
  BrandInfo() = LoggedInBrand();
  TClientUser cu = LoggedInProfile();
  cu.UserCode = o.userCode;
  cu.EmbedWeb = o.embedWeb;
  SetClientUser(cu);
  SetCurrentAccount(o.userCode, QStringLiteral("session-token"));
  TProgramState &s = ProgramState();
  s.LunaStyleActive = o.luna;
  s.AccountServiceContact = o.contact;
}
