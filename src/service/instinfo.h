#pragma once
// One saved server task as the service lists it (QueryInstInfos).

#include <QDateTime>
#include <QString>

struct TInstInfo {
  QString InstName;
  QDateTime CreateTime;   // when the task was registered
  QDateTime LastPostTime; // when it was last stored
  qint32 ExecutedTimes = 0;
  bool Living = false;

  bool operator==(const TInstInfo &) const = default;
};
