#!/usr/bin/python3
"""Prints an .xls workbook as text lines, for tests that read back what the program wrote.

Lines (rows and columns 0-based, ranges inclusive):
  sheet <index> <name>
  merge <sheet> <row1> <row2> <col1> <col2>
  row <sheet> <row> height=<twips> custom=<0|1, the height set by hand>
  col <sheet> <col> width=<units> px=<pixels at 96 DPI>
  cell <sheet> <row> <col> <text|number|blank> <value> | font=<name>,<size>,<b|n> \
       h=<align> v=<align> wrap=<0|1> border=<left>,<right>,<top>,<bottom>
Texts are written as JSON strings; numbers with repr().
"""
import json
import sys

import xlrd

H_ALIGN = {0: "general", 1: "left", 2: "center", 3: "right"}
V_ALIGN = {0: "top", 1: "center", 2: "bottom"}
LINE = {0: "none", 1: "thin", 2: "medium"}


def pixels(units):
    chars = units / 256.0
    if chars < 1:
        return int(round(chars * 12))
    return int(round(chars * 7)) + 5


def main(path):
    book = xlrd.open_workbook(path, formatting_info=True, on_demand=False)
    out = []
    for si in range(book.nsheets):
        sh = book.sheet_by_index(si)
        out.append("sheet %d %s" % (si, json.dumps(sh.name, ensure_ascii=False)))
        for (r1, r2, c1, c2) in sorted(sh.merged_cells):
            out.append("merge %d %d %d %d %d" % (si, r1, r2 - 1, c1, c2 - 1))
        for r in sorted(sh.rowinfo_map):
            ri = sh.rowinfo_map[r]
            out.append("row %d %d height=%d custom=%d" % (si, r, ri.height, ri.height_mismatch))
        for c in sorted(sh.colinfo_map):
            ci = sh.colinfo_map[c]
            out.append("col %d %d width=%d px=%d" % (si, c, ci.width, pixels(ci.width)))
        for r in range(sh.nrows):
            for c in range(sh.row_len(r)):
                cell = sh.cell(r, c)
                if cell.ctype == xlrd.XL_CELL_EMPTY:
                    continue
                if cell.ctype == xlrd.XL_CELL_TEXT:
                    kind, value = "text", json.dumps(cell.value, ensure_ascii=False)
                elif cell.ctype == xlrd.XL_CELL_NUMBER:
                    kind, value = "number", repr(cell.value)
                elif cell.ctype == xlrd.XL_CELL_BLANK:
                    kind, value = "blank", "-"
                else:
                    kind, value = "other%d" % cell.ctype, repr(cell.value)
                xf = book.xf_list[cell.xf_index]
                font = book.font_list[xf.font_index]
                b = xf.border
                out.append(
                    "cell %d %d %d %s %s | font=%s,%d,%s h=%s v=%s wrap=%d border=%s,%s,%s,%s"
                    % (si, r, c, kind, value, font.name, font.height // 20,
                       "b" if font.bold else "n",
                       H_ALIGN.get(xf.alignment.hor_align, str(xf.alignment.hor_align)),
                       V_ALIGN.get(xf.alignment.vert_align, str(xf.alignment.vert_align)),
                       xf.alignment.text_wrapped,
                       LINE.get(b.left_line_style, "?"), LINE.get(b.right_line_style, "?"),
                       LINE.get(b.top_line_style, "?"), LINE.get(b.bottom_line_style, "?")))
    sys.stdout.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main(sys.argv[1])
