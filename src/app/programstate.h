#pragma once
// The program-wide state that the start-up sets and the rest of the program reads: the
// program file, its version record, the start-up configuration, the brand style, the
// two customer-service contacts and the account's contact that the login sets. The program folder
// and base name live in AppPaths; the brand record in BrandInfo(); the installation's brand in
// Culinfo().

#include "foundation/basics.h"

#include <QJsonObject>
#include <QString>

struct TProgramState {
  // The program file's full path (the running executable, not argv[0]).
  QString ProgramFilePath;
  // The program file's version record.
  TFileInfo FileInfo;
  // The start-up configuration document, kept until the program ends.
  QJsonObject StartupConfig;
  // The "Luna" style was chosen: the main window uses its light panel scheme.
  bool LunaStyleActive = false;
  // One contact drawn from each of the brand record's two pools.
  QString ServiceContact1;
  QString ServiceContact2;

  // The logged-in account's customer-service contact (a web address or a messenger number;
  // the login sets it). The account's codes are CurrentUserCode() / CurrentPassword()
  // (service/currentaccount.h), its profile ClientUser().
  QString AccountServiceContact;
};

TProgramState &ProgramState();
// The program file's name without folder.
QString ProgramFileName();
// That name without extension (AppPaths::baseName()).
QString ProgramBaseName();
// The program file's folder, with a trailing "/" (AppPaths::programFolder()).
QString ProgramFolder();
// Clears the state, the brand record and the settings (the program ends).
void ClearProgramState();
