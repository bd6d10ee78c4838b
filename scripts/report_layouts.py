#!/usr/bin/env python3
"""Writes the standard layouts of the print modules as text-form files REPORT/PR_nnnn.HVSRPT.

Each layout is described below (title lines, address block, grids with their columns and sums);
the file carries its list's GUID. Run from the repository root after changing a description:
    python3 scripts/report_layouts.py
"""
import os
import sys

GUID = "{7E1A3C50-4B56-4C69-9B73-0000000000%02d}"


def q(text):
    """A string literal of the text form: printable ASCII quoted, anything else as #code."""
    out, run = [], ""
    for ch in text:
        if 32 <= ord(ch) < 127:
            run += "''" if ch == "'" else ch
        else:
            if run:
                out.append("'" + run + "'")
                run = ""
            out.append("#%d" % ord(ch))
    if run or not out:
        out.append("'" + run + "'")
    return "".join(out)


class W:
    def __init__(self):
        self.lines = []

    def add(self, indent, text):
        self.lines.append("  " * indent + text)


def text_item(w, level, text, left=0.0, top=0.0, width=0.0, size=None, bold=False, justify=None):
    memo = "[" in text
    w.add(2, "item")
    w.add(3, "Level = %d" % level)
    w.add(3, "ItemClass = '%s'" % ("ThvsPrintMemo" if memo else "ThvsPrintText"))
    if size:
        w.add(3, "Item.Font.Size = %d" % size)
    if bold:
        w.add(3, "Item.Font.Style = [fsBold]")
    if justify:
        w.add(3, "Item.Justify = %s" % justify)
    if left:
        w.add(3, "Item.Left = %.1f" % left)
    if top:
        w.add(3, "Item.Top = %.1f" % top)
    if width:
        w.add(3, "Item.Width = %.1f" % width)
    if memo:
        # only a memo replaces the [placeholders] of variables and fields
        w.add(3, "Item.Text.Strings = (")
        w.add(5, q(text) + ")")
    else:
        w.add(3, "Item.Text = %s" % q(text))
    w.add(2, "end")


def grid_item(w, level, table, columns, sums=None, group_sums=None, group_by=None, alt=None, top=0.0, left=0.0):
    """columns: (title, width, [fields], justify); sums: (title, width, field, kind)."""
    w.add(2, "item")
    w.add(3, "Level = %d" % level)
    w.add(3, "ItemClass = 'ThvsPrintGrid'")
    if level:
        w.add(3, "Item.Font.Size = 8")
    if alt:
        w.add(3, "Item.AlternativeText = %s" % q(alt))
    w.add(3, "Item.Bands = <>")
    w.add(3, "Item.Columns = <")
    for i, (title, width, fields, justify) in enumerate(columns):
        w.add(4, "item")
        w.add(5, "Titel = %s" % q(title))
        w.add(5, "Width = %.1f" % width)
        if justify:
            w.add(5, "Justify = %s" % justify)
        w.add(5, "Fields = <")
        for j, f in enumerate(fields):
            w.add(6, "item")
            w.add(7, "FieldName = %s" % q(table + "|" + f))
            w.add(6, "end" + (">" if j == len(fields) - 1 else ""))
        if not fields:
            w.lines[-1] += ">"
        w.add(4, "end" + (">" if i == len(columns) - 1 else ""))

    def sum_rows(name, rows):
        if not rows:
            w.add(3, "Item.%s = <>" % name)
            return
        w.add(3, "Item.%s = <" % name)
        w.add(4, "item")
        w.add(5, "Columns = <")
        for i, (title, width, field, kind) in enumerate(rows):
            w.add(6, "item")
            if title:
                w.add(7, "Titel = %s" % q(title))
            w.add(7, "Width = %.1f" % width)
            if kind not in ("crText", "ctValueGroupBy"):
                w.add(7, "Justify = pjRight")
            if field:
                w.add(7, "FieldName = %s" % q(table + "|" + field))
            w.add(7, "Typ = %s" % kind)
            w.add(6, "end" + (">" if i == len(rows) - 1 else ""))
        w.add(4, "end>")

    sum_rows("DetailSum", group_sums)
    sum_rows("Sum", sums)
    w.add(3, "Item.Table = %s" % q(table))
    if group_by:
        w.add(3, "Item.GroupBy = %s" % q(table + "|" + group_by))
    w.add(3, "Item.PrintTitel = True")
    if left:
        w.add(3, "Item.Left = %.1f" % left)
    if top:
        w.add(3, "Item.Top = %.1f" % top)
    w.add(2, "end")


