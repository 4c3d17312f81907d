/*
 * Gives the interface its fonts, locale, design scaling and brand look. The two name tables drive
 * the font mapping, both for fonts built by partFont and for Qt's own substitutions.
 * applyBrandStyle turns a style's BrandLook into a palette and a style sheet, sets them on the
 * application and records the style in g_active. activeBrandStyle and productEmblem read that
 * record, so colours or emblems fetched before a style change keep the old look. The apply
 * functions act on the application object, which must exist first.
 */
#include "ui/widgets/looks.h"

#include "foundation/textrules.h"

#include <QApplication>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPixmap>
#include <QScreen>
#include <QStyle>
#include <QStyleFactory>
#include <QTranslator>

#include <cmath>

namespace {

// Design names of serif faces; every other name maps to the sans family.
const char16_t *const kSerifNames[] = {
    u"宋体",     u"新宋体",      u"仿宋",     u"仿宋_GB2312", u"楷体", u"楷体_GB2312",
    u"华文宋体", u"华文仿宋",    u"华文楷体", u"方正舒体",    u"隶书", u"SimSun",
    u"NSimSun",  u"FangSong",    u"KaiTi",    u"STSong",      u"LiSu", u"Times New Roman",
    u"Georgia",  u"Courier New", u"MS Serif", u"serif"};
// Used only to install substitutions; mappedFontFamily does not look here, because any name
// outside the serif table already gives the sans family.
const char16_t *const kSansNames[] = {
    u"微软雅黑", u"黑体",         u"幼圆",           u"华文细黑",   u"Microsoft YaHei",
    u"SimHei",   u"Tahoma",       u"Arial",          u"Verdana",    u"MS Sans Serif",
    u"Segoe UI", u"MS Shell Dlg", u"MS Shell Dlg 2", u"sans-serif", u"Helvetica"};

// Changes only after a style has been applied in full, so a failed attempt leaves it naming the
// look still in use.
BrandStyle g_active = BrandStyle::Luna;

// Fills the @ placeholders of one sheet template with the style's colours by plain text
// replacement.
QString styleSheetFor(const BrandLook &k) {
  QString sheet = QStringLiteral(R"(
QPushButton {
  color: @text;
  background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #ffffff, stop:1 @btnlow);
  border: 1px solid @border; border-radius: 4px; padding: 4px 16px; min-height: 18px;
}
QPushButton:hover { border-color: @accent; background: qlineargradient(x1:0, y1:0, x2:0, y2:1,
  stop:0 #ffffff, stop:1 @hover); }
QPushButton:pressed { background: @pressed; }
QPushButton:default { border: 1px solid @accent; }
QPushButton:disabled { color: #9aa3ad; background: #f2f4f7; border-color: #d6dbe2; }
QLineEdit, QPlainTextEdit, QTextEdit, QListWidget, QListView, QTreeView, QTableView,
QAbstractSpinBox, QComboBox {
  background: #ffffff; border: 1px solid @border; border-radius: 3px;
  selection-background-color: @accent; selection-color: #ffffff;
}
QLineEdit, QAbstractSpinBox, QComboBox { padding: 2px 4px; min-height: 18px; }
QComboBox::drop-down { subcontrol-origin: padding; subcontrol-position: center right;
  width: 14px; border: none; }
QComboBox::down-arrow { image: url(:/ui/combo-arrow.png); width: 9px; height: 5px; }
QComboBox::down-arrow:disabled { image: url(:/ui/combo-arrow-disabled.png); }
QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus, QListWidget:focus, QListView:focus,
QTreeView:focus, QTableView:focus, QAbstractSpinBox:focus, QComboBox:focus { border-color: @accent; }
QLineEdit:disabled, QPlainTextEdit:disabled, QTextEdit:disabled, QComboBox:disabled {
  background: #f4f6f9; color: #8a939d; }
QListWidget::item, QListView::item { padding: 3px 4px; }
QGroupBox {
  border: 1px solid @border; border-radius: 6px; margin-top: 12px; padding: 10px 6px 6px 6px;
  background: rgba(255, 255, 255, 110);
}
QGroupBox::title {
  subcontrol-origin: margin; subcontrol-position: top left; left: 10px; padding: 0 4px;
  color: @accentdark; font-weight: bold;
}
QProgressBar {
  border: 1px solid @border; border-radius: 3px; background: #ffffff; text-align: center;
  color: @text;
}
QProgressBar::chunk {
  border-radius: 2px;
  background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 @chunktop, stop:1 @accent);
}
QHeaderView::section {
  color: @text; padding: 3px 6px; border: none; border-right: 1px solid @border;
  border-bottom: 1px solid @border;
  background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #ffffff, stop:1 @btnlow);
}
QTabWidget::pane { border: 1px solid @border; border-radius: 4px; top: -1px; background: #ffffff; }
QTabBar::tab {
  color: @text; padding: 5px 14px; margin-right: 2px; border: 1px solid @border;
  border-bottom: none; border-top-left-radius: 4px; border-top-right-radius: 4px;
  background: @btnlow;
}
QTabBar::tab:selected { background: #ffffff; color: @accentdark; font-weight: bold; }
QTabBar::tab:hover:!selected { background: @hover; }
QMenuBar { background: @window; }
QMenu { background: #ffffff; border: 1px solid @border; padding: 4px; }
QMenu::item { padding: 5px 24px 5px 24px; border-radius: 3px; }
QMenu::item:selected { background: @accent; color: #ffffff; }
QMenu::separator { height: 1px; background: @border; margin: 4px 8px; }
QMessageBox QLabel#qt_msgbox_label { padding: 4px 0; }
QScrollBar:horizontal { height: 14px; background: @track; border: none; margin: 0; }
QScrollBar:vertical { width: 14px; background: @track; border: none; margin: 0; }
QScrollBar::handle { background: @thumb; border-radius: 4px; }
QScrollBar::handle:hover, QScrollBar::handle:pressed { background: @accent; }
QScrollBar::handle:horizontal { min-width: 28px; margin: 3px 1px; }
QScrollBar::handle:vertical { min-height: 28px; margin: 1px 3px; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; background: none; }
QScrollBar::add-page, QScrollBar::sub-page { background: none; }
QToolTip { color: @text; background: #ffffff; border: 1px solid @border; padding: 3px; }
)");
  const auto hex = [](const QColor &c) { return c.name(QColor::HexRgb); };
  // @accentdark must be replaced before @accent, which is its prefix. In the other order Luna's
  // group titles would get "#2777d6dark", which is no colour. A new placeholder that begins with
  // another's name needs the same care.
  sheet.replace(QStringLiteral("@accentdark"), hex(k.accentDark));
  sheet.replace(QStringLiteral("@accent"), hex(k.accent));
  sheet.replace(QStringLiteral("@border"), hex(k.border));
  sheet.replace(QStringLiteral("@text"), hex(k.text));
  sheet.replace(QStringLiteral("@window"), hex(k.window));
  sheet.replace(QStringLiteral("@btnlow"), hex(k.button));
  // darker(104) divides the colour's HSV value by 1.04, so Luna's button value of 251 drops to
  // about 241 under the mouse; pressing darkens it further.
  sheet.replace(QStringLiteral("@hover"), hex(k.button.darker(104)));
  sheet.replace(QStringLiteral("@pressed"), hex(k.button.darker(110)));
  // lighter(135) multiplies the value by 1.35. Luna's accent would pass the maximum (214 becomes
  // 288), and Qt then lowers the saturation instead, giving a paler blue.
  sheet.replace(QStringLiteral("@chunktop"), hex(k.accent.lighter(135)));
  // Scroll bars: a thumb that stands out from its track in either look.
  sheet.replace(QStringLiteral("@track"), hex(k.window.darker(106)));
  sheet.replace(QStringLiteral("@thumb"), hex(k.border.darker(125)));
  return sheet;
}

// Covers what is painted from the palette and not by the style sheet, using the same BrandLook so
// that the two agree.
QPalette paletteFor(const BrandLook &k) {
  QPalette p;
  p.setColor(QPalette::Window, k.window);
  p.setColor(QPalette::WindowText, k.text);
  p.setColor(QPalette::Base, Qt::white);
  p.setColor(QPalette::AlternateBase, k.window.lighter(103));
  p.setColor(QPalette::Text, k.text);
  p.setColor(QPalette::Button, k.button);
  p.setColor(QPalette::ButtonText, k.text);
  p.setColor(QPalette::Highlight, k.accent);
  p.setColor(QPalette::HighlightedText, Qt::white);
  p.setColor(QPalette::ToolTipBase, Qt::white);
  p.setColor(QPalette::ToolTipText, k.text);
  p.setColor(QPalette::PlaceholderText, QColor(0x8a, 0x93, 0x9d));
  p.setColor(QPalette::Link, k.accent);
  p.setColor(QPalette::Light, Qt::white);
  p.setColor(QPalette::Midlight, k.window.lighter(104));
  p.setColor(QPalette::Mid, k.border);
  p.setColor(QPalette::Dark, k.border.darker(130));
  p.setColor(QPalette::Shadow, k.border.darker(180));
  const QColor grey(0x9a, 0xa3, 0xad);
  // The calls above set a role for all colour groups, so the disabled colours must come after them
  // or they would be overwritten.
  p.setColor(QPalette::Disabled, QPalette::WindowText, grey);
  p.setColor(QPalette::Disabled, QPalette::Text, grey);
  p.setColor(QPalette::Disabled, QPalette::ButtonText, grey);
  p.setColor(QPalette::Disabled, QPalette::Highlight, k.border);
  return p;
}

} // namespace

// Surrounding blanks are dropped before comparing, so " simsun " gives the serif family; an
// unknown or empty name falls through to sans.
QString mappedFontFamily(const QString &designName) {
  const QString name = trimBlanks(designName);
  for (const char16_t *n : kSerifNames)
    if (sameText(QString::fromUtf16(n), name))
      return kSerifFamily;
  return kSansFamily;
}

// Helps fonts that are requested by design name without partFont: Qt consults the substitutions
// when the named family is not installed.
void applyInterfaceFonts() {
  for (const char16_t *n : kSerifNames)
    QFont::insertSubstitution(QString::fromUtf16(n), kSerifFamily);
  for (const char16_t *n : kSansNames)
    QFont::insertSubstitution(QString::fromUtf16(n), kSansFamily);
  // The size is in points, which Qt scales by the screen's DPI itself, so designPx is not applied:
  // 9 points are 12 pixels at 96 DPI.
  QFont f(kSansFamily, 9);
  f.setStyleHint(QFont::SansSerif);
  QApplication::setFont(f);
}

bool applyInterfaceTexts() {
  // Set before the texts are loaded, so the locale holds even when this function returns false.
  QLocale::setDefault(InterfaceLocale());
  static QTranslator *translator = nullptr;
  // The translator is installed once; later calls only set the locale again.
  if (translator)
    return true;
  auto *t = new QTranslator(qApp);
  if (!t->load(QStringLiteral("qtbase_zh_CN"),
               QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    // The static pointer stays null here, so a later call tries to load again.
    delete t;
    return false;
  }
  QCoreApplication::installTranslator(t);
  translator = t;
  return true;
}

QLocale InterfaceLocale() {
  return QLocale(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China);
}

// Uses a pixel size so that text keeps its proportion to layouts sized by designPx: 16 becomes 20
// at 120 DPI. The scaled size must be above zero, since QFont rejects others.
QFont partFont(const QString &designName, int designPixels, bool bold) {
  QFont f(mappedFontFamily(designName));
  f.setPixelSize(designPx(designPixels));
  f.setBold(bold);
  return f;
}

int designPx(int pixels) {
  const QScreen *screen = QGuiApplication::primaryScreen();
  const double dpi = screen ? screen->logicalDotsPerInch() : 96.0;
  // Rounds to the nearest pixel, halves away from zero: 18 at 120 DPI is 22.5 and gives 23.
  // Without a screen the design size comes back unchanged.
  return int(std::lround(pixels * dpi / 96.0));
}

// The search is case-sensitive, and an empty brand name gives Sapphire Kamri.
BrandStyle brandStyleFor(const QString &brandName) {
  return brandName.contains(QStringLiteral("Pelsa")) ? BrandStyle::Luna : BrandStyle::SapphireKamri;
}

QString brandStyleName(BrandStyle style) {
  return style == BrandStyle::Luna ? QStringLiteral("Luna") : QStringLiteral("Sapphire Kamri");
}

// Returns a reference to a static, so callers may keep it. The initialisers are positional: their
// order must match the fields of BrandLook.
const BrandLook &brandLook(BrandStyle style) {
  // Luna: light sky-blue panels (the main window's gradients run from (236, 245, 253) to
  // (171, 209, 248)) with dark text. Sapphire Kamri: cool silver windows under deep
  // sapphire panels with white text.
  static const BrandLook luna{QColor(236, 245, 253), QColor(236, 245, 253), QColor(171, 209, 248),
                              QColor(22, 50, 90),    QColor(222, 236, 251), QColor(39, 119, 214),
                              QColor(22, 76, 150),   QColor(160, 190, 224), QColor(28, 39, 54)};
  static const BrandLook sapphire{QColor(238, 240, 244), QColor(64, 100, 164),  QColor(22, 48, 98),
                                  QColor(255, 255, 255), QColor(226, 230, 238), QColor(30, 78, 150),
                                  QColor(18, 48, 99),    QColor(166, 176, 194), QColor(27, 33, 43)};
  return style == BrandStyle::Luna ? luna : sapphire;
}

BrandStyle activeBrandStyle() {
  return g_active;
}

// The resources of a static library are registered by name, outside any namespace.
static void initLookResources() {
  Q_INIT_RESOURCE(ui);
}

bool applyBrandStyle(BrandStyle style) {
  // The style sheet names images under :/ui/, so the resources are registered before it is set.
  initLookResources();
  QStyle *fusion = QStyleFactory::create(QStringLiteral("Fusion"));
  // Nothing has been changed on the application yet, so returning here keeps the previous look
  // whole.
  if (!fusion)
    return false;
  // The application takes ownership of the style. Setting a style can reset the palette, so the
  // palette has to follow it.
  QApplication::setStyle(fusion);
  const BrandLook &k = brandLook(style);
  QApplication::setPalette(paletteFor(k));
  qApp->setStyleSheet(styleSheetFor(k));
  g_active = style;
  return true;
}

QPixmap productEmblem(int size) {
  const BrandLook &k = brandLook(g_active);
  QPixmap pm(size, size);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient g(0, 0, 0, size);
  g.setColorAt(0, k.accent.lighter(125));
  g.setColorAt(1, k.accentDark);
  QPainterPath path;
  // The half-pixel inset keeps the one-pixel outline, which is centred on the path, inside the
  // pixmap.
  path.addRoundedRect(QRectF(0.5, 0.5, size - 1.0, size - 1.0), size * 0.22, size * 0.22);
  p.fillPath(path, g);
  p.strokePath(path, QPen(QColor(255, 255, 255, 150), 1.0));
  // Three class columns under one roof line: students divided into balanced classes.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(255, 255, 255, 235));
  // The figure is laid out on a grid of eighths, so it scales with size. At 56 pixels a unit is 7:
  // the columns start at x 9.1, 23.1 and 37.1, each 9.8 wide, and all stand on y 46.2.
  const double unit = size / 8.0;
  const double heights[] = {3.2, 4.0, 3.2};
  for (int i = 0; i < 3; ++i) {
    const double h = heights[i] * unit;
    p.drawRoundedRect(QRectF(unit * (1.3 + i * 2.0), size - unit * 1.4 - h, unit * 1.4, h),
                      unit * 0.3, unit * 0.3);
  }
  p.setBrush(QColor(255, 255, 255, 160));
  // The roof spans exactly from the first column's left edge to the last one's right edge: 1.3 +
  // 5.4 = 5.3 + 1.4 = 6.7 units.
  p.drawRoundedRect(QRectF(unit * 1.3, unit * 1.5, unit * 5.4, unit * 0.8), unit * 0.3, unit * 0.3);
  return pm;
}

bool applyBrandStyle(const QString &styleName) {
  // Matches the exact names from brandStyleName, including case. A new style must be added to this
  // list to be found by name.
  for (BrandStyle style : {BrandStyle::Luna, BrandStyle::SapphireKamri})
    if (styleName == brandStyleName(style))
      return applyBrandStyle(style);
  return false;
}
