#pragma once
// The checks of an import: TStimbRecordChecker tests one row of the imported-row table
// (name present, preset text well formed for the new task, marks numeric, bundle and
// scatter-group cells well formed); TXMDataChecker tests every row, writes the operator's
// message lines and collects the same-class bundles and scatter groups named in the
// sheet, in the order of their first appearance.
//
// A malformed bundle or scatter-group cell is reported in its row's line (" 同班捆绑",
// " 互斥分散") and fails the check (a group name is word characters only, and no longer than
// the name rules allow); an empty item of a scatter-group cell is skipped.

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class TStimb;
class TStimbMap;
class TXMDataChecker;

class TStimbRecordChecker {
public:
  // Checks the row on which the table's cursor stands.
  TStimbRecordChecker(TXMDataChecker *_DataChecker, int _RecIndex);

  int RecIndex() const { return FRecIndex; }
  bool OK() const;
  QString ErrorString() const;

  bool Xingming() const { return FXingming; }
  bool 预涉() const { return F预涉; }
  bool 同班捆绑() const { return F同班捆绑; }
  bool 互斥分散() const { return F互斥分散; }

private:
  void Check();

  TXMDataChecker *FDataChecker;
  int FRecIndex;
  const TStimbMap &FMap;
  TStimb &FStimb;
  bool FXingming = false;
  bool F预涉 = false;
  QList<bool> FDMubjects;
  QList<bool> FKubjects;
  bool F同班捆绑 = false;
  bool F互斥分散 = false;
};

class TXMDataChecker {
public:
  // Runs every check over the whole table, moving the cursor from the first row to past
  // the last; the caller moves it back.
  TXMDataChecker(const QStringList &BanNameArray, TStimb &Stimb);
  ~TXMDataChecker();
  TXMDataChecker(const TXMDataChecker &) = delete;
  TXMDataChecker &operator=(const TXMDataChecker &) = delete;

  bool Ok() const;
  const QStringList &ErrorText() const { return FErrorText; }
  QList<TStimbRecordChecker *> Records() const;
  QList<TStimbRecordChecker *> ErrorRecords() const { return FErrorRecords; }
  const QStringList &BanNames() const { return FBanNames; }

  // The groups with the row positions of their members (ascending), names and positions at
  // the same index; both empty when the groups were not built.
  void Get同班捆绑embryos(QStringList &同班捆绑Names, QList<QList<int>> &同班捆绑StuiArrays) const;
  void Get互斥分散embryos(QStringList &互斥分散Names, QList<QList<int>> &互斥分散StuiArrays) const;

private:
  friend class TStimbRecordChecker;

  // Group name -> member rows, in the order of the groups' first appearance.
  struct Groups {
    QStringList names;
    QList<QList<int>> rows;
    QHash<QString, int> index;
    void add(const QString &name, int row);
  };
  void checkBundles();
  void checkScatterGroups();

  QStringList FBanNames;
  TStimbMap &FMap;
  TStimb &FStimb;
  std::vector<std::unique_ptr<TStimbRecordChecker>> FRecords;
  QList<TStimbRecordChecker *> FErrorRecords;
  QList<QStringList> F预涉Array;
  QList<QStringList> F互斥分散Array;
  Groups FDict同班捆绑;
  Groups FDict互斥分散;
  QStringList FErrorText;
  bool F没有单人同班捆绑组 = true;
  bool F没有预涉不同同班捆绑组 = true;
  bool F没有单人互斥分散组 = true;
};