def address_box(w, level, table, lines, left=0.0, top=0.0, width=9.0):
    w.add(2, "item")
    w.add(3, "Level = %d" % level)
    w.add(3, "ItemClass = 'ThvsPrintDBBox'")
    # the address heads the first page only; later pages keep the short head
    w.add(3, "Item.Visible = pvFirstLast")
    if left:
        w.add(3, "Item.Left = %.1f" % left)
    if top:
        w.add(3, "Item.Top = %.1f" % top)
    w.add(3, "Item.Width = %.1f" % width)
    w.add(3, "Item.Height = %.1f" % (0.5 * len(lines)))
    w.add(3, "Item.Table = %s" % q(table))
    w.add(2, "end")
    for i, line in enumerate(lines):
        text_item(w, level + 1, line, top=0.45 * i)


def layout(key, title_lines, content, landscape=False, address_table=None, address_lines=None):
    w = W()
    w.add(0, "object ThvsPrint")
    w.add(1, "GUID = %s" % q(GUID % key))
    w.add(1, "Page.Font.Name = 'Arial'")
    w.add(1, "Page.Font.Size = 9")
    # Height2 is the first page's head: it holds the address box; later pages only title and page line
    later = max(2.0, 0.8 + 0.5 * len(title_lines) + 0.2)
    first = max(later, 0.8 + 0.5 * len(address_lines) + 0.4) if address_table else later
    w.add(1, "Page.Head.Height = %.1f" % later)
    w.add(1, "Page.Head.Height2 = %.1f" % first)
    w.add(1, "Page.Foot.Height = 1.0")
    w.add(1, "Page.MarginLeft = 1.5")
    w.add(1, "Page.MarginRight = 1.0")
    w.add(1, "Page.MarginTop = 1.0")
    w.add(1, "Page.MarginBottom = 1.0")
    w.add(1, "Page.PaperFormat = pfA4")
    w.add(1, "Page.Orientation = %s" % ("poLandscape" if landscape else "poPortrait"))
    w.add(1, "HeadList = <")
    text_item(w, 0, "[Listenbez]", size=14, bold=True)
    for i, line in enumerate(title_lines):
        text_item(w, 0, line, top=0.8 + 0.5 * i)
    w.add(2, "item")
    w.add(3, "Level = 0")
    w.add(3, "ItemClass = 'ThvsPrintVariable'")
    w.add(3, "Item.Justify = pjRight")
    w.add(3, "Item.Text = 'Seite'")
    w.add(3, "Item.Variable = 'Pages'")
    w.add(3, "Item.AlwaysPrint = True")
    w.add(2, "end")
    if address_table:
        address_box(w, 0, address_table, address_lines, left=(17.0 if landscape else 10.0), top=0.8, width=9.0)
    w.lines[-1] += ">"
    w.add(1, "ContentList = <")
    content(w)
    w.lines[-1] += ">"
    w.add(1, "FootList = <")
    text_item(w, 0, "[Absender]", size=7)
    text_item(w, 0, "[Listenname] - [Date]", size=7, justify="pjRight")
    w.lines[-1] += ">"
    w.add(0, "end")
    return "\n".join(w.lines) + "\n"


ADDR = ["[qAdresse|NUMMER] [qAdresse|NAME1]", "[qAdresse|STRASSE]", "[qAdresse|PLZ] [qAdresse|ORT]"]
R = "pjRight"

# ---- dairy module: supplier lists ---------------------------------------------------------------
SUPPLIER = [("Nr.", 1.2, ["NUMMER"], None), ("Name", 4.0, ["NAME1"], None), ("Ort", 2.8, ["ORT"], None)]
MEANS = [("Fett", 1.2, ["MW_FETT"], R), ("Eiwei\u00df", 1.2, ["MW_EIW"], R), ("LAKT_FFT", 1.4, ["MW_LAKT_FFT"], R),
         ("Zellen", 1.4, ["GMW_ZELLEN"], R), ("Keime", 1.4, ["GMW_KEIME"], R), ("Gefrierp.", 1.6, ["MW_GPKT"], R),
         ("Hemmst.", 1.3, ["HEMM_ANZ"], R)]
CLASSES = [("GT-Kl.", 1.2, ["GT_KLASSE"], R), ("Bez.-Kl.", 1.3, ["BEZ_KLASSE"], R), ("S-Kl.", 1.1, ["S_KLASSE"], None),
           ("ZZ-Abzug", 1.5, ["ZZ_ABZUG"], None)]
