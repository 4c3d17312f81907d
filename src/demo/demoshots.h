#pragma once
// Pictures of every window of the demonstration program in each of its steps, for looking
// at them without a display: `ZelkorKWDemo --shots DIR` writes DIR/NAME.png.

#include <QString>
#include <QStringList>

// Writes one picture per window and step into dir; the names written, or an empty list
// when a picture could not be written.
QStringList writeDemoShots(const QString &dir);
