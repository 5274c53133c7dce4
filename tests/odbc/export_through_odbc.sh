#!/usr/bin/env bash
# The export through unixODBC with real drivers: MariaDB Connector/ODBC against the test
# MariaDB server, psqlODBC against the test PostgreSQL, the SQLite ODBC driver on a file.
# Each database is filled by demo-db through its driver and exported; the files must equal
# the native SQLite export byte for byte. Drivers and data sources are registered in a
# private odbcinst.ini and odbc.ini (ODBCSYSINI, ODBCINI) below this test's own folder.
# Also: the refusals of a driver or data source unixODBC does not know, and of ORA
# without a driver (exit 4, one line), and FreeTDS as SQL Server's default driver.
set -euo pipefail
BIN=${1:?usage: export_through_odbc.sh BIN_DIR}
ZNM="$BIN/znmdelvo"
WORK=$(mktemp -d /tmp/znm-odbc-test.XXXXXX)
trap 'rm -rf "$WORK"' EXIT
export HOME=$WORK ZELMAR_ROOT=$WORK/root XDG_CONFIG_HOME=$WORK/config
LIB=$(dirname "$(dpkg -L odbc-mariadb | grep 'libmaodbc.so$' | head -1)")
failures=0
fail() { echo "FALLA: $*" >&2; failures=$((failures + 1)); }

cat >"$WORK/odbcinst.ini" <<INI
[MariaDB]
Driver=$LIB/libmaodbc.so
[PostgreSQL]
Driver=$LIB/psqlodbcw.so
[SQLite3]
Driver=$LIB/libsqlite3odbc.so
[FreeTDS]
Driver=$LIB/libtdsodbc.so
INI
: >"$WORK/odbc.ini"
export ODBCSYSINI=$WORK ODBCINI=$WORK/odbc.ini
MOVEMENTS=3000

"$ZNM" demo-db "$WORK/native.sqlite" --movements $MOVEMENTS >/dev/null
mkdir -p "$WORK/native"
"$ZNM" export --database "$WORK/native.sqlite" --company 1 --rate 3950.25 --locale en_US \
  --output "$WORK/native" --quiet

# export_via NAME DSN USER PASSWORD: fills the data source, exports it, compares.
export_via() {
  local name=$1 dsn=$2 user=$3 password=$4
  local out="$WORK/out-$name"
  mkdir -p "$out"
  if ! ZELMAR_PASSWORD=$password "$ZNM" demo-db --driver ODBC --dsn "$dsn" --user "$user" \
      --movements $MOVEMENTS >/dev/null; then
    fail "$name: demo-db"
    return
  fi
  if ! ZELMAR_PASSWORD=$password "$ZNM" export --driver ODBC --dsn "$dsn" --user "$user" \
      --company 1 --rate 3950.25 --locale en_US --output "$out" --quiet; then
    fail "$name: export"
    return
  fi
  local f
  for f in "$WORK/native"/ZNmDelvo\ -\ *.txt; do
    cmp -s "$f" "$out/$(basename "$f")" || fail "$name: $(basename "$f") differs from the native export"
  done
  ZELMAR_PASSWORD=$password "$ZNM" verify --output "$out" >/dev/null || fail "$name: verify"
  echo "ok: $name"
}

if [ -n "${ZNM_MARIADB_PORT:-}" ]; then
  # A database of its own: the server's test database is where the other tests running
  # meanwhile make and drop theirs.
  mdb=znm_odbc_$$
  cat >>"$WORK/odbc.ini" <<INI
