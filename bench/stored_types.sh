#!/usr/bin/env bash
# The stored file types with the real archiver: batch runs of one task over a generated tree of
# office files (bench/make_office_tree.py), packed and tested by /usr/bin/rar, once with a
# configuration file without StoredTypes (the old list) and once with the list that a new
# configuration gets; time (hyperfine: a warm-up, then 5 runs each, the archive removed and the
# configuration restored before each run) and the archive's size.
#
#   bench/stored_types.sh [MEGABYTES [BUILD]]      defaults: 100 build/release
set -euo pipefail
megabytes=${1:-100}
build=$(cd "${2:-build/release}" && pwd)
source_dir=$(cd "$(dirname "$0")/.." && pwd)
[ -x /usr/bin/rar ] || { echo "no /usr/bin/rar: scripts/bootstrap installs it where it can be had"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The list that a configuration made at the first start holds (kModernStoredTypes).
modern='*.rar;*.arj;*.zip;*.jpg;*.jpeg;*.mp3;*.cab;*.docx;*.xlsx;*.pptx;*.odt;*.ods;*.odp;*.pdf;*.png;*.7z;*.gz;*.xz;*.bz2;*.zst;*.mp4;*.mkv;*.mov;*.webm;*.m4a;*.ogg;*.flac;*.heic;*.webp'

echo "== the tree"
python3 "$source_dir/bench/make_office_tree.py" "$work/tree" "$megabytes"
find "$work/tree" -type f | wc -l | sed 's/$/ files/'

prepare=()
commands=()
for name in old modern; do
  dir=$work/$name
  mkdir -p "$dir/program" "$dir/backup"
  cp "$build/src/app/rezerv" "$dir/program/"
  ln -s /usr/bin/rar "$dir/program/rar"
  python3 "$source_dir/bench/make_batch_config.py" "$dir/program" "$dir/backup/" 1 0 due
  sed -i "s|^Directory=.*\r\$|Directory=\"$work/tree\"\r|" "$dir/program/Backup.cfg"
  if [ "$name" = modern ]; then
    sed -i "s|^MailReportDetails=0\r\$|&\nStoredTypes=$modern\r|" "$dir/program/Backup.cfg"
  fi
  cp "$dir/program/Backup.cfg" "$dir/Backup.cfg.orig"
  prepare+=(--prepare "sh -c \"cp '$dir/Backup.cfg.orig' '$dir/program/Backup.cfg'; rm -rf '$dir/program/Backup.log' '$dir/backup/Daily'\"")
  commands+=(-n "$name list" "$dir/program/rezerv")
done

echo "== batch runs: one task over the tree, packed and tested by the real rar"
hyperfine -N --warmup 1 --runs 5 --export-json "$work/runs.json" "${prepare[@]}" "${commands[@]}"

for name in old modern; do
  iconv -f cp1251 -t utf-8 "$work/$name/program/Backup.log" | grep -- 'Размер\|успешно\|ОШИБКА' |
    sed "s/^/$name: /" || true
done
python3 - "$work" <<'EOF'
import glob, json, os, sys
work = sys.argv[1]
runs = {r["command"].split()[0]: r for r in json.load(open(f"{work}/runs.json"))["results"]}
size = {name: os.path.getsize(glob.glob(f"{work}/{name}/backup/Daily/*/*.rar")[0])
        for name in ("old", "modern")}
for name in ("old", "modern"):
    r = runs[name]
    print(f"{name:7} wall {r['mean']:.3f} s (min {r['min']:.3f}), CPU user+system "
          f"{r['user'] + r['system']:.3f} s, archive {size[name]} bytes")
o, m = runs["old"], runs["modern"]
print(f"modern/old: wall {m['mean'] / o['mean']:.2f}x (min {m['min'] / o['min']:.2f}x), "
      f"CPU {(m['user'] + m['system']) / (o['user'] + o['system']):.2f}x, "
      f"size {100 * (size['modern'] - size['old']) / size['old']:+.2f} %")
EOF
