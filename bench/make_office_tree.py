#!/usr/bin/env python3
"""Writes a tree of office files for the benchmark of the stored file types: about a third (by
size) of files that compress well (txt, csv and old office binaries doc and xls), the rest files
that are compressed already (docx and xlsx as the zip containers of XML they are, pdf with
deflated page streams, jpg with an entropy-coded body of random bytes, zip of text). The same
seed gives the same tree.

usage: make_office_tree.py FOLDER MEGABYTES
"""
import io
import os
import random
import sys
import zipfile
import zlib

folder, megabytes = sys.argv[1], float(sys.argv[2])
rng = random.Random(30)
WORDS = ("отчёт договор счёт поставка оплата клиент склад остаток заявка акт сверка период "
         "квартал итого сумма налог цена количество менеджер отдел филиал report invoice total "
         "order customer amount balance date status").split()


def prose(size):
    out = []
    length = 0
    while length < size:
        line = " ".join(rng.choice(WORDS) for _ in range(rng.randint(6, 14))) + ".\n"
        out.append(line)
        length += len(line.encode())
    return "".join(out).encode()[:size]


def table(size):
    out = []
    length = 0
    while length < size:
        line = (f"{rng.randint(1, 99999)};2024-{rng.randint(1, 12):02d}-{rng.randint(1, 28):02d};"
                f"{rng.choice(WORDS)};{rng.randint(1, 500)};{rng.randint(100, 999999) / 100:.2f}\n")
        out.append(line)
        length += len(line)
    return "".join(out).encode()[:size]


def old_office(size):
    # Sectors of a compound file: text runs between zero padding and small binary records.
    out = bytearray()
    while len(out) < size:
        out += prose(rng.randint(300, 1500))
        out += bytes(rng.randint(64, 512))
        out += bytes(rng.randint(0, 255) for _ in range(rng.randint(16, 64)))
    return bytes(out[:size])


def office_xml(size, kind):
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w", zipfile.ZIP_DEFLATED) as archive:
        archive.writestr("[Content_Types].xml", '<?xml version="1.0"?><Types/>')
        body = prose(size * 4) if kind == "docx" else table(size * 4)
        archive.writestr("word/document.xml" if kind == "docx" else "xl/worksheets/sheet1.xml",
                         b"<w:document><w:body>" + body + b"</w:body></w:document>")
    return buffer.getvalue()


def pdf(size):
    out = bytearray(b"%PDF-1.7\n")
    n = 1
    while len(out) < size:
        stream = zlib.compress(prose(rng.randint(20000, 80000)), 6)
        out += (f"{n} 0 obj\n<< /Length {len(stream)} /Filter /FlateDecode >>\nstream\n").encode()
        out += stream + b"\nendstream\nendobj\n"
        n += 1
    return bytes(out) + b"%%EOF\n"


def jpg(size):
    return b"\xff\xd8\xff\xe0\x00\x10JFIF\x00" + rng.randbytes(size) + b"\xff\xd9"


def zip_of_text(size):
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w", zipfile.ZIP_DEFLATED) as archive:
        for i in range(4):
            archive.writestr(f"part{i}.txt", prose(size))
    return buffer.getvalue()


# Kind, its share of the bytes, the range of one file's size (KB), the maker.
KINDS = [
    ("txt", 0.10, (4, 200), prose), ("csv", 0.10, (20, 800), table),
    ("doc", 0.07, (30, 600), old_office), ("xls", 0.06, (30, 900), old_office),
    ("docx", 0.17, (20, 600), lambda s: office_xml(s, "docx")),
    ("xlsx", 0.13, (20, 900), lambda s: office_xml(s, "xlsx")),
    ("pdf", 0.15, (50, 2000), pdf), ("jpg", 0.14, (100, 3000), jpg),
    ("zip", 0.08, (100, 4000), zip_of_text),
]
total = {kind: 0 for kind, *_ in KINDS}
for kind, share, (low, high), make in KINDS:
    goal = share * megabytes * 1024 * 1024
    n = 0
    while total[kind] < goal:
        data = make(rng.randint(low, high) * 1024)
        sub = os.path.join(folder, f"Отдел{n % 7 + 1}", f"{2019 + n % 6}")
        os.makedirs(sub, exist_ok=True)
        with open(os.path.join(sub, f"{kind}_{n:05d}.{kind}"), "wb") as out:
            out.write(data)
        total[kind] += len(data)
        n += 1
print(" ".join(f"{kind} {size / 1048576:.1f} MB" for kind, size in total.items()))
print(f"total {sum(total.values()) / 1048576:.1f} MB")
