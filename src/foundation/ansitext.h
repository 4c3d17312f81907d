#pragma once
// "ANSI" texts: the byte form of a text in code page 936 (GBK), the code page of the
// simplified Chinese systems that the stored formats and the service were made for.
// Converted with iconv.

#include <QByteArray>
#include <QString>

// The GBK bytes of text. A character that GBK cannot hold becomes "?" (as the system
// conversion does); ok, when given, tells whether every character was held.
QByteArray ansiFromText(const QString &text, bool *ok = nullptr);
// The text of GBK bytes; a byte sequence that is not GBK becomes U+FFFD, one per byte.
QString textFromAnsi(const QByteArray &bytes);
