#!/usr/bin/env python3
"""Writes the sample header and detail files of both layouts.

The files are fixed-column text with CR LF line ends, as the distributor
sends them. Column positions are written out here on their own (1-based
start, length), so that the samples check the program's layout tables
rather than repeat them. Run from anywhere; the files land beside this
script in new/ and old/.
"""
from decimal import Decimal, ROUND_HALF_EVEN
from pathlib import Path

HERE = Path(__file__).resolve().parent

# (start, length) per layout; every column after the document number starts
# two characters earlier in the old layout.
LAYOUTS = {
    "new": {
        "header": {"rt": (1, 2), "doc": (3, 12), "salesman": (15, 4), "retailer": (19, 8),
                   "date": (28, 19), "name": (47, 96), "a": (143, 21), "b": (164, 21),
                   "net": (185, 21), "c": (206, 21)},
        "detail": {"rt": (1, 2), "doc": (3, 12), "product": (15, 8), "seq": (23, 5),
                   "cases": (28, 22), "pieces": (50, 22), "g": (72, 21), "d": (93, 21),
                   "net": (114, 21), "tax": (135, 22), "t": (157, 21)},
    },
    "old": {
        "header": {"rt": (1, 2), "doc": (3, 10), "salesman": (13, 4), "retailer": (17, 8),
                   "date": (26, 19), "name": (45, 96), "a": (141, 21), "b": (162, 21),
                   "net": (183, 21), "c": (204, 21)},
        "detail": {"rt": (1, 2), "doc": (3, 10), "product": (13, 8), "seq": (21, 5),
                   "cases": (26, 22), "pieces": (48, 22), "g": (70, 21), "d": (91, 21),
                   "net": (112, 21), "tax": (133, 22), "t": (155, 21)},
    },
}

TAX_RATE = Decimal("0.06")
CENT = Decimal("0.01")


def money(v):
    return Decimal(v).quantize(CENT, rounding=ROUND_HALF_EVEN)


def place(fields, columns):
    width = max(s + n - 1 for s, n in columns.values())
    line = [" "] * width
    for key, text in fields.items():
        start, length = columns[key]
        if len(text) > length:
            raise ValueError(f"{key}: {text!r} is wider than {length}")
        text = text.rjust(length) if key in ("a", "b", "c", "net", "g", "d", "t", "cases", "pieces", "tax", "seq") else text.ljust(length)
        line[start - 1:start - 1 + length] = text
    return "".join(line).rstrip()


def amount_text(v):
    return f"{money(v):.2f}"


def qty_text(v):
    return "" if v is None else f"{Decimal(v):.4f}"


# A line: product, cases, pieces, gross G, discount D, zero-rated?
# The tax amount T is 6% of G - D unless zero-rated.
class L:
    def __init__(self, product, cases, pieces, gross, disc="0", zero=False):
        self.product, self.cases, self.pieces = product, cases, pieces
        self.gross, self.disc, self.zero = money(gross), money(disc), zero

    @property
    def net(self):
        return self.gross - self.disc

    @property
    def tax(self):
        return Decimal("0.00") if self.zero else money(self.net * TAX_RATE)


# A document: record type, number (new, old), retailer, name, date mmddyyyy,
# lines, and an extra amount C that the header adds to (A - B).
class D:
    def __init__(self, rt, new_no, old_no, retailer, name, date, lines, c="0"):
        self.rt, self.new_no, self.old_no = rt, new_no, old_no
        self.retailer, self.name, self.date, self.lines = retailer, name, date, lines
        self.c = money(c)


