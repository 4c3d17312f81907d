/*
 * Keeps one fixed table of message boxes for callers to walk through. The texts are literals
 * except in the list-too-large, result-too-wide, pending-wait and user-code-too-long rows, which
 * take them from the program's own text functions and a constant, so a change of wording there
 * reaches the table by itself. The other rows are copies and have to be edited by hand when the
 * program's wording changes.
 */
#include "support/longmessages.h"

#include "model/listlimits.h"
#include "service/cuclasses.h"
#include "service/localtaskcommit.h"

using namespace Qt::Literals::StringLiterals;

// Keys have to stay unique: each one names a picture, and two equal keys would give two rows the
// same name.
const QList<LongMessage> &LongMessages() {
  // Built on the first call, when the text functions run once with the figures given here. In a
  // row, text comes before caption; both are QStrings, so swapping them still compiles. A text
  // split over several source lines is one string, with the _s suffix on its last piece only, and
  // just \n breaks a line: encrypted-workbook has a single \n, after the file path.
  static const QList<LongMessage> rows{
      {u"auto-division"_s,
       u"是否立即执行自动分班？\n选择'是'立即执行自动分班,选择'否'稍候再执行。"_s, u"提示"_s,
       PromptIcon::None, PromptButtons::YesNo},
      {u"clear-division"_s, u"当前分班结果清除后不可恢复，确定继续吗?"_s, u"提示"_s,
       PromptIcon::Question, PromptButtons::OkCancel},
      {u"code-sent"_s, u"操作验证码已发送至您的手机，5分钟内输入有效"_s, u"提示"_s,
       PromptIcon::Information, PromptButtons::Ok},
      {u"task-unfinished"_s, u"当前任务尚未执行完成，无法进行有关操作！"_s, u"提示"_s,
       PromptIcon::Information, PromptButtons::Ok},
      {u"file-exists"_s, u"已存在同名文件,继续执行将导致原文件被删除！是否继续?"_s, u"提示"_s,
       PromptIcon::None, PromptButtons::YesNo},
      {u"joint-mismatch"_s, u"当前学生分班与抽班主任方式选项不一致，无法合并进行!"_s, u"提示"_s,
       PromptIcon::Information, PromptButtons::Ok},
      {u"bundle-incomplete"_s, u"捆绑组成员选择不完整！要么都选，要么都不选！"_s, u"提示"_s,
       PromptIcon::Information, PromptButtons::Ok},
      {u"division-locked"_s, u"分班结果已正式生效锁定，当前操作无法进行！"_s, u"提示"_s,
       PromptIcon::Information, PromptButtons::Ok},
      {u"serial-column"_s, u"序号由系统根据行号自动生成，导入列禁止命名为“序号”！"_s, u"提示"_s,
       PromptIcon::Information, PromptButtons::Ok},
      {u"preset-move"_s, u"预设班级学生调班被限制!"_s, u"错误"_s, PromptIcon::Error,
       PromptButtons::Ok},
      {u"refused"_s, u"操作失败！"_s, u"异常"_s, PromptIcon::Error, PromptButtons::Ok},
      {u"segment-batch"_s, u"本项设置尚未完成，不能启用！\n无法启用该项，请检查设置！"_s, u"警告"_s,
       PromptIcon::Warning, PromptButtons::Ok},
      {u"service-failed"_s, u"服务连接失败，请检查网络"_s, QString(), PromptIcon::None,
       PromptButtons::Ok},
      {u"encrypted-workbook"_s,
       u"D:\\学校资料\\2025年秋季高一新生分班\\录取名单（含语文数学英语物理化学生物成绩及"
       u"住校、特长等信息）最终确认版本.xlsx\n"
       u"该工作簿设有密码保护（已加密），无法读取。请在 Excel 中取消密码后再导入。"_s,
       QString(), PromptIcon::Error, PromptButtons::Ok},
      {u"list-too-large"_s,
       ListTooCostlyText({.students = 7724, .columns = 262, .balanced = 0, .textChars = 900000}),
       u"提示"_s, PromptIcon::Warning, PromptButtons::Ok},
      {u"result-too-wide"_s,
       ResultTooWideText({.subjects = 120,
                          .categories = 3,
                          .notes = 2,
                          .headTeachers = 1,
                          .segments = 150,
                          .balancedValues = 12}),
       u"提示"_s, PromptIcon::Warning, PromptButtons::Ok},
      {u"pending-wait"_s,
       PendingWaitText(
           {u"任务“2025级高一新生分班(2)”：服务未给出确认：登录尝试过于频繁，请稍后再试！"_s,
            u"任务“2025级插班生”：无法连接服务（Connection refused）。"_s}),
       u"提示"_s, PromptIcon::Warning, PromptButtons::Ok},
      {u"task-unconfirmed"_s,
       u"未收到服务的答复：任务“2025级高一新生分班(2)”可能已经创建，请在“打开任务”中查看。"_s,
       u"提示"_s, PromptIcon::Error, PromptButtons::Ok},
      {u"user-code-too-long"_s, kUserCodeTooLongText, u"提示"_s, PromptIcon::Error,
       PromptButtons::Ok},
      {u"export-not-opened"_s,
       u"没有能打开导出文件的程序，导出的文件保存在：\n/home/教务处/文档/导出/"
       u"2025级高一新生分班（含语文数学英语物理化学生物成绩）_分班结果.xls"_s,
       u"提示"_s, PromptIcon::Information, PromptButtons::Ok},
      {u"link-not-opened"_s,
       u"未能打开链接，请把下面的地址复制到浏览器中打开：\nhttps://www.example.edu.cn/help/"
       u"class-division/quick-start?from=client&version=2025"_s,
       u"提示"_s, PromptIcon::Warning, PromptButtons::Ok},
  };
  // The list is static, so the reference and pointers to its rows stay valid after the call.
  return rows;
}
