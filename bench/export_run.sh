#!/usr/bin/env bash
# Whole-run benchmark of the export: demo databases of 10,000, 100,000 and 1,000,000
# movements, `znmdelvo export` timed on each (movements per second, peak resident memory),
# and as a physical-limit reference the sqlite3 program writing the same detail lines with
# one statement (joins on the rule and relation tables, formatted output).
#   bench/export_run.sh [BUILD]      sizes: ZNM_BENCH_SIZES="10000 100000 1000000"
set -euo pipefail
BUILD=${1:-build}
CLI="$BUILD/bin/znmdelvo"
SIZES=${ZNM_BENCH_SIZES:-"10000 100000 1000000"}
WORK="$BUILD/bench/export_run"
RATE=3950.25
[ -x "$CLI" ] || { echo "export_run: $CLI is not built" >&2; exit 1; }
mkdir -p "$WORK"

# The reference: the detail lines of every type, as the export writes them but without the
# entry headers and the dollar balancing of each type's last line.
cat >"$WORK/reference.sql" <<SQL
SELECT CASE WHEN c.MAN_CCOS = 'S' THEN COALESCE(r.COD_CREL, '') ELSE '00.00.000' END
    || ',' || m.COD_CUEN || ',' || strftime('%m/%Y', m.FEC_PROC) || ','
    || CASE upper(m.TIP_CONT) WHEN 'A' THEN 'PARAFISCALES' WHEN 'S' THEN 'SEGURIDAD SOCIAL'
       WHEN 'P' THEN 'PROVISIONES' WHEN 'N' THEN 'NOMINA' ELSE '' END
    || ',' || printf('%.2f', m.VAL_TRAN) || ',' || printf('%.2f', round(m.VAL_TRAN / $RATE, 2))
    || ',0,' || m.NAT_TRAN || ','
    || CASE WHEN c.MAN_TERC = 'S' THEN ',' || printf('%.0f', m.COD_TERC) ELSE 'ND' END
FROM NM_NCMOV m
LEFT JOIN NM_NCMCO c ON c.COD_EMPR = m.COD_EMPR AND c.COD_CONT = m.COD_CONT AND c.COD_CUEN = m.COD_CUEN
LEFT JOIN NM_NCRCO r ON r.COD_EMPR = m.COD_EMPR AND r.COD_CONT = m.COD_CONT AND r.COD_CCOS = m.COD_CCOS
WHERE m.TIP_CONT <> 'R'
ORDER BY m.TIP_CONT, m.FEC_PROC;
SQL

# Elapsed seconds and peak resident kilobytes of a command, from GNU time or getrusage.
measure() {
  local out=$1; shift
  if [ -x /usr/bin/time ]; then
    /usr/bin/time -f "%e %M" -o "$out.time" "$@" >"$out" 2>/dev/null
  else
    python3 - "$out" "$@" <<'PY'
import resource, subprocess, sys, time
out = sys.argv[1]
t = time.monotonic()
with open(out, "wb") as f:
    subprocess.run(sys.argv[2:], stdout=f, stderr=subprocess.DEVNULL)
e = time.monotonic() - t
m = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
open(out + ".time", "w").write(f"{e:.2f} {m}\n")
PY
  fi
  cat "$out.time"
}

printf '%-10s %10s %12s %10s %12s %12s %8s\n' movements export_s movements/s peak_MB sqlite3_s sqlite3_MB ratio
for n in $SIZES; do
  db="$WORK/movements-$n.sqlite"
  [ -f "$db" ] || "$CLI" demo-db "$db" --movements "$n" >/dev/null
  out="$WORK/out-$n"
  mkdir -p "$out"
  read -r secs kb < <(measure "$WORK/export-$n.log" "$CLI" export --database "$db" --rate "$RATE" \
                          --locale en_US --output "$out" --quiet)
  selected=$(grep -h -v -c -e '^\*ASIENTO\*' -e '^[0-9]\{10\},' "$out"/*.txt | paste -sd+ | bc)
  if command -v sqlite3 >/dev/null; then
    read -r rsecs rkb < <(measure "$WORK/reference-$n.txt" sqlite3 "$db" ".read $WORK/reference.sql")
  else
    rsecs=nan; rkb=0
  fi
  python3 - "$n" "$selected" "$secs" "$kb" "$rsecs" "$rkb" <<'PY'
import sys
n, sel, s, kb, rs, rkb = sys.argv[1:]
s, rs = float(s), float(rs)
rate = int(sel) / s if s > 0 else 0
ratio = s / rs if rs == rs and rs > 0 else float("nan")
print(f"{n:<10} {s:10.2f} {rate:12.0f} {int(kb)/1024:10.1f} {rs:12.2f} {int(rkb)/1024:12.1f} {ratio:8.2f}")
PY
done
