#!/usr/bin/python3
"""Writes the same small workbook as tests/fixtures/workbook/sample.xls (BIFF8, through
Debian's python3-xlwt) and sample.xlsx (hand-written XML parts in a zip), so that the
tests can check that both readers see the same cells.

Run once after changing the content:  /usr/bin/python3 tools/make-workbook-fixtures.py
"""
import datetime
import os
import sys
import zipfile
from xml.sax.saxutils import escape, quoteattr

import xlwt

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "fixtures", "workbook")

D = datetime.datetime

# Many distinct names, so that the .xls shared-string table runs over several CONTINUE
# records and some strings are split between two of them.
SURNAMES = "赵钱孙李周吴郑王冯陈褚卫蒋沈韩杨朱秦尤许何吕施张孔曹严华金魏陶姜"
GIVEN = "伟芳娜秀英敏静丽强磊军洋勇艳杰娟涛明超秀兰霞平刚桂英华"


def names(n):
    out = []
    for i in range(n):
        s = SURNAMES[i % len(SURNAMES)]
        g = GIVEN[(i // len(SURNAMES)) % len(GIVEN)] + GIVEN[(i * 7) % len(GIVEN)]
        out.append("%s%s%d" % (s, g, i))
    return out


def student_rows():
    rows = [["序号", "姓名", "性别", "数学", "语文", "入学日期", "备注", "住校"]]
    people = names(1200)
    for i, name in enumerate(people):
        rows.append([i + 1, name, "男" if i % 2 else "女", 60 + (i * 37) % 41 + (0.5 if i % 3 == 0 else 0),
                     (i * 13) % 100, D(2024, 9, 1) if i % 5 else D(2024, 9, 1, 8, 30),
                     "1班，2班" if i == 3 else ("a b" if i == 4 else ""), bool(i % 2)])
    rows.append([])  # an empty row, then a stray row below it
    rows.append([None, "后面的行", None, 20230101001, 0.1 + 0.2, -3.25])
    return rows


SHEETS = [
    ("学生名单", 0, student_rows()),
    ("隐藏表", 1, [["x", 1], [None, "y"]]),
    ("目标班级", 2, [[], [], [], [None, None, None, "名 称", "班额指定"],
                     [None, None, None, "1班", 45], [None, None, None, "2班", None]]),
    ("空表", 0, []),
]


def write_xls(path):
    wb = xlwt.Workbook(encoding="utf-8")
    date_style = xlwt.easyxf(num_format_str="yyyy-mm-dd")
    datetime_style = xlwt.easyxf(num_format_str="yyyy-mm-dd hh:mm:ss")
    for name, visibility, rows in SHEETS:
        ws = wb.add_sheet(name)
        ws.visibility = visibility
        for r, row in enumerate(rows):
            for c, v in enumerate(row):
                if v is None or v == "":
                    continue
                if isinstance(v, D):
                    ws.write(r, c, v, datetime_style if v.hour else date_style)
                else:
                    ws.write(r, c, v)
    wb.save(path)


def col_name(c):
    s = ""
    c += 1
    while c:
        c, rem = divmod(c - 1, 26)
        s = chr(65 + rem) + s
    return s


def excel_serial(d):
    delta = d - D(1899, 12, 30)
    return delta.days + delta.seconds / 86400.0


def write_xlsx(path):
    strings, index = [], {}

    def sst(s):
        if s not in index:
            index[s] = len(strings)
            strings.append(s)
        return index[s]

    sheet_xml = []
    for name, visibility, rows in SHEETS:
        out = ['<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
               '<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">'
               '<dimension ref="A1"/><sheetData>']
        for r, row in enumerate(rows):
            cells = []
            for c, v in enumerate(row):
                if v is None or v == "":
                    continue
                ref = "%s%d" % (col_name(c), r + 1)
                if isinstance(v, bool):
                    cells.append('<c r="%s" t="b"><v>%d</v></c>' % (ref, v))
                elif isinstance(v, D):
                    cells.append('<c r="%s" s="%d"><v>%r</v></c>' % (ref, 2 if v.hour else 1, excel_serial(v)))
                elif isinstance(v, (int, float)):
                    cells.append('<c r="%s"><v>%r</v></c>' % (ref, v))
                else:
                    cells.append('<c r="%s" t="s"><v>%d</v></c>' % (ref, sst(v)))
            out.append('<row r="%d">%s</row>' % (r + 1, "".join(cells)))
        out.append("</sheetData></worksheet>")
        sheet_xml.append("".join(out))

    states = {0: "", 1: ' state="hidden"', 2: ' state="veryHidden"'}
    workbook = ['<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
                '<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" '
                'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">'
                '<workbookPr/><sheets>']
    for i, (name, visibility, _) in enumerate(SHEETS):
        workbook.append('<sheet name=%s sheetId="%d"%s r:id="rId%d"/>'
                        % (quoteattr(name), i + 1, states[visibility], i + 1))
    workbook.append("</sheets></workbook>")

    rels = ['<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
            '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">']
    wsType = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet"
    for i in range(len(SHEETS)):
        # One absolute target, the others relative, as different writers do.
        target = "/xl/worksheets/sheet%d.xml" % (i + 1) if i == 1 else "worksheets/sheet%d.xml" % (i + 1)
        rels.append('<Relationship Id="rId%d" Type="%s" Target="%s"/>' % (i + 1, wsType, target))
    n = len(SHEETS)
    rels.append('<Relationship Id="rId%d" Type="http://schemas.openxmlformats.org/officeDocument/2006/'
                'relationships/sharedStrings" Target="sharedStrings.xml"/>' % (n + 1))
    rels.append('<Relationship Id="rId%d" Type="http://schemas.openxmlformats.org/officeDocument/2006/'
                'relationships/styles" Target="styles.xml"/>' % (n + 2))
    rels.append("</Relationships>")

    shared = ['<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
              '<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count="%d" uniqueCount="%d">'
              % (len(strings), len(strings))]
    for s in strings:
        shared.append('<si><t xml:space="preserve">%s</t></si>' % escape(s))
    shared.append("</sst>")

    styles = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
              '<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">'
              '<numFmts count="1"><numFmt numFmtId="164" formatCode="yyyy\\-mm\\-dd\\ hh:mm:ss"/></numFmts>'
              '<cellStyleXfs count="1"><xf numFmtId="0"/></cellStyleXfs>'
              '<cellXfs count="3"><xf numFmtId="0"/><xf numFmtId="14" applyNumberFormat="1"/>'
              '<xf numFmtId="164" applyNumberFormat="1"/></cellXfs></styleSheet>')

    content_types = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
                     '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
                     '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
                     '<Default Extension="xml" ContentType="application/xml"/></Types>')
    root_rels = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
                 '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
                 '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/'
                 'relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>')

    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("[Content_Types].xml", content_types)
        z.writestr("_rels/.rels", root_rels)
        z.writestr("xl/workbook.xml", "".join(workbook))
        z.writestr("xl/_rels/workbook.xml.rels", "".join(rels))
        z.writestr("xl/sharedStrings.xml", "".join(shared))
        z.writestr("xl/styles.xml", styles)
        for i, xml in enumerate(sheet_xml):
            z.writestr("xl/worksheets/sheet%d.xml" % (i + 1), xml)


def main():
    os.makedirs(OUT, exist_ok=True)
    write_xls(os.path.join(OUT, "sample.xls"))
    write_xlsx(os.path.join(OUT, "sample.xlsx"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
