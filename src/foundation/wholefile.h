#pragma once
// Every file the program writes is written whole or not at all: the bytes go to a temporary
// file beside the target, which is renamed over the old file only when complete.

#include <QByteArray>
#include <QString>

// Writes bytes to path (creating the folder first when it is missing and createFolder is
// set). False with a text for the operator in *error, naming the file and the system's
// reason, when it cannot; the old file then stays as it was.
bool WriteWholeFile(const QString &path, const QByteArray &bytes, QString *error = nullptr,
                    bool createFolder = false);
