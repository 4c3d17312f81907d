#pragma once
// The main window's rules that need no window: the caption, the contact caption, the class
// counts of the new-task menu, the preferred class counts typed by the operator, and the
// welcome page's pseudo link.

#include <QList>
#include <QString>
#include <QUrl>

// The window caption: empty when the brand caption is switched off (iv_MFM_Caption);
// otherwise the brand caption, in which every "usercode" (A-Z folded) becomes "用户帐号:"
// followed by the user code.
QString MainFormCaption(bool ivCaption, const QString &brandCaption, const QString &userCode);

// The contact label's caption: "在线客服咨询" for a web address (starts with "http", A-Z
// folded), else "客服:" + the contact; empty for no contact.
QString ServiceContactCaption(const QString &contact);

// The class counts the new-task menu offers, in order: those of menuedTracks that are at
// most maxTrackCount (every one when maxTrackCount is -1).
QList<int> OfferedClassCounts(const QList<int> &menuedTracks, int maxTrackCount);
// The caption of a class-count item: "分" + n + "个班".
QString ClassCountCaption(int n);

// The preferred class counts as the operator typed them ("3,4,6"): false when a piece
// between the commas is no whole number (blanks around a piece are allowed). Otherwise the
// counts of 2 or more, at most maxTrackCount unless that is -1, in their order.
bool ParsePreferredClassCounts(const QString &text, int maxTrackCount, QList<int> &counts);

// The welcome page's link to the new-task menu: "http://NewTask/", letters in any case.
bool IsNewTaskLink(const QUrl &url);