COUNTS = [("Fett", 1.1, ["ANZ_FETT"], R), ("Eiwei\u00df", 1.2, ["ANZ_EIW"], R), ("Lakt.", 1.1, ["ANZ_LAKT"], R),
          ("FFT", 1.0, ["ANZ_FFT"], R), ("Zellen", 1.2, ["ANZ_ZELLEN"], R), ("Keime", 1.2, ["ANZ_KEIME"], R),
          ("Gefrierp.", 1.5, ["ANZ_GPKT"], R), ("Hemmst.", 1.3, ["ANZ_HEMM"], R)]
NOTIF = [("Not. ZZ", 1.4, ["N_ZZ"], R), ("ZZ seit", 1.5, ["NZZ_BEGINN"], None), ("ZZ MW1", 1.3, ["NZZ_MW1"], R),
         ("ZZ MW2", 1.3, ["NZZ_MW2"], R), ("ZZ MW3", 1.3, ["NZZ_MW3"], R), ("Not. KZ", 1.4, ["N_KZ"], R),
         ("KZ seit", 1.5, ["NKZ_BEGINN"], None), ("KZ MW1", 1.3, ["NKZ_MW1"], R), ("KZ MW2", 1.3, ["NKZ_MW2"], R),
         ("KZ MW3", 1.3, ["NKZ_MW3"], R)]
BEWPOS = [("Art", 2.4, ["ATYP"], None), ("P-Datum", 1.6, ["PDATUM"], None), ("Fett", 1.2, ["FETT"], R),
          ("Eiwei\u00df", 1.2, ["EIW"], R), ("LAKT_FFT", 1.4, ["LAKT_FFT"], R), ("Zellen", 1.4, ["ZELLEN"], R),
          ("Keime", 1.4, ["KEIME"], R), ("Gefrierp.", 1.6, ["GPKT"], R), ("Hemmst.", 1.4, ["HEMM"], R)]
COUNT_SUM = [("Anzahl Lieferanten", 8.0, None, "crText"), ("", 1.2, "NUMMER", "crCount")]


def supplier_list(columns, detail=False, landscape=False, extra_title=None, parameter=False, sums=True):
    def content(w):
        if parameter:
            # kind, condition and count as one text of the module
            grid_item(w, 0, "qListe_Art", [("Bedingung", 7.5, ["Parameter"], None)])
        grid_item(w, 0, "qLieferant", columns, sums=COUNT_SUM if sums else None, alt="Keine Lieferanten", top=0.3)
        if detail:
            grid_item(w, 1, "qBewPos", BEWPOS, left=1.2)
    titles = ["Monat: [Monat]"] + ([extra_title] if extra_title else [])
    return lambda key: layout(key, titles, content, landscape, "qAdresse", ADDR)


MASTER = [("Nr.", 1.2, ["NUMMER"], None), ("Name", 3.6, ["NAME1", "NAME2"], None), ("Stra\u00dfe", 3.6, ["STRASSE"], None),
          ("PLZ", 1.2, ["PLZ"], None), ("Ort", 3.0, ["ORT"], None), ("Telefon", 2.4, ["TEL1"], None),
          ("MLP-Nr.", 1.6, ["MLPNR"], None), ("EU-Nr.", 2.2, ["EUNR"], None)]

# ---- dairy module: results ------------------------------------------------------------------------
RESULT = [("Lief.", 1.1, ["L_NUMMER"], None), ("Name", 3.2, ["L_NAME1"], None), ("P-Datum", 1.5, ["PDATUM"], None),
          ("Menge", 1.4, ["MMENGE"], R), ("Fett", 1.1, ["FETT"], R), ("Eiwei\u00df", 1.2, ["EIW"], R),
          ("LAKT_FFT", 1.4, ["LAKT_FFT"], R), ("Zellen", 1.3, ["ZELLEN"], R), ("Keime", 1.3, ["KEIME"], R),
          ("Gefrierp.", 1.5, ["GPKT"], R), ("Hemmst.", 1.3, ["HEMM"], R)]
RESULT_SUM = [("Mittelwerte", 7.2, None, "crText"), ("", 1.4, "MMENGE", "crAverage"), ("", 1.1, "FETT", "crAverage"),
              ("", 1.2, "EIW", "crAverage"), ("", 1.4, "LAKT_FFT", "crAverage"), ("", 1.3, "ZELLEN", "crAverage"),
              ("", 1.3, "KEIME", "crAverage"), ("", 1.5, "GPKT", "crAverage")]
