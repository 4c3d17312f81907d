/*
 * Holds the single TProgramState, built at first use. ClearProgramState assigns a fresh value to
 * it, so references taken earlier stay valid and then show the empty state.
 */
#include "app/programstate.h"

#include "app/clientsettings.h"
#include "foundation/apppaths.h"
#include "service/brandinfo.h"

#include <QFileInfo>

TProgramState &ProgramState() {
  static TProgramState state;
  return state;
}

QString ProgramFileName() {
  return QFileInfo(ProgramState().ProgramFilePath).fileName();
}

QString ProgramBaseName() {
  return AppPaths::baseName();
}

QString ProgramFolder() {
  return AppPaths::programFolder();
}

void ClearProgramState() {
  ProgramState() = TProgramState{};
  BrandInfo() = TBrandInfo{};
  FreeClientSettings();
}