[znm_mariadb]
Driver=MariaDB
Server=$ZNM_MARIADB_HOST
Port=$ZNM_MARIADB_PORT
Database=$mdb
INI
  mariadb --no-defaults -S "$ZNM_MARIADB_SOCKET" -u root \
    -e "CREATE DATABASE $mdb CHARACTER SET utf8mb4"
  export_via mariadb znm_mariadb "$ZNM_MARIADB_USER" "$ZNM_MARIADB_PASSWORD"
  # What the server received: texts without a terminator (the driver honours the length).
  nul=$(mariadb --no-defaults -S "$ZNM_MARIADB_SOCKET" -u root -N "$mdb" -e \
    "SELECT COUNT(*) FROM nm_ncmov WHERE COD_CUEN LIKE CONCAT('%', CHAR(0 USING utf8mb4), '%') OR TIP_CONT <> TRIM(TIP_CONT) OR CHAR_LENGTH(TIP_CONT) <> 1")
  [ "$nul" = 0 ] || fail "mariadb: $nul movements hold a text with its terminator"
  mariadb --no-defaults -S "$ZNM_MARIADB_SOCKET" -u root -e "DROP DATABASE IF EXISTS $mdb" || true
else
  fail "mariadb: no test server (ZNM_MARIADB_PORT)"
fi

if [ -n "${ZNM_PG_PORT:-}" ]; then
  db=znm_odbc_$$
  psql -h "$ZNM_PG_SOCKET_DIR" -p "$ZNM_PG_PORT" -U "$ZNM_PG_USER" -d "$ZNM_PG_DATABASE" -q \
    -c "CREATE DATABASE $db" >/dev/null
  cat >>"$WORK/odbc.ini" <<INI
[znm_pg]
Driver=PostgreSQL
Servername=$ZNM_PG_HOST
Port=$ZNM_PG_PORT
Database=$db
INI
  export_via postgresql znm_pg "$ZNM_PG_USER" "sin-clave"
  psql -h "$ZNM_PG_SOCKET_DIR" -p "$ZNM_PG_PORT" -U "$ZNM_PG_USER" -d "$ZNM_PG_DATABASE" -q \
    -c "DROP DATABASE IF EXISTS $db WITH (FORCE)" >/dev/null || true
else
  fail "postgresql: no test cluster (ZNM_PG_PORT)"
fi

cat >>"$WORK/odbc.ini" <<INI
[znm_sqlite]
Driver=SQLite3
Database=$WORK/odbc.sqlite
INI
export_via sqlite znm_sqlite "" "sin-clave"

# refusal CASE EXPECTED ARGS...: exit 4 and one line on stderr that names what was wrong.
refusal() {
  local case=$1 expected=$2
  shift 2
  local err="$WORK/err" rc=0
  mkdir -p "$WORK/refused"
  ZELMAR_PASSWORD=x "$ZNM" export --company 1 --rate 3950.25 --output "$WORK/refused" "$@" \
    2>"$err" >/dev/null || rc=$?
  [ "$rc" = 4 ] || fail "$case: exit $rc, not 4"
  [ "$(wc -l <"$err")" = 1 ] || fail "$case: not one line: $(cat "$err")"
  grep -q "^znmdelvo: .*$expected" "$err" || fail "$case: $(cat "$err")"
  [ -z "$(ls -A "$WORK/refused")" ] || fail "$case: the output folder changed"
}
refusal "unknown driver" '"Nadie ODBC" no está registrado' \
  --driver ODBC --odbc-driver "Nadie ODBC" --server 127.0.0.1 --alias nomina
refusal "unknown DSN" '"no_existe" no está definido' --driver MSSQL --dsn no_existe --alias nomina
refusal "ORA without a driver" 'ORA necesita un controlador ODBC' \
  --driver ORA --server 127.0.0.1 --port 1521 --alias NOMINA
# SQL Server's default driver is FreeTDS: with nothing listening, its own clear error.
refusal "FreeTDS, no server" 'No se pudo conectar con la base de datos MSSQL "nomina" en 127.0.0.1:1' \
  --driver MSSQL --server 127.0.0.1 --port 1 --alias nomina --user zelmar

[ "$failures" = 0 ] || { echo "$failures failures" >&2; exit 1; }
echo "export through ODBC: all backends equal the native export"