SINGLE = [("P-Datum", 1.6, ["PDATUM"], None), ("Zeit", 1.1, ["PZEIT"], None), ("Menge", 1.4, ["MMENGE"], R),
          ("Fett", 1.1, ["FETT"], R), ("Eiwei\u00df", 1.2, ["EIW"], R), ("Zellen", 1.3, ["ZELLEN"], R),
          ("Keime", 1.3, ["KEIME"], R), ("Gefrierp.", 1.5, ["GPKT"], R)]


def results(title, first, detail=False, date=RESULT[2]):
    def content(w):
        # the label spans the columns before the quantity
        label = sum(c[1] for c in first) + date[1]
        sums = [("Mittelwerte", label, None, "crText")] + RESULT_SUM[1:]
        grid_item(w, 0, "qUErg", first + [date] + RESULT[3:], sums=sums, alt="Keine Ergebnisse")
        if detail:
            grid_item(w, 1, "qUErg_EW", SINGLE, left=2.0)
    return lambda key: layout(key, [title], content, True, "qAdresse", ADDR)


DAY = RESULT[:2]
# the tanker file's name ("TOUR0002.MAK") needs its width
TOUR = [("Tour", 1.1, ["TOUR_ID"], R), ("Tankwagen", 3.0, ["TWAGEN"], None)] + RESULT[:2]
BATCH = [("Labordatei", 3.0, ["BATCHLAB"], None)] + RESULT[:2]

# ---- dairy module: billing, evaluations, additional analyses --------------------------------------
LETTERS = [("Nachricht", 3.2, ["ART_NAME"], None), ("Briefe", 1.3, ["VERSAND_BRIEF"], R), ("Preis", 1.6, ["BPREIS_BRIEF"], R),
           ("Faxe", 1.2, ["VERSAND_FAX"], R), ("Preis", 1.6, ["BPREIS_FAX"], R), ("E-Mails", 1.4, ["VERSAND_EMAIL"], R),
           ("Preis", 1.6, ["BPREIS_EMAIL"], R)]
LETTER_SUM = [("Summe", 3.2, None, "crText"), ("", 1.3, "VERSAND_BRIEF", "crSum"), ("", 1.6, "BPREIS_BRIEF", "crSum"),
              ("", 1.2, "VERSAND_FAX", "crSum"), ("", 1.6, "BPREIS_FAX", "crSum"), ("", 1.4, "VERSAND_EMAIL", "crSum"),
              ("", 1.6, "BPREIS_EMAIL", "crSum")]


def billing():
    def content(w):
        grid_item(w, 0, "qSelectLief", SUPPLIER, alt="Keine Nachrichten")
        grid_item(w, 1, "qBriefe_Lief", LETTERS, left=1.2)
        text_item(w, 0, "Gesamt", top=0.5, bold=True)
        grid_item(w, 0, "qBriefe_Sum", LETTERS, sums=LETTER_SUM)
    return lambda key: layout(key, ["Monat: [Monat]"], content, True, "qAdresse", ADDR)


def evaluation(group, caption):
    cols = SUPPLIER[:2] + [("[MMM]", 1.3, [group], R)] + [("[MMM%d]" % i, 1.3, ["%s_%d" % (group, i)], R) for i in range(1, 6)]
    cols += [("MW [MMM]", 1.6, [group + "_AMW"], R)] + [("MW [MMM%d]" % i, 1.6, ["%s_AMW_%d" % (group, i)], R) for i in range(1, 3)]

    def content(w):
        grid_item(w, 0, "qAnaLief", cols, sums=COUNT_SUM, alt="Keine Werte")
    return lambda key: layout(key, ["%s bis [MMMM]" % caption, "Monat: [Monat]"], content, True, "qAdresse", ADDR)


def additional(field, caption):
    cols = [("Barcode", 2.0, ["BARCODE"], None), ("P-Datum", 1.7, ["PDATUM"], None), ("Lieferant", 1.8, ["LIEF_NUMMER"], R),
            ("Menge", 1.5, ["MMENGE"], R), (caption, 2.0, [field], R)]

    def content(w):
        text_item(w, 0, "Datei: [qImpZuAnalyse|DNAME]")
        grid_item(w, 0, "qImpZuAnalyseEW", cols, sums=[("Mittel", 7.0, None, "crText"), ("", 2.0, field, "crAverage")],
                  alt="Keine Werte", top=0.3)
    return lambda key: layout(key, ["Import vom [qImpZuAnalyse|KORR]"], content, False, "qAdresse", ADDR)


