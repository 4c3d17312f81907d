#pragma once
// The customer-service contact of the login and recovery dialogs (ServiceContact1): a web
// address or a QQ messenger number. A click opens it, the label's menu copies the number.
// What the service sends is opened only when it passes the brand record's checks
// (TBrandInfo::IsOpenableAddress, TBrandInfo::IsMessengerNumber).

#include <QPixmap>
#include <QString>
#include <QUrl>

#include <functional>

class QLabel;
class QMenu;

// The label's caption: base, followed by "QQ" and the contact when it is no web address.
QString ContactCaption(const QString &base, const QString &contact);
// The address a click opens: the web address itself, or the messenger's chat for the number
// ("tencent://message/?uin=" + number + "&Menu=yes"); empty when the contact fails its check.
QUrl ContactAddress(const QString &contact);
// Opens ContactAddress(contact) with the shell; nothing for an empty one.
void OpenServiceContact(const QString &contact);
// The label's popup menu: for a messenger contact and an empty menu, one item "QQ号复制:" +
// number that copies the number to the clipboard.
void FillContactCopyMenu(QMenu &menu, const QString &contact);
// The contact's label and picture in a dialog: shown only for a contact, the label's caption
// extended by ContactCaption, a hand cursor; a left click on either calls clicked, a right
// click pops menu up (the dialog fills it from the menu's aboutToShow).
void SetUpContactLabels(QLabel *label, QLabel *picture, QMenu *menu, const QString &contact,
                        const std::function<void()> &clicked);
// The contact's picture: a speech bubble in the brand style's colours, size x size pixels.
QPixmap ServiceContactPicture(int size);
