#pragma once
// The formula of a composite subject: terms of a coefficient and a generating subject, with
// its text form "2*数学+1*语文" (terms joined by "+", each coefficient "*" name).

#include <QList>
#include <QString>

class TMubject;
class TMubjects;

struct TXMFormulaTerm {
  double Coefficient = 1;
  TMubject *GeneMubject = nullptr;
  bool operator==(const TXMFormulaTerm &) const = default;
};

using TXMFormula = QList<TXMFormulaTerm>;

namespace TXMFormulaHelper {
// The position of the term of that subject, if any.
bool IndexOfMubject(const TXMFormula &formula, const TMubject *mubject, int &pos);
// Compares an old formula with a new one: new terms whose subject is not in the old one,
// old terms whose subject is not in the new one, and for subjects in both with another
// coefficient their old and new positions. Equal when all four lists are empty.
bool CompareTo(const TXMFormula &oldFormula, const TXMFormula &newFormula, QList<int> &added,
               QList<int> &removed, QList<int> &changedOld, QList<int> &changedNew);
QString ToString(const TXMFormula &formula);
// Reads a formula text against the subjects of a task; false when it does not parse.
bool TryStringTo(const TMubjects &mubjects, const QString &text, TXMFormula &formula);
// As TryStringTo; raises "TXMFormulaHelper.StringTo" when the text does not parse.
TXMFormula StringTo(const TMubjects &mubjects, const QString &text);
} // namespace TXMFormulaHelper
