#pragma once
// The task's evaluation weights: one factor per kind of imbalance measure, 1.0 the standard
// strength. Stored with the task under "PC0EBook".

#include "model/mextremekind.h"

#include <QJsonObject>
#include <QList>

enum class TPC0EKind {
  pc0ekMaverage,
  pc0ekMexpAutoH,
  pc0ekMexpAutoL,
  pc0ekMexpPreDefined,
  pc0ekMexpUserDefined,
  pc0ekDivisitem,
  pc0ekSan
};

struct TPC0EBook {
  double Maverage = 1.0;
  // meH: automatic high-side families; meL: low side; me0 unused.
  TMekArray<double> MextremeHLSides{{1.0, 1.0, 1.0}};
  // One weight per predefined segment definition of the task, in that order.
  QList<double> MexpPreDefined;
  double MexpUserDefined = 1.0;
  double Divisitem = 1.0;
  double San = 1.0;

  // Every weight 1.0, one predefined weight per definition.
  static TPC0EBook CreateAsNew(int preDefinedCount);
  // Reads a stored weights object for a task with preDefinedCount definitions. Raises when
  // "MexpPreDefined" is absent or not an array, or a weight is negative or not a number;
  // a missing weight (a missing array position included) reads 1.0, surplus positions are
  // ignored.
  static TPC0EBook CreateFromJosn(const QJsonObject &jo, int preDefinedCount);
  QJsonObject SaveToJosn() const;
};
