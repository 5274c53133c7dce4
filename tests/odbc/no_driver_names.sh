#!/usr/bin/env bash
# Backends are told apart by their dialects only: no product file outside the SQL layer's
# dialects (Dialect*.cpp, Dialect*.h) compares a driver name (the suite's or Qt's) or
# chooses statement text by one ({IF NAME}). The backends' own readers (Sqlite*, Pg*)
# work on their handles and name no driver either.
set -euo pipefail
ROOT=${1:?usage: no_driver_names.sh SOURCE_DIR}
cd "$ROOT"
names='"(MSSQL|ORA|PG|SQLITE|ODBC|QODBC|QPSQL|QSQLITE)"'
pattern="(==|!=|compare\\() *(QLatin1String\\(|QStringLiteral\\()?$names|$names\\)? *(==|!=)|\\{IF +(MSSQL|ORA|PG|SQLITE|ODBC)\\}|QLatin1String\\(\"Q(ODBC|PSQL|SQLITE)\"\\)"
found=$(grep -rnE --include='*.cpp' --include='*.h' "$pattern" src apps db/src |
  grep -vE '^src/platform/data/sql/Dialect[A-Za-z]*\.(cpp|h):' || true)
if [ -n "$found" ]; then
  echo "driver names compared outside the dialects:" >&2
  echo "$found" >&2
  exit 1
fi
echo "no driver name is compared outside the dialects"