LAYOUTS = {
    6: supplier_list(SUPPLIER + MEANS, detail=True, landscape=True),
    18: supplier_list(SUPPLIER + MEANS, detail=True, landscape=True),
    12: supplier_list(SUPPLIER + COUNTS, landscape=True, extra_title="Lieferanten mit zu wenig untersuchten Proben"),
    13: supplier_list(SUPPLIER + MEANS[:6] + CLASSES, landscape=True),
    19: supplier_list(SUPPLIER + MEANS[:6] + CLASSES, landscape=True),
    14: supplier_list(SUPPLIER[:2] + NOTIF, detail=True, landscape=True),
    20: supplier_list(SUPPLIER[:2] + NOTIF, detail=True, landscape=True),
    42: supplier_list(SUPPLIER[:2] + NOTIF, detail=True, landscape=True, extra_title="mit allen Proben"),
    21: supplier_list(SUPPLIER[:2] + NOTIF, detail=True, landscape=True),
    22: supplier_list(SUPPLIER[:2] + NOTIF, detail=True, landscape=True),
    43: supplier_list(SUPPLIER[:2] + NOTIF, detail=True, landscape=True, extra_title="mit allen Proben"),
    29: supplier_list(MASTER, landscape=True),
    41: supplier_list(SUPPLIER + COUNTS, landscape=True, parameter=True),
    # the examination day's list shows the sampling day only
    4: results("U-Datum: [U-Datum]", DAY, date=("P-Tag", 1.0, ["PT"], None)),
    7: results("P-Datum: [P-Datum]", DAY, detail=True),
    5: results("Tourenübernahme", TOUR),
    8: results("Tourenübernahme", TOUR, detail=True),
    39: results("Übernahme der Labordateien", BATCH),
    40: results("Übernahme der Labordateien", BATCH, detail=True),
    31: billing(),
    33: billing(),
    34: evaluation("ZZ", "Zellzahl"),
    35: evaluation("KZ", "Keimzahl"),
    44: evaluation("GPKT", "Gefrierpunkt"),
    53: additional("HARN", "Harnstoff"),
    54: additional("CLOST", "Clostridien"),
}

# ---- sample module: tours and laboratory files ----------------------------------------------------
SAMPLE_HEAD = [("Barcode", 1.9, ["BARCODE"], None), ("Molk./Lief.", 2.2, ["MOLK_LIEF_NR"], None),
               ("P-Datum", 1.5, ["PDATUM"], None), ("Menge", 1.4, ["MMENGE"], R)]
CONTENTS = [("Fett", 1.1, ["FETT"], R), ("V-Fett", 1.2, ["VFETT"], R), ("", 0.4, ["VFETT_ABW"], None),
            ("Eiwei\u00df", 1.2, ["EIW"], R), ("V-Eiw.", 1.2, ["VEIW"], R), ("", 0.4, ["VEIW_ABW"], None),
            ("LAKT_FFT", 1.4, ["LAKT_FFT"], R), ("Gefrierp.", 1.5, ["GPKT"], R)]
GERMS = [("Zellen", 1.3, ["ZELLEN"], R), ("V-Zellen", 1.5, ["VZELLEN"], R), ("", 0.4, ["VZELLEN_ABW"], None),
         ("Keime", 1.3, ["KEIME"], R), ("Hemmst.", 1.3, ["HEMM"], R)]
PLAIN_CONTENTS = [("Fett", 1.1, ["FETT"], R), ("Eiwei\u00df", 1.2, ["EIW"], R), ("LAKT_FFT", 1.4, ["LAKT_FFT"], R),
                  ("Gefrierp.", 1.5, ["GPKT"], R)]
PLAIN_GERMS = [("Zellen", 1.3, ["ZELLEN"], R), ("Keime", 1.3, ["KEIME"], R), ("Hemmst.", 1.3, ["HEMM"], R)]
REMARK = [("Bemerkung", 3.0, ["FEHLER"], None)]


def samples(head_table, head_lines, number, values):
    def content(w):
        grid_item(w, 0, "qProben", [number] + SAMPLE_HEAD + values + REMARK,
                  sums=[("Anzahl Proben", 2.7, None, "crText"), ("", 2.2, "BARCODE", "crCount")], alt="Keine Proben")
    def make(key):
        w_lines = head_lines
        return layout(key, w_lines, content, True, head_table,
                      ["[%s|NAME1]" % head_table if head_table == "qTour" else "Labordatei [qLabBatch|BATCH_LABOR]",
                       "[%s|UDATUM]" % head_table])
    return make


TOUR_NR = ("Nr.", 0.8, ["PNR_TW"], R)
LAB_NR = ("Nr.", 0.8, ["PNR_LAB"], R)
TOUR_TITLE = ["Tour [qTour|TOUR_NR] - Tankwagen [qTour|BATCH_TW]"]
LAB_TITLE = ["Labordatei [qLabBatch|BATCH_LABOR] vom [qLabBatch|UDATUM]"]