DOCUMENTS = [
    # Good: one line with cases only, one with pieces only.
    D("01", "IV2401001", "2401001", "R1001", "ANGGERIK MINI MARKET", "01152024",
      [L("MD100001", "2", "0", "48.00"), L("MD100002", "0", "5", "12.50")]),
    # Good: cases and pieces on one line (24 to the case), a discount, a zero-rated line.
    D("01", "IV2401002", "2401002", "R1002", "BINTANG JAYA TRADING", "01152024",
      [L("MD100005", "1", "6", "75.00", "3.75"), L("MD100010", "0", "3", "9.00", zero=True)]),
    # Unknown retailer.
    D("01", "IV2401003", "2401003", "R9999", "KEDAI TIADA NAMA", "01162024",
      [L("MD100003", "1", "0", "24.00")]),
    # Good: retailer codes whose customer remarks are in another letter case;
    # an item without a case unit, with cases and pieces.
    D("01", "IV2401004", "2401004", "R1003", "CAHAYA STORE", "01162024",
      [L("MD100004", "3", None, "72.00"), L("MD100015", "1", "2", "30.00")]),
    D("01", "IV2401005", "2401005", "RT1005", "EMBUN RETAIL", "01172024",
      [L("MD100007", "0", "12", "36.00", "1.80")]),
    # Unknown product on the second line.
    D("01", "IV2401006", "2401006", "R1004", "DELIMA SUPERMARKET", "01172024",
      [L("MD100008", "2", "0", "96.00"), L("MD999999", "0", "4", "10.00")]),
    # Rounding difference: the document amount is 0.02 above the line amounts.
    D("01", "IV2401007", "2401007", "R1007", "GEMILANG MART", "01182024",
      [L("MD100011", "0", "7", "11.11"), L("MD100012", "0", "7", "22.22")], c="0.02"),
    # Two documents with the same number.
    D("01", "IV2401008", "2401008", "R1010", "KENANGA HYPERMART", "01182024",
      [L("MD100013", "5", "0", "150.00")]),
    D("01", "IV2401008", "2401008", "R1001", "ANGGERIK MINI MARKET", "01192024",
      [L("MD100014", "0", "10", "25.00")]),
    # Credit notes (and the old layout's sales orders).
    D("02", "CN2401001", "2402001", "R1001", "ANGGERIK MINI MARKET", "01202024",
      [L("MD100001", "0", "2", "4.80")]),
    D("02", "CN2401002", "2402002", "R1002", "BINTANG JAYA TRADING", "01202024",
      [L("MD100006", "1", "0", "24.00", "1.20"), L("MD100009", "0", "2", "6.00", zero=True)]),
]


def header_line(layout, doc):
    gross = sum(l.gross for l in doc.lines)
    disc = sum(l.disc for l in doc.lines)
    return place({
        "rt": doc.rt,
        "doc": doc.new_no if layout == "new" else doc.old_no,
        "salesman": "S01",
        "retailer": doc.retailer,
        "date": doc.date + " 00:00:00",
        "name": doc.name,
        "a": amount_text(gross),
        "b": amount_text(disc),
        "net": amount_text(gross - disc),
        "c": amount_text(doc.c),
    }, LAYOUTS[layout]["header"])


def detail_line(layout, doc, seq, line):
    return place({
        "rt": doc.rt,
        "doc": doc.new_no if layout == "new" else doc.old_no,
        "product": line.product,
        "seq": str(seq),
        "cases": qty_text(line.cases),
        "pieces": qty_text(line.pieces),
        "g": amount_text(line.gross),
        "d": amount_text(line.disc),
        "net": amount_text(line.net),
        "tax": "0" if line.zero else "1",
        "t": amount_text(line.tax),
    }, LAYOUTS[layout]["detail"])


def write(path, lines):
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_bytes("".join(l + "\r\n" for l in lines).encode("ascii"))


def main():
    for layout in LAYOUTS:
        header = [header_line(layout, d) for d in DOCUMENTS]
        detail = []
        for d in DOCUMENTS:
            # Both documents numbered IV2401008 carry their own lines; a line
            # shows under every document of its number.
            for seq, line in enumerate(d.lines, 1):
                detail.append(detail_line(layout, d, seq, line))
        write(HERE / layout / "SLHDR.csv", header)
        write(HERE / layout / "SLDTL.csv", detail)


if __name__ == "__main__":
    main()
