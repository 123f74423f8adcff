#!/usr/bin/env python3
"""make_scan_tree.py TREE [TOPS]: a tree for the folder scan benchmark: TOPS top folders (50 by
default), the source folders of the task, each with 20 folders below it and 19 below each of
those (400 folders per top folder, 20,050 in all for 50), ten empty files in every folder below
the top (4,000 per top folder, 200,000 for 50), with 40 extensions in mixed case."""
import os
import sys

root = sys.argv[1]
tops = int(sys.argv[2]) if len(sys.argv) > 2 else 50
exts = [e for base in ("doc", "txt", "pdf", "xls", "jpg", "png", "zip", "bak", "tmp", "log",
                       "csv", "xml", "html", "mp3", "avi", "cfg", "ini", "dat", "db", "json")
        for e in (base, base.upper())]
files = 0
for a in range(tops):
    for b in range(20):
        middle = os.path.join(root, f"a{a:03}", f"b{b:02}")
        for c in range(20):
            folder = middle if c == 19 else os.path.join(middle, f"c{c:02}")
            os.makedirs(folder, exist_ok=True)
            for f in range(10):
                open(os.path.join(folder, f"file{f}.{exts[(files * 7) % len(exts)]}"), "w").close()
                files += 1
folders = sum(len(d) for _, d, _ in os.walk(root))
print(f"{files} files in {folders} folders below {root}")