# ---- statistics and organisation -------------------------------------------------------------------
STAT_ROWS = [("Lieferanten je Monat", "LIEF%s_ANZ"), ("Durchschnitt Fett", "FETT%s_D"), ("Durchschnitt Eiwei\u00df", "EIW%s_D"),
             ("Zellzahl geom. Mittel", "ZZ%s_MW_G"), ("Zellzahl arithm. Mittel", "ZZ%s_MW_A"),
             ("Keimzahl geom. Mittel", "KZ%s_MW_G"), ("Gefrierpunkt Mittel", "GPKT%s_MW_A"),
             ("Zellzahl Klasse 1 (%)", "ZZ%s_KL1_ANT"), ("Zellzahl Klasse 2 (%)", "ZZ%s_KL2_ANT"),
             ("Zellzahl Klasse 3 (%)", "ZZ%s_KL3_ANT"), ("Zellzahl Klasse 4 (%)", "ZZ%s_KL4_ANT"),
             ("Zellzahl \u00fcber Grenzwert (%)", "ZZ%s_GW_ANT"), ("Keimzahl \u00fcber Grenzwert (%)", "KZ%s_GW_ANT"),
             ("Gefrierpunkt \u00fcber Grenzwert (%)", "GPKT_GW%s_ANT"), ("Hemmstoff positiv (%)", "HEMM_POS%s_ANT"),
             ("G\u00fcteklasse 1 (%)", "GT%s_KL1_ANT"), ("G\u00fcteklasse 2 (%)", "GT%s_KL2_ANT"),
             ("Bezahlklasse S (%)", "BEZ%s_KLS_ANT"), ("Bezahlklasse 1 (%)", "BEZ%s_KL1_ANT"), ("Bezahlklasse 2 (%)", "BEZ%s_KL2_ANT")]


def statistics():
    def content(w):
        w.add(2, "item")
        w.add(3, "Level = 0")
        w.add(3, "ItemClass = 'ThvsPrintDBBox'")
        # below the address block of the page head
        w.add(3, "Item.Top = 0.6")
        w.add(3, "Item.Height = %.1f" % (0.5 * (len(STAT_ROWS) + 1)))
        w.add(3, "Item.Table = 'qStatistik'")
        w.add(2, "end")
        text_item(w, 1, "alle Lieferanten", left=7.0, width=3.0, bold=True)
        text_item(w, 1, "MLP", left=10.5, width=3.0, bold=True)
        text_item(w, 1, "ohne MLP", left=14.0, width=3.0, bold=True)
        for i, (label, pattern) in enumerate(STAT_ROWS):
            top = 0.5 * (i + 1)
            text_item(w, 1, label, top=top, width=6.8)
            for j, s in enumerate(["", "_MLP", "_OHNEMLP"]):
                text_item(w, 1, "[qStatistik|%s]" % pattern.replace("%s", s), left=7.0 + 3.5 * j, top=top, width=3.0)
    return lambda key: layout(key, ["von [vonMonat] bis [bisMonat]"], content, False, "qAdresse", ADDR)


def dlg():
    cols = [("Nr.", 1.2, ["NUMMER"], None), ("Name", 4.0, ["NAME1"], None), ("Ort", 3.0, ["ORT"], None),
            ("Monate", 1.4, ["ANZ_MONATE"], R), ("Hemmst.", 1.4, ["ANZ_HEMM"], R), ("max. Keime", 2.0, ["MAX_K_MW"], R),
            ("max. Gefrierp.", 2.4, ["MAX_G_MW"], R)]

    def content(w):
        grid_item(w, 0, "qDLG", cols, sums=COUNT_SUM, alt="Keine Lieferanten")
    return lambda key: layout(key, ["von [vonMonat] bis [bisMonat]"], content, False, "qAdresse", ADDR)


def master_data():
    cols = [("Nr.", 1.4, ["NUMMER_S"], None), ("Kurzname", 2.6, ["KURZ"], None), ("Name", 4.0, ["NAME1", "NAME2"], None),
            ("Stra\u00dfe", 3.4, ["STRASSE"], None), ("PLZ", 1.3, ["PLZ"], None), ("Ort", 3.0, ["ORT"], None),
            ("Telefon", 2.6, ["TEL1"], None), ("Fax", 2.6, ["FAX"], None), ("E-Mail", 4.0, ["EMAIL"], None)]

    def content(w):
        grid_item(w, 0, "qAdressen", cols, sums=[("Anzahl Adressen", 8.0, None, "crText"), ("", 1.4, "KURZ", "crCount")],
                  alt="Keine Adressen")
    return lambda key: layout(key, ["Adresstyp: [Adresstyp]"], content, True)


