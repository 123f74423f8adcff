#!/usr/bin/env python3
"""make_scan_tree.py TREE: a tree of 200,000 empty files in 20,000 folders for the folder scan
benchmark: 20 top folders, 50 below each, 19 below each of those (20,020 folders in all), ten
files in every folder below the top, with 40 extensions in mixed case."""
import os
import sys

root = sys.argv[1]
exts = [e for base in ("doc", "txt", "pdf", "xls", "jpg", "png", "zip", "bak", "tmp", "log",
                       "csv", "xml", "html", "mp3", "avi", "cfg", "ini", "dat", "db", "json")
        for e in (base, base.upper())]
files = 0
for a in range(20):
    for b in range(50):
        middle = os.path.join(root, f"a{a:02}", f"b{b:02}")
        for c in range(20):
            folder = middle if c == 19 else os.path.join(middle, f"c{c:02}")
            os.makedirs(folder, exist_ok=True)
            for f in range(10):
                if files == 200000:
                    break
                open(os.path.join(folder, f"file{f}.{exts[(files * 7) % len(exts)]}"), "w").close()
                files += 1
folders = sum(len(d) for _, d, _ in os.walk(root))
print(f"{files} files in {folders} folders below {root}")
