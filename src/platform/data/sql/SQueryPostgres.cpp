// SQuery's reading of a PostgreSQL selection through libpq, beside the driver's path.

#include "platform/data/sql/SDatabase.h"
#include "platform/data/sql/SQuery.h"
#include "platform/data/sql/SQueryPrep.h"
#include "platform/data/sql/SqliteParallelRead.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>

void SQuery::Prep::ReleasePg() {
  // A statement of an earlier session (or of one that is gone) is gone with it.
  if (pg && db && db->Connected() && generation == db->Generation() &&
      sql::PgHandle(db->Handle()) == pgConn)
    pg->Release(pgConn);
  pg.reset();
  pgConn = nullptr;
  pgTried = false;
}

bool SQuery::OpenPostgres() {
  SyncText();
  SDatabase& db = RequireConnection();
  if (!db.IsPostgres()) return false;
  if (!prep_ || prep_->db != &db) {
    ReleaseStatement();
    MakePlan(db);
  }
  ConvertParams();
  // The driver's own preparation first: a statement it refuses fails as it always has.
  EnsurePrepared();
  Prep& p = *prep_;
  if (!p.pgTried) {
    p.pgTried = true;
    pg_conn* conn = sql::PgHandle(db.Handle());
    auto st = std::make_unique<sql::PgStatement>();
    if (conn && st->Prepare(conn, sql::PgStatement::Numbered(p.expanded))) {
      p.pg = std::move(st);
      p.pgConn = conn;
    }
  }
  if (!p.pg) return false;
  LogStatement();
  db.CountStatement();

  // The values as the driver writes them into its EXECUTE.
  const QSqlDriver* driver = db.Handle().driver();
  QString literals;
  QSqlField f;
  for (std::size_t i = 0; i < p.values.size(); ++i) {
    const QVariant& v = p.values[i];
    f.setMetaType(v.metaType());
    if (v.isNull())
      f.clear();
    else
      f.setValue(v);
    if (i > 0) literals += QStringLiteral(", ");
    literals += driver->formatValue(f);
  }

  const data::TFieldDefs& defs = ResultFieldDefs();
  const int n = defs.Count();
  p.types.resize(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) p.types[static_cast<std::size_t>(i)] = defs[i].DataType;
  p.dates.Resize(static_cast<std::size_t>(n));
  BeginLoad(defs);
  p.pg->SetKeepNotRead(KeepDatabaseValues());
  const sql::SqliteStatement::Step step = p.pg->Run(
      p.pgConn, literals, [this](const sql::SqliteBatch& b) { prep_->LoadBatch(*this, b); },
      p.ReaderWork(defs, sql::ReadThreads()));
  if (step == sql::SqliteStatement::Step::Error)
    db.RaiseError(QSqlError(QStringLiteral("No se pudo ejecutar la consulta"), p.pg->ErrorText(),
                            QSqlError::StatementError),
                  p.expanded);
  p.codes.Clear();
  EndLoad();
  rows_affected_ = -1;
  return true;
}
