#pragma once
// Fonts and the two brand styles of the interface.
//
// Fonts: the interface font is Noto Sans CJK SC (fonts-noto-cjk), so Chinese never shows as
// boxes. The font names the windows are designed with map once, at start-up, to the two
// installed families: 宋体 and the other serif names to Noto Serif CJK SC, 微软雅黑 and the
// sans names to Noto Sans CJK SC (applyInterfaceFonts). partFont() gives such a font at a
// design pixel size.
//
// Styles: "Luna" for a brand whose name contains "Pelsa", "Sapphire Kamri" for every other
// brand; both are Fusion with our palette and style sheet.
//
// Sizes: the windows are designed at 96 DPI; designPx() scales a design size to the screen.

#include <QColor>
#include <QFont>
#include <QLocale>
#include <QPixmap>
#include <QString>

inline const QString kSansFamily = QStringLiteral("Noto Sans CJK SC");
inline const QString kSerifFamily = QStringLiteral("Noto Serif CJK SC");

// The installed family for a font name of the windows' design: serif names (宋体, 新宋体,
// 仿宋, 楷体, SimSun, Times New Roman, ...) give Noto Serif CJK SC, every other name
// (微软雅黑, 黑体, Tahoma, Arial, ...) Noto Sans CJK SC. Names compare ignoring A-Z case.
QString mappedFontFamily(const QString &designName);
// Installs the substitutions for every known design name and makes Noto Sans CJK SC (9
// points) the application font. Needs the QGuiApplication.
void applyInterfaceFonts();
// Makes the interface's locale (InterfaceLocale) the program's own, whatever the system's,
// and loads Qt's own Chinese texts (qt6-translations-l10n), so that the standard dialogs
// (file dialogs with their dates, sizes and file types, context menus of edits) speak the
// interface's language. False when the texts are not installed.
bool applyInterfaceTexts();
// Simplified Chinese, China.
QLocale InterfaceLocale();
// A font of the design: the mapped family at a design pixel size (scaled by designPx).
QFont partFont(const QString &designName, int designPixels, bool bold = false);
// A design size at 96 DPI scaled to the primary screen's logical DPI.
int designPx(int pixels);

enum class BrandStyle { Luna, SapphireKamri };

// "Luna" when the brand name contains "Pelsa", else "Sapphire Kamri".
BrandStyle brandStyleFor(const QString &brandName);
// "Luna" or "Sapphire Kamri".
QString brandStyleName(BrandStyle style);

// The colours of a style, for windows that paint their own panels.
struct BrandLook {
  QColor window;      // window background
  QColor panelTop;    // header panels and title bands: gradient from
  QColor panelBottom; // to
  QColor panelText;   // text on those panels
  QColor button;      // the lower end of a button's gradient (the upper is white)
  QColor accent;      // selection, default button, progress
  QColor accentDark;  // group titles, selected tabs
  QColor border;      // frames of inputs and buttons
  QColor text;
};
const BrandLook &brandLook(BrandStyle style);
// The style applied last (Luna before any).
BrandStyle activeBrandStyle();

// The product picture: a rounded emblem in the style's colours, size x size pixels (the
// about box, the windows' icon).
QPixmap productEmblem(int size);

// Applies Fusion, the palette and the style sheet of style to the application. False
// (and the default look kept) when Fusion is not available.
bool applyBrandStyle(BrandStyle style);
// The same by the style's name ("Luna", "Sapphire Kamri"); false for another name, which
// leaves the look as it is.
bool applyBrandStyle(const QString &styleName);
