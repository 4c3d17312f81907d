#pragma once
// The program's text and number rules, in one place:
// - "ignoring case" folds the letters A-Z only (Chinese and other letters compare exactly);
// - trimming removes the characters up to U+0020;
// - numbers that are stored or exchanged are written and read in the C locale, with one
//   strict grammar: optional sign, digits, optional fraction, optional exponent; no hex,
//   no INF/NAN, no thousands separator, no surrounding blanks.

#include <QByteArrayView>
#include <QString>

// s with A-Z turned into a-z; every other character unchanged.
QString foldAZ(const QString &s);
// a and b are equal once A-Z is folded.
bool sameText(const QString &a, const QString &b);
// Orders a and b after folding A-Z (<0, 0, >0).
int compareText(const QString &a, const QString &b);
// Hash that agrees with sameText, for dictionaries keyed by names.
size_t hashText(const QString &s);

// s without its leading and trailing characters <= U+0020.
QString trimBlanks(const QString &s);

// s follows the strict number grammar (sign, digits, fraction, exponent; "1.", ".5" allowed).
bool isStrictNumber(const QString &s);
// Reads s by the strict grammar in the C locale; false for anything else or a value that
// is not finite. out is untouched on false.
bool tryParseNumber(const QString &s, double &out);
// The same for ASCII bytes (the digits of a workbook's XML, for instance).
bool tryParseNumber(QByteArrayView s, double &out);
// Appends the UTF-8 bytes of the code point code (below 0x110000) to out.
void appendUtf8(QByteArray &out, char32_t code);
// s without the characters up to U+0020 at either end (trimBlanks for bytes).
QByteArrayView trimmedBlanks(QByteArrayView s);

// Shortest text that reads back to exactly v, "." as decimal point ("89.5", "90", "1e-07").
QString formatNumber(double v);
// v with at most 15 significant digits, trailing zeros dropped ("59.5", "60").
QString formatNumber15(double v);
// v rounded half to even to the given number of decimals.
double roundHalfEven(double v, int decimals);
// The "0.00" display form: two decimals, half to even.
QString format00(double v);
