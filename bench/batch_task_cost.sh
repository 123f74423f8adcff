#!/usr/bin/env bash
# A run's own CPU per archived task beyond its archiver spawns, for one build or for a build and
# its baseline in the same hyperfine runs:
#
#   bench/batch_task_cost.sh ROUNDS BUILD [BASELINE_BUILD]      e.g. 3 build/release /tmp/base/build/release
#
# Each build's rezerv runs 1,000 switched-on tasks, all due, no planned operations, each archived
# and tested by the cheapest archiver (rezerv_cheapest_rar), in a program folder of its own; beside
# them rezerv_spawn_loop makes the 2,000 bare spawns of that archiver (System::RunProcess) that
# the run makes. Every round is one hyperfine run of all the commands (a warm-up, then 5 runs each,
# the configuration and the log restored before each run). The figure is the CPU time (user +
# system, the children's included, as hyperfine reports it) of the run less that of the spawns,
# divided by the 1,000 tasks; it prints each round's and the median over the rounds.
#
# RECORDS=100000 adds that many planned operations, none due; STUCK=1 adds two due today that can
# never be carried out (make_batch_config.py's "stuck"), which every task's call then meets.
set -euo pipefail
[ $# -ge 2 ] || { sed -n '2,9p' "$0"; exit 2; }
rounds=$1
shift
source_dir=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

names=(now baseline)
commands=()
prepare=""
for i in $(seq 0 $(($# - 1))); do
  build=$(cd "${@:$((i + 1)):1}" && pwd)
  dir=$work/${names[$i]}
  mkdir -p "$dir/program" "$dir/backup"
  cp "$build/src/app/rezerv" "$dir/program/"
  cp "$build/bench/rezerv_cheapest_rar" "$dir/program/rar"
  python3 "$source_dir/bench/make_batch_config.py" "$dir/program" "$dir/backup/" 1000 \
    "${RECORDS:-0}" due ${STUCK:+stuck}
  cp "$dir/program/Backup.cfg" "$dir/Backup.cfg.orig"
  prepare+="cp '$dir/Backup.cfg.orig' '$dir/program/Backup.cfg'; rm -f '$dir/program/Backup.log'; "
  commands+=(-n "${names[$i]}" "$dir/program/rezerv")
done
spawn_loop=$(cd "$1" && pwd)/bench/rezerv_spawn_loop
commands+=(-n spawns "$spawn_loop 2000 $work/now/program/rar t x")

for round in $(seq 1 "$rounds"); do
  hyperfine -N --warmup 1 --runs 5 --style none --export-json "$work/round$round.json" \
    --prepare "sh -c \"$prepare\"" "${commands[@]}" >/dev/null
done

python3 - "$work" "$rounds" <<'EOF'
import json, statistics, sys
work, rounds = sys.argv[1], int(sys.argv[2])
figures = {}
for n in range(1, rounds + 1):
    results = {r["command"]: r for r in json.load(open(f"{work}/round{n}.json"))["results"]}
    cpu = {name: r["user"] + r["system"] for name, r in results.items()}
    line = [f"round {n}:"]
    for name, r in results.items():
        line.append(f"{name} {cpu[name]:.3f} s CPU ({r['mean']:.2f} s ± {r['stddev']:.2f} s wall)")
    print("  ".join(line))
    for name in cpu:
        if name != "spawns":
            # Seconds over 1,000 tasks: milliseconds per task.
            figures.setdefault(name, []).append(cpu[name] - cpu["spawns"])
for name, values in figures.items():
    shown = ", ".join(f"{v:.2f}" for v in values)
    print(f"{name}: {statistics.median(values):.2f} ms CPU per task beyond the spawns "
          f"(median of {len(values)} rounds: {shown})")
EOF
