#!/usr/bin/env bash
# Whole-run benchmark of the export against the database's own floor: for each size of
# demo database, `znmdelvo export` and the one-statement reference (bench/reference.sql
# run by sqlite3 into a file; bench/reference_pg.sql by psql's \copy on PostgreSQL) are run
# alternately RUNS times; the report gives the median of each, their ratio and the peak
# resident memory of the export. The files of 1,000,000 movements are checked on both
# backends against the bytes the export wrote before its speed work (expected-1000000.sha256).
#   bench/export_run.sh [BUILD]
#   ZNM_BENCH_SIZES="100000 1000000 3000000"  sizes
#   ZNM_BENCH_RUNS=3                  alternating runs per size (at least 3)
#   ZNM_BENCH_SQLITE=0, ZNM_BENCH_PG=0  skip a backend (PostgreSQL needs the server binaries)
#   ZNM_READ_THREADS=N                passed to the export as it is
set -euo pipefail
BUILD=${1:-build}
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/.." && pwd)
CLI="$BUILD/bin/znmdelvo"
SIZES=${ZNM_BENCH_SIZES:-"100000 1000000 3000000"}
RUNS=${ZNM_BENCH_RUNS:-3}
[ "$RUNS" -ge 3 ] || RUNS=3
RATE=3950.25
[ -x "$CLI" ] || { echo "export_run: $CLI is not built" >&2; exit 1; }
# Absolute: the throwaway server's socket lives below it.
mkdir -p "$BUILD/bench/export_run"
WORK=$(cd "$BUILD/bench/export_run" && pwd)
sed "s/:RATE/$RATE/g" "$HERE/reference.sql" >"$WORK/reference.sql"
grep -v '^--' "$HERE/reference_pg.sql" | sed "s/:RATE/$RATE/g" | tr '\n' ' ' >"$WORK/reference_pg.sql"

# The files of an export of $2 movements checked against the bytes the export wrote before
# any speed work (bench/expected-N.sha256, where there is one).
same_bytes() {
  local dir=$1 n=$2 expected="$HERE/expected-$2.sha256"
  [ -f "$expected" ] || return 0
  (cd "$dir" && sha256sum --quiet -c "$expected") ||
    echo "export_run: the files of $n movements in $dir are not the expected bytes" >&2
}

# One timed command: appends "seconds kilobytes" of it to the file $1.
timed() {
  local log=$1 out=$2; shift 2
  /usr/bin/time -f "%e %M" -a -o "$log" "$@" >"$out" 2>/dev/null
}

# Medians of the two logs, their ratio and the export's peak memory, as one report line.
report() {
  python3 - "$@" <<'PY'
import statistics, sys
backend, n, elog, rlog = sys.argv[1:]
def rows(path):
    return [tuple(map(float, l.split())) for l in open(path) if l.strip()]
e, r = rows(elog), rows(rlog)
me = statistics.median(s for s, _ in e)
mr = statistics.median(s for s, _ in r)
peak = max(k for _, k in e) / 1024
ratio = me / mr if mr > 0 else float("nan")
print(f"{backend:<8} {n:>9} {len(e):>4} {me:10.2f} {mr:12.2f} {ratio:7.2f} {int(n)/me:12.0f} {peak:9.1f}")
PY
}

echo "cores: $(nproc)  runs per size: $RUNS  read threads: ${ZNM_READ_THREADS:-default}"
printf '%-8s %9s %4s %10s %12s %7s %12s %9s\n' backend movements runs export_s reference_s ratio movements/s peak_MB

for n in $SIZES; do
  [ "${ZNM_BENCH_SQLITE:-1}" = 1 ] || break
  db="$WORK/movements-$n.sqlite"
  [ -f "$db" ] || "$CLI" demo-db "$db" --movements "$n" >/dev/null
  elog="$WORK/sqlite-export-$n.times"; rlog="$WORK/sqlite-reference-$n.times"
  : >"$elog"; : >"$rlog"
  for ((i = 0; i < RUNS; i++)); do
    out="$WORK/out-sqlite-$n"; rm -rf "$out"; mkdir -p "$out"
    timed "$elog" "$WORK/export.log" "$CLI" export --database "$db" --rate "$RATE" \
        --locale en_US --output "$out" --quiet
    timed "$rlog" "$WORK/reference-$n.txt" sqlite3 "$db" ".read $WORK/reference.sql"
  done
  report SQLite "$n" "$elog" "$rlog"
  same_bytes "$out" "$n"
done

[ "${ZNM_BENCH_PG:-1}" = 1 ] || exit 0
PGDIR="$WORK/pg"
"$ROOT/scripts/pg-stop" "$PGDIR" >/dev/null 2>&1 || true
rm -rf "$PGDIR"
"$ROOT/scripts/pg-start" "$PGDIR" 2>/dev/null || { echo "export_run: no PostgreSQL, skipped" >&2; exit 0; }
trap '"$ROOT/scripts/pg-stop" "$PGDIR" >/dev/null 2>&1' EXIT
# shellcheck disable=SC1091
source "$PGDIR/env"
export ZELMAR_PASSWORD=unused  # the throwaway cluster trusts local users
for n in $SIZES; do
  name="movements_$n"
  PSQL=(psql -q -X -v ON_ERROR_STOP=1 -h "$ZNM_PG_SOCKET_DIR" -p "$ZNM_PG_PORT" -U "$ZNM_PG_USER")
  db="$WORK/movements-$n.sqlite"
  [ -f "$db" ] || "$CLI" demo-db "$db" --movements "$n" >/dev/null
  "${PSQL[@]}" -d "$ZNM_PG_DATABASE" -c "CREATE DATABASE $name" >/dev/null
  "$HERE/sqlite-to-pg" "$db" "$ROOT/db/postgres/schema.sql" \
      "${PSQL[@]}" -d "$name"
  elog="$WORK/pg-export-$n.times"; rlog="$WORK/pg-reference-$n.times"
  : >"$elog"; : >"$rlog"
  for ((i = 0; i < RUNS; i++)); do
    out="$WORK/out-pg-$n"; rm -rf "$out"; mkdir -p "$out"
    timed "$elog" "$WORK/export.log" "$CLI" export --driver PG --server "$ZNM_PG_HOST" \
        --port "$ZNM_PG_PORT" --alias "$name" --user "$ZNM_PG_USER" --rate "$RATE" \
        --locale en_US --output "$out" --quiet
    timed "$rlog" "$WORK/pg-reference.log" "${PSQL[@]}" -d "$name" \
        -c "\\copy ($(cat "$WORK/reference_pg.sql")) TO '$WORK/pg-reference-$n.txt'"
  done
  report PG "$n" "$elog" "$rlog"
  same_bytes "$out" "$n"
  # The same movements give the same bytes on both backends.
  sqliteOut="$WORK/out-sqlite-$n"
  if [ ! -d "$sqliteOut" ]; then
    mkdir -p "$sqliteOut"
    "$CLI" export --database "$db" --rate "$RATE" --locale en_US --output "$sqliteOut" --quiet
  fi
  if ! cmp -s <(cat "$sqliteOut"/*.txt) <(cat "$out"/*.txt); then
    echo "export_run: the PostgreSQL files of $n movements differ from SQLite's" >&2
  fi
done