LAYOUTS.update({
    9: samples("qTour", TOUR_TITLE, TOUR_NR, CONTENTS + GERMS),
    10: samples("qTour", TOUR_TITLE, TOUR_NR, CONTENTS),
    11: samples("qTour", TOUR_TITLE, TOUR_NR, GERMS),
    45: samples("qTour", TOUR_TITLE, TOUR_NR, PLAIN_CONTENTS + PLAIN_GERMS),
    46: samples("qTour", TOUR_TITLE, TOUR_NR, PLAIN_CONTENTS),
    47: samples("qTour", TOUR_TITLE, TOUR_NR, PLAIN_GERMS),
    36: samples("qLabBatch", LAB_TITLE, LAB_NR, CONTENTS + GERMS),
    37: samples("qLabBatch", LAB_TITLE, LAB_NR, CONTENTS),
    38: samples("qLabBatch", LAB_TITLE, LAB_NR, GERMS),
    48: samples("qLabBatch", LAB_TITLE, LAB_NR, PLAIN_CONTENTS + PLAIN_GERMS),
    49: samples("qLabBatch", LAB_TITLE, LAB_NR, PLAIN_CONTENTS),
    50: samples("qLabBatch", LAB_TITLE, LAB_NR, PLAIN_GERMS),
    17: master_data(),
    32: statistics(),
    51: dlg(),
})


# ---- supplier module: ratings, results and letters ------------------------------------------------
SUPPLIER_ADDR = ["[qLieferant|NAME1]", "[qLieferant|STRASSE]", "[qLieferant|PLZ] [qLieferant|ORT]"]
SUPPLIER_TITLE = ["Molkerei [qLieferant|M_NUMMER] - Lieferant [qLieferant|NUMMER]"]
RATING_LINES = ["Bewertungsstatus: [qBewert|BEW_STATUS]",
                "Fett [qBewert|MW_FETT] %   Eiwei\u00df [qBewert|MW_EIW] %   Gefrierpunkt [qBewert|MW_GPKT]",
                "Zellzahl (geom. Mittel) [qBewert|GMW_ZELLEN] Tsd./ml   Keimzahl (geom. Mittel) [qBewert|GMW_KEIME] Tsd./ml",
                "G\u00fcteklasse [qBewert|GT_KLASSE]   Bezahlklasse [qBewert|BEZ_KLASSE]   S-Klasse [qBewert|S_KLASSE]",
                "Notifizierung Zellzahl [qBewert|N_ZZ]   Keimzahl [qBewert|N_KZ]"]
POSITIONS = [("Art", 2.4, ["ATYP"], None), ("P-Datum", 1.7, ["PDATUM"], None), ("Fett", 1.2, ["FETT"], R),
             ("Eiwei\u00df", 1.3, ["EIW"], R), ("Zellzahl", 1.5, ["ZELLEN"], R), ("Keimzahl", 1.5, ["KEIME"], R),
             ("GPkt.", 1.4, ["GPKT"], R), ("Hemmst.", 1.4, ["HEMM"], None), ("BKZ", 1.4, ["P_BKZ"], None)]
HISTORY = [("Monat", 1.6, ["BDATUM"], None), ("Status", 2.2, ["BEW_STATUS"], None), ("Fett", 1.2, ["MW_FETT"], R),
           ("Eiwei\u00df", 1.3, ["MW_EIW"], R), ("Zellzahl", 1.5, ["GMW_ZELLEN_A"], R), ("Keimzahl", 1.5, ["GMW_KEIME_A"], R),
           ("GPkt.", 1.4, ["MW_GPKT"], R), ("Not. ZZ", 1.4, ["N_ZZ"], None), ("Not. KZ", 1.4, ["N_KZ"], None)]
SUPPLIER_RESULTS = [("P-Datum", 1.7, ["PDATUM"], None), ("Zeit", 1.1, ["PZEIT"], None), ("Menge", 1.4, ["MMENGE"], R),
                    ("Fett", 1.2, ["FETT"], R), ("Eiwei\u00df", 1.3, ["EIW"], R), ("Zellzahl", 1.5, ["ZELLEN"], R),
                    ("Keimzahl", 1.5, ["KEIME"], R), ("GPkt.", 1.4, ["GPKT"], R), ("Hemmst.", 1.4, ["HEMM"], None),
                    ("BKZ", 1.4, ["P_BKZ"], None)]


