#pragma once
// The kinds of a task's table columns and their titles.

#include <QString>

enum class TStvieldKind {
  skSN1,         // "序号"
  skXingming,    // "姓名"
  skXingmingYin, // "读音"
  skSettledBan,  // "录取班级"
  sk预涉,        // "预设班级"
  skDMubject,    // "分值"
  skXMubject,    // "自动分值"
  skKubject,     // "分类"
  skNote,        // "备注"
  sk同班捆绑,    // "同班捆绑"
  sk互斥分散,    // "互斥分散"
};

struct TStvieldKindHelper {
  // The kind whose title equals the text (A-Z folded); raises
  // "TStvieldKindHelper.StringTo(<text>)" when none does.
  static TStvieldKind StringTo(const QString &title);
  static bool TryStringTo(const QString &title, TStvieldKind &kind);
  static QString ToString(TStvieldKind kind);
  // A kind whose column is named by its title: 姓名, 录取班级, 预设班级, 同班捆绑, 互斥分散.
  static bool IsSingle(TStvieldKind kind);
};
