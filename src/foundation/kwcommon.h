#pragma once
// Free routines over texts and arrays: splitting and joining at a separator character,
// look-ups in text and object arrays, conversions between texts and integers, statistics
// over arrays of double and the random picks. "Ignoring case" folds A-Z only (sameText).

#include "foundation/gx.h"

#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>

#include <type_traits>

using TADoubles = QList<double>;
using TAIntegers = QList<int>;

// --- Splitting and joining ---

// The fields between separators, empty fields kept; the empty text gives no fields.
QStringList SplitByChar(const QString &text, QChar separator);
// The elements with the separator between them; no elements give the empty text.
QString JoinWithChar(const QStringList &texts, QChar separator);

// A decimal integer: optional sign and digits only, within the range of int. Anything else
// (the empty text, blanks, a fraction, an overflow) raises KwError naming the text.
int parseInteger(const QString &text);

// SplitByChar, then every field read by parseInteger.
TAIntegers SplitToIntArray(const QString &text, QChar separator);
// The decimal texts of the integers joined with the separator.
QString JoinIntArray(const TAIntegers &values, QChar separator);
TAIntegers StrArrayToIntArray(const QStringList &texts);
QStringList IntArrayToStrArray(const TAIntegers &values);

// --- Look-ups ---

// Position of the first element equal to text ignoring case; false (position untouched)
// when absent.
bool TryFindText(const QString &text, const QStringList &texts, int &position);
bool TextInArray(const QString &text, const QStringList &texts);
// Every element of a is in b, ignoring case (an empty a gives true).
bool AllTextsInArray(const QStringList &a, const QStringList &b);
// Every element is the empty text (an empty array gives true).
bool AllTextsEmpty(const QStringList &texts);

// The object itself (identity) is an element of the array.
template <typename T>
bool ObjectInArray(const std::type_identity_t<T> *object, const QList<T *> &objects) {
  return objects.contains(const_cast<T *>(object));
}

// Equal lengths and every object of a is in b (identity).
template <typename T> bool SameObjectSet(const QList<T *> &a, const QList<T *> &b) {
  return TGX::SameItems(a, b);
}

// 0, 1, ..., n-1.
TAIntegers CreateIndexArray(int n);

// --- Statistics (an empty array gives NaN) ---

// The sum in array order divided by the count.
double AverageOf(const TADoubles &values);
// Population standard deviation.
double StdDevOf(const TADoubles &values);
// Square root of the mean over a's positions of (a[i] - b[i])^2; b shorter than a raises
// "RmsDeviationOf".
double RmsDeviationOf(const TADoubles &a, const TADoubles &b);
// Mean of the absolute differences from the average.
double MeanAbsDeviationOf(const TADoubles &values);

// The largest value, every position holding exactly it (ascending) and their number. An
// empty array leaves maximum as the caller set it and gives no positions.
void MaxValueIndexes(const TADoubles &values, double &maximum, TAIntegers &positions, int &count);
// The first position of the largest (smallest) value; an empty array raises "IndexOfMax"
// ("IndexOfMin").
int IndexOfMax(const TADoubles &values);
int IndexOfMin(const TADoubles &values);

// --- Random picks (RandomSource) ---

// k distinct positions of 0..n-1 in random order (a partial Fisher-Yates shuffle from the
// end). k outside 0..n raises "RandomSampleIndexes".
TAIntegers RandomSampleIndexes(int n, int k);
// The position of the largest value; among several exactly equal largest values one chosen
// uniformly. An array without a largest value (empty, or led by NaN) raises
// "RandomIndexOfMax".
int RandomIndexOfMax(const TADoubles &values);
