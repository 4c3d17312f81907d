/*
 * Gives names to the ids that open BIFF8 records and to the version and type values that begin a
 * BOF body. They are 16 bits wide because a record header stores its id in two little-endian
 * bytes, so kBof, 0x0809, stands in the stream as 09 08.
 */
#pragma once
// Record ids of a BIFF8 workbook stream, shared by the workbook reader and the result
// workbook writer.

#include <QtGlobal>

namespace biff8 {
constexpr quint16 kFormula = 0x0006;
constexpr quint16 kEof = 0x000A;
constexpr quint16 kDateMode = 0x0022;
constexpr quint16 kFilePass = 0x002F;
constexpr quint16 kFont = 0x0031;
// Carries on the body of the record before it, so a body that was split must be joined again
// before its fields are read.
constexpr quint16 kContinue = 0x003C;
constexpr quint16 kWindow1 = 0x003D;
constexpr quint16 kCodePage = 0x0042;
constexpr quint16 kDefColWidth = 0x0055;
constexpr quint16 kColInfo = 0x007D;
constexpr quint16 kBoundSheet = 0x0085;
constexpr quint16 kMulRk = 0x00BD;
constexpr quint16 kMulBlank = 0x00BE;
constexpr quint16 kRString = 0x00D6;
constexpr quint16 kXf = 0x00E0;
constexpr quint16 kMergedCells = 0x00E5;
constexpr quint16 kSst = 0x00FC;
constexpr quint16 kLabelSst = 0x00FD;
constexpr quint16 kExtSst = 0x00FF;
constexpr quint16 kDimensions = 0x0200;
constexpr quint16 kBlank = 0x0201;
constexpr quint16 kNumber = 0x0203;
constexpr quint16 kLabel = 0x0204;
constexpr quint16 kBoolErr = 0x0205;
constexpr quint16 kString = 0x0207;
constexpr quint16 kRow = 0x0208;
constexpr quint16 kDefaultRowHeight = 0x0225;
constexpr quint16 kWindow2 = 0x023E;
constexpr quint16 kRk = 0x027E;
constexpr quint16 kStyle = 0x0293;
constexpr quint16 kFormat = 0x041E;
constexpr quint16 kBof = 0x0809;

// BOF versions and substream types.
constexpr quint16 kBiff8Version = 0x0600;
constexpr quint16 kBiff5Version = 0x0500;
constexpr quint16 kGlobalsType = 0x0005;
constexpr quint16 kWorksheetType = 0x0010;
} // namespace biff8