def supplier_rating(period, lines=True, grid=None):
    def content(w):
        if lines:
            for i, line in enumerate(RATING_LINES):
                text_item(w, 0, line, top=0.1 if i == 0 else 0.0)
        table, cols = grid
        grid_item(w, 0, table, cols, alt="Keine Werte vorhanden", top=0.3)
    return lambda key: layout(key, SUPPLIER_TITLE + [period], content, False, "qLieferant", SUPPLIER_ADDR)


def supplier_letter(paragraphs, grid=None):
    """A letter: the supplier's address, a salutation, the paragraphs and optionally a grid."""
    def content(w):
        text_item(w, 0, "Sehr geehrte Damen und Herren,", top=0.5)
        for p in paragraphs:
            text_item(w, 0, p, top=0.3)
        if grid:
            table, cols = grid
            grid_item(w, 0, table, cols, alt="Keine Werte vorhanden", top=0.3)
        text_item(w, 0, "Mit freundlichen Gr\u00fc\u00dfen", top=0.6)
        text_item(w, 0, "[Absender]", top=0.2)
    return lambda key: layout(key, SUPPLIER_TITLE, content, False, "qLieferant", SUPPLIER_ADDR)


def warning(kind, caption, field, unit):
    return supplier_letter([
        "in Ihrer Milchprobe vom [qAkt_UErg|PDATUM] wurde ein Wert f\u00fcr %s von [qAkt_UErg|%s]%s festgestellt." % (caption, field, unit),
        "Der Grenzwert (%s [WBrief GWVergl_%s] [WBrief GW_%s]) ist damit \u00fcberschritten." % (caption, kind, kind),
        "Bitte pr\u00fcfen Sie die Ursache umgehend."], ("qBewPos", POSITIONS))


def notification(caption, number_field, term_field, ban_field, exclusion=False):
    text = ("die Bewertung Ihrer Milch im Monat [Monat] ergibt f\u00fcr die %s einen Lieferausschluss." % caption if exclusion else
            "die Bewertung Ihrer Milch im Monat [Monat] ergibt f\u00fcr die %s die [qBewert|%s]. Notifizierung." % (caption, number_field))
    lines = [text]
    if not exclusion:
        lines.append("Wird der Grenzwert in den n\u00e4chsten [qBewert|%s] Monaten nicht eingehalten, gilt ab dem "
                     "[qBewert|%s] eine Liefersperre." % (term_field, ban_field))
    return supplier_letter(lines, ("qBewVerlauf", HISTORY))


LAYOUTS.update({
    1: supplier_rating("Monat: [Monat]", grid=("qBewPos", POSITIONS)),
    30: supplier_rating("Monat: [Monat]", grid=("qBewPos", POSITIONS)),
    52: supplier_rating("Monat: [Monat] (ohne Freigabeproben)", grid=("qBewPos", POSITIONS)),
    2: supplier_rating("von [vonMonat] bis [bisMonat]", lines=False, grid=("qBewVerlauf", HISTORY)),
    3: supplier_rating("von [vonMonat] bis [bisMonat]", lines=False, grid=("qUErg", SUPPLIER_RESULTS)),
    15: warning("ZZ", "die Zellzahl", "ZELLEN", " Tsd./ml"),
    16: warning("KZ", "die Keimzahl", "KEIME", " Tsd./ml"),
    23: warning("GPkt.", "den Gefrierpunkt", "GPKT", " \u00b0C"),
    24: warning("Hemm.", "Hemmstoffe", "HEMM", ""),
    25: notification("Zellzahl", "N_ZZ_NR", "N_ZZ_FRIST", "N_ZZ_SPERRE"),
    26: notification("Keimzahl", "N_KZ_NR", "N_KZ_FRIST", "N_KZ_SPERRE"),
    27: notification("Zellzahl", "N_ZZ_NR", "N_ZZ_FRIST", "N_ZZ_SPERRE", exclusion=True),
    28: notification("Keimzahl", "N_KZ_NR", "N_KZ_FRIST", "N_KZ_SPERRE", exclusion=True),
})


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    folder = os.path.join(root, "REPORT")
    os.makedirs(folder, exist_ok=True)
    keys = [int(a) for a in sys.argv[1:]] or sorted(LAYOUTS)
    for key in keys:
        with open(os.path.join(folder, "PR_%04d.HVSRPT" % key), "w", encoding="ascii", newline="\n") as f:
            f.write(LAYOUTS[key](key))


if __name__ == "__main__":
    main()
