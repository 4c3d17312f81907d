#pragma once
// Where the program's files live. The program folder is the executable's folder; tests
// point it at a temporary folder with setProgramFolder().

#include <QString>

namespace AppPaths {
// The program folder, with a trailing "/".
QString programFolder();
// Overrides the program folder (tests, the local service's own tools). Empty restores it.
void setProgramFolder(const QString &folder);
// The program's base name (file name without extension), "PelsaClient" by default.
QString baseName();
void setBaseName(const QString &name);
// The task folder "datas" under the program folder, with a trailing "/".
QString datasFolder();
} // namespace AppPaths
