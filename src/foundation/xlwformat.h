#pragma once
// The look of a cell in a written workbook: font (name, size, bold), alignment, wrapping
// and the four borders. Every attribute is optional: a format given to a range of cells
// sets only the attributes it holds, so formats applied one after the other merge
// attribute by attribute (a later font does not erase an earlier border).

#include <QString>
#include <optional>

enum class XlwHAlign { General = 0, Left = 1, Center = 2, Right = 3 };
enum class XlwVAlign { Top = 0, Center = 1, Bottom = 2 };
enum class XlwLine { None = 0, Thin = 1, Medium = 2 };

struct XlwFormat {
  std::optional<QString> fontName;
  std::optional<int> fontSize; // points
  std::optional<bool> bold;
  std::optional<XlwHAlign> hAlign;
  std::optional<XlwVAlign> vAlign;
  std::optional<bool> wrap;
  std::optional<XlwLine> left, right, top, bottom;

  // Takes every attribute that `later` holds; keeps the others.
  void mergeFrom(const XlwFormat &later);
  bool operator==(const XlwFormat &) const = default;

  // Builders for the usual combinations.
  static XlwFormat font(const QString &name, int size, std::optional<bool> bold = {});
  static XlwFormat align(std::optional<XlwHAlign> h, std::optional<XlwVAlign> v = {});
  static XlwFormat boldOnly(bool bold = true);
  static XlwFormat wrapped(bool wrap = true);
  static XlwFormat borders(std::optional<XlwLine> left, std::optional<XlwLine> right,
                           std::optional<XlwLine> top, std::optional<XlwLine> bottom);
};

// A format with every attribute decided: what one XF record of the file holds.
struct XlwResolvedFormat {
  QString fontName;
  int fontSize = 11;
  bool bold = false;
  XlwHAlign hAlign = XlwHAlign::General;
  XlwVAlign vAlign = XlwVAlign::Bottom;
  bool wrap = false;
  XlwLine left = XlwLine::None, right = XlwLine::None, top = XlwLine::None, bottom = XlwLine::None;

  // The attributes of `f` over these.
  XlwResolvedFormat with(const XlwFormat &f) const;
  bool operator==(const XlwResolvedFormat &) const = default;
};
