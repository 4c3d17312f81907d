/*
 * Converts a weighted sum of subjects to text and back, and reports how two such sums differ.
 * Subjects are matched by pointer, so two formulas compare as expected only when their terms refer
 * to the same subject objects. Parsing and comparison share IndexOfMubject for this.
 */
#include "model/xmformula.h"

#include "foundation/kwerror.h"
#include "foundation/textrules.h"
#include "model/mubject.h"
#include "model/mubjects.h"
#include "service/scunit.h"

bool TXMFormulaHelper::IndexOfMubject(const TXMFormula &formula, const TMubject *mubject,
                                      int &pos) {
  for (int i = 0; i < formula.size(); ++i)
    if (formula[i].GeneMubject == mubject) {
      pos = i;
      return true;
    }
  pos = -1;
  return false;
}

// Term order does not matter. added and changedNew hold positions in the new formula, removed and
// changedOld positions in the old one, and the two changed lists pair up by index. From 2*A+1*B to
// 1*C+3*A: added [0], removed [1], changedOld [0], changedNew [1].
bool TXMFormulaHelper::CompareTo(const TXMFormula &oldFormula, const TXMFormula &newFormula,
                                 QList<int> &added, QList<int> &removed, QList<int> &changedOld,
                                 QList<int> &changedNew) {
  added.clear();
  removed.clear();
  changedOld.clear();
  changedNew.clear();
  for (int i = 0; i < newFormula.size(); ++i) {
    int j = -1;
    if (!IndexOfMubject(oldFormula, newFormula[i].GeneMubject, j))
      added.append(i);
    else if (oldFormula[j].Coefficient != newFormula[i].Coefficient) {
      changedOld.append(j);
      changedNew.append(i);
    }
  }
  for (int j = 0; j < oldFormula.size(); ++j) {
    int i = -1;
    if (!IndexOfMubject(newFormula, oldFormula[j].GeneMubject, i))
      removed.append(j);
  }
  return added.isEmpty() && removed.isEmpty() && changedOld.isEmpty() && changedNew.isEmpty();
}

QString TXMFormulaHelper::ToString(const TXMFormula &formula) {
  QStringList terms;
  for (const TXMFormulaTerm &t : formula)
    terms.append(formatNumber(t.Coefficient) + QLatin1Char('*') + t.GeneMubject->Name);
  return JoinDelimitedText(terms, QLatin1Char('+'));
}

bool TXMFormulaHelper::TryStringTo(const TMubjects &mubjects, const QString &text,
                                   TXMFormula &formula) {
  const QStringList items = SplitDelimitedText(text, QLatin1Char('+'));
  if (items.isEmpty())
    return false;
  TXMFormula result;
  for (const QString &item : items) {
    QString coefText;
    QString name = item;
    const int star = item.indexOf(QLatin1Char('*'));
    if (star >= 0) {
      // Refuses "*数学", "2*" and "2*3*数学"; an item without a star keeps the coefficient 1.
      if (item.count(QLatin1Char('*')) != 1 || star == 0 || star == item.size() - 1)
        return false;
      coefText = item.left(star);
      name = item.mid(star + 1);
    }
    double coef = 1;
    // The negated test also refuses a NaN, which coef <= 0 would let through.
    if (!coefText.isEmpty() && (!tryParseNumber(coefText, coef) || !(coef > 0)))
      return false;
    TMubject *m = nullptr;
    if (!mubjects.FindMubject(name, m))
      return false;
    // A subject may occur in one term only, since lookups by subject stop at the first match.
    int dummy = -1;
    if (IndexOfMubject(result, m, dummy))
      return false;
    result.append(TXMFormulaTerm{coef, m});
  }
  // Assigned last, so a failed parse leaves the caller's formula as it was.
  formula = result;
  return true;
}

TXMFormula TXMFormulaHelper::StringTo(const TMubjects &mubjects, const QString &text) {
  TXMFormula f;
  if (!TryStringTo(mubjects, text, f))
    kwRaise(QStringLiteral("TXMFormulaHelper.StringTo"));
  return f;
}
