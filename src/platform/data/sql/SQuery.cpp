/*
 * Runs one SQL statement with named parameters over an SDatabase, loads its rows into the dataset
 * and can hold inserted rows back to write them later. SyncText rebuilds the parameters when the
 * text changed, MakePlan turns the text into positional form, ConvertParams and EnsurePrepared
 * make values and statement ready, and Execute binds and runs them. prep_ carries the plan, the
 * values and the prepared statement, and is discarded when the text or the connection changes.
 * With cached updates, Post and Delete maintain pending_, ApplyUpdates writes it as one unit, and
 * CommitUpdates or CancelUpdates empties it.
 */
#include "platform/data/sql/SQuery.h"

#include "platform/data/sql/Dialect.h"
#include "platform/data/sql/SDatabase.h"
#include "platform/data/sql/SQueryPrep.h"
#include "platform/data/sql/SqlText.h"
#include "platform/data/sql/SqlValues.h"
#include "platform/data/sql/SqliteParallelRead.h"
#include "platform/data/sql/SqliteStatement.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"

#include <QLoggingCategory>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

Q_LOGGING_CATEGORY(lcSql, "znm.sql")

namespace {

// Accepts "CLIENTES" and "dbo.CLIENTES", but not "a.b.c", a quoted name or one with spaces.
// ApplyUpdates puts the name unquoted into its INSERT, so this check is what keeps other SQL out
// of that text.
bool IsIdentifierPath(const QString& s) {
  static const QRegularExpression re(
      QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*(\\.[A-Za-z_][A-Za-z0-9_]*)?$"));
  return re.match(s).hasMatch();
}

bool IsIdentifier(const QString& s) {
  static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
  return re.match(s).hasMatch();
}

sql::DateBinding DatesFor(const SDatabase& db) { return db.Dialect().Dates(); }

}  // namespace

// Takes one of two ways: a batch the reader has already converted is appended as a block, and
// another is converted cell by cell on this thread through the adapter below.
void SQuery::Prep::LoadBatch(SQuery& q, const sql::SqliteBatch& b) {
  if (b.converted) {
    q.LoadBlock(*b.block, static_cast<size_t>(b.rows), codes);
    return;
  }
  // Every cell into the dataset: a value of another type goes through the field's
  // conversion, which may raise.
  struct ToDataSet {
    SQuery& q;
    const QStringList& names;
    bool Null(int c) {
      q.LoadNull(c);
      return true;
    }
    bool Integer(int c, std::int64_t v) {
      q.LoadInteger(c, v);
      return true;
    }
    bool Float(int c, double d) {
      q.LoadFloat(c, d);
      return true;
    }
    bool DateTime(int c, rtl::TDateTime dt) {
      q.LoadDateTime(c, dt);
      return true;
    }
    bool Utf8(int c, const char* text, std::uint32_t bytes) {
      q.LoadUtf8(c, text, bytes);
      return true;
    }
    bool Value(int c, const rtl::Variant& v) {
      q.LoadValue(c, v);
      return true;
    }
    bool BadDate(int c, const char* text, std::uint32_t bytes) {
      return Refused(c, text, bytes, "no es una fecha y hora válida");
    }
    bool NotRead(int c, const char* text, std::uint32_t bytes) {
      return Refused(c, text, bytes, "no es un valor válido de su tipo");
    }
    // A null that remembers the text where the dataset keeps the database's values; a
    // failure of the load otherwise.
    bool Refused(int c, const char* text, std::uint32_t bytes, const char* what) {
      const QString value = QString::fromUtf8(text, static_cast<qsizetype>(bytes));
      q.LoadNotConverted(c, value,
                         QStringLiteral("'%1' en la columna %2 %3")
                             .arg(value, c < names.size() ? names[c] : QString::number(c),
                                  QString::fromUtf8(what)));
      return true;
    }
  };
  try {
    ToDataSet to{q, columnNames};
    sql::ConvertBatch(b, types, dates, to);
    q.LoadBlockEnd(static_cast<size_t>(b.rows));
    // The texts of a block are loaded after the cells, once LoadBlockEnd has settled the batch's
    // row count.
    if (b.block) q.LoadBlockTexts(*b.block, codes);
  } catch (...) {
    // Withdraws the partly loaded batch before the error goes on, so that a failed conversion does
    // not leave half a batch behind.
    q.LoadBlockCancel();
    throw;
  }
}

// With fewer than two threads the returned maker is empty, and conversion stays on the loading
// thread in LoadBatch. Otherwise types and sizes are copied out of the definitions, so the maker
// does not refer to defs. The codes of an earlier load are cleared in both cases.
sql::SqliteStatement::BatchWorkMaker SQuery::Prep::ReaderWork(const data::TFieldDefs& defs,
                                                              int threads) {
  codes.Clear();
  if (threads < 2) return {};
  std::vector<data::TFieldType> types;
  std::vector<int> sizes;
  for (int i = 0; i < defs.Count(); ++i) {
    types.push_back(defs[i].DataType);
    sizes.push_back(defs[i].Size);
  }
  return sql::ConvertOnReader(std::move(types), std::move(sizes));
}

SQuery::SQuery(SDatabase* connection) { SetConnection(connection); }

SQuery::~SQuery() {
  // The statement goes while the connection is still attached, since it lives on that connection's
  // session.
  ReleaseStatement();
  if (connection_) connection_->Detach(this);
}

void SQuery::SetConnection(SDatabase* connection) {
  if (connection == connection_) return;
  // The open rows and the statement belong to the old connection, so both go before the pointer
  // changes.
  if (Active()) Close();
  ReleaseStatement();
  if (connection_) connection_->Detach(this);
  connection_ = connection;
  if (connection_) connection_->Attach(this);
}

// The hook runs first, while the dataset is still open and its rows can be read. Afterwards the
// whole plan is discarded, so the next run builds it anew.
void SQuery::ConnectionClosing() {
  if (BeforeConnectionClose) {
    try {
      BeforeConnectionClose(*this);
    } catch (...) {
      // The hook says what it could not do itself; the connection goes on closing.
    }
  }
  if (Active()) Close();
  ReleaseStatement();
}

// Does not call Detach: the SDatabase destructor is walking its queries and clears the list
// itself.
void SQuery::ConnectionDestroyed() {
  ConnectionClosing();
  connection_ = nullptr;
}

// Discards everything, the plan included; DropStatement gives up just the prepared statement and
// keeps the texts and names, from which EnsurePrepared can prepare again.
void SQuery::ReleaseStatement() { prep_.reset(); }

void SQuery::DropStatement() {
  if (prep_) prep_->DropStatement();
}

// --- statement text ------------------------------------------------------------------

void SQuery::SetSQL(const QString& text) {
  sql_.SetText(text);
  SyncText();
}

void SQuery::SetSQL(const QStringList& lines) {
  sql_.Clear();
  for (const QString& l : lines) sql_.Add(l);
  SyncText();
}

// A line break is added only once there is text, so empty lines at the start vanish while those
// further down are kept.
QString SQuery::SQLText() const {
  QString s;
  for (const QString& l : sql_.Items()) {
    if (!s.isEmpty()) s += u'\n';
    s += l;
  }
  return s;
}

// The lines are compared with those last seen, because sql_ can change without passing through
// SetSQL. On a change the plan is discarded and the parameter list rebuilt: a name that was there
// before keeps its value and type, a new one starts as an input parameter, and one the text no
// longer mentions is lost. References obtained from Params() do not survive this.
void SQuery::SyncText() {
  if (sql_.Items() == synced_lines_) return;
  synced_lines_ = sql_.Items();
  text_ = SQLText();
  ReleaseStatement();
  data::TParams fresh;
  for (const QString& name : sql::ParamNames(text_)) {
    data::TParam& p = fresh.AddParam(name);
    if (const data::TParam* old = params_.FindParam(name)) {
      p.Assign(*old);
      // Set again after Assign, so that the parameter carries its name as the new text writes it.
      p.SetName(name);
    } else {
      p.SetParamType(data::TParamType::Input);
    }
  }
  params_ = std::move(fresh);
}

QString SQuery::ExpandedSQL() {
  SyncText();
  return sql::ExpandMarkers(text_, connection_ ? connection_->DriverName() : QString());
}

data::TParams& SQuery::Params() {
  SyncText();
  return params_;
}

int SQuery::ParamsCount() { return Params().Count(); }

data::TParam& SQuery::ParamByName(const QString& name) { return Params().ParamByName(name); }

data::TParam* SQuery::FindParam(const QString& name) { return Params().FindParam(name); }

// --- preparing and running -----------------------------------------------------------

SDatabase& SQuery::RequireConnection() {
  if (!connection_)
    throw rtl::EDatabaseError(
        QStringLiteral("%1: no tiene conexión asignada").arg(Name().isEmpty() ? "SQuery" : Name()));
  return *connection_;
}

// True when a run could start without preparing again: the text is unchanged, the statement
// exists, and it was made on this connection and in its present session. The connection pointer is
// tested before it is used.
bool SQuery::Prepared() const {
  return sql_.Items() == synced_lines_ && prep_ && prep_->IsPrepared() && connection_ &&
         prep_->db == connection_ && prep_->generation == connection_->Generation() &&
         connection_->Connected();
}

void SQuery::SetPrepared(bool value) {
  if (value)
    Prepare();
  else
    Unprepare();
}

void SQuery::Prepare() { EnsurePrepared(); }

// Gives null for a connection that is missing, not SQLite or not open, and does not open one
// itself. The sums run over this query's own positional text and current parameter values.
std::unique_ptr<sql::SqliteAside> SQuery::SumAside(const QString& sums, int keys) {
  if (!connection_ || !connection_->IsSqlite() || !connection_->Connected()) return nullptr;
  EnsurePrepared();
  ConvertParams();
  // Half the readers' connections: the sums run beside the run's own reading and writing, and
  // are done long before them.
  return sql::SqliteAside::StartSums(sql::SqliteHandle(connection_->Handle()), prep_->positional,
                                     prep_->values, sums, keys,
                                     std::max(1, sql::ReadThreads() / 2));
}

void SQuery::Unprepare() {
  if (Active()) Close();
  ReleaseStatement();
}

// Works on the text alone, without touching the database. names[i] is the parameter whose value
// goes to position i of the positional text, which is how ConvertParams fills the values.
void SQuery::MakePlan(SDatabase& db) {
  prep_ = std::make_unique<Prep>();
  prep_->db = &db;
  prep_->expanded = sql::ExpandMarkers(text_, db.DriverName());
  sql::PositionalText pt = sql::ToPositional(prep_->expanded);
  prep_->positional = std::move(pt.text);
  prep_->names = std::move(pt.names);
}

// Reuses what it can: the plan while the connection is the same, and the statement while the
// session is the same. The checks on the text come before Open, so an empty or double statement
// raises without connecting.
void SQuery::EnsurePrepared() {
  SyncText();
  SDatabase& db = RequireConnection();
  if (!prep_ || prep_->db != &db) {
    ReleaseStatement();
    MakePlan(db);
  }
  // A statement from an earlier session no longer exists on the server; the plan still holds and
  // is prepared again below.
  if (prep_->IsPrepared() && prep_->generation != db.Generation()) prep_->DropStatement();
  if (prep_->IsPrepared()) return;
  if (prep_->expanded.trimmed().isEmpty())
    throw rtl::EDatabaseError(
        QStringLiteral("%1: la sentencia está vacía").arg(Name().isEmpty() ? "SQuery" : Name()));
  // SQLite would prepare the first statement only, and PostgreSQL would run the second
  // while preparing the first: one statement per query.
  if (db.Dialect().OneStatementPerQuery() && sql::HasSecondStatement(prep_->expanded))
    throw rtl::EDatabaseError(
        QStringLiteral("Solo se puede ejecutar una sentencia a la vez\nSQL: %1")
            .arg(prep_->expanded.trimmed()));
  db.Open();
  db.CountPrepare();
  db.CountStatement();
  if (db.IsSqlite()) {
    auto st = std::make_unique<sql::SqliteStatement>();
    if (!st->Prepare(sql::SqliteHandle(db.Handle()), prep_->positional))
      db.RaiseError(QSqlError(QStringLiteral("No se pudo preparar la sentencia"), st->ErrorText(),
                              QSqlError::StatementError),
                    prep_->expanded);
    // Stored only after a successful preparation, so a failure leaves the plan without a statement
    // and the next call tries again.
    prep_->lite = std::move(st);
  } else {
    auto q = std::make_unique<QSqlQuery>(db.Handle());
    q->setForwardOnly(true);
    if (!q->prepare(prep_->positional)) db.RaiseError(q->lastError(), prep_->expanded);
    prep_->query = std::move(q);
  }
  // Read after Open, which may have raised the number. The column definitions of an earlier
  // statement are no longer trusted either.
  prep_->generation = db.Generation();
  prep_->defsValid = false;
}

void SQuery::ConvertParams() {
  // Every value is converted before anything reaches the database, so that a value of the
  // wrong type fails here with the conversion error.
  const sql::DateBinding dates = DatesFor(*prep_->db);
  std::vector<QVariant>& values = prep_->values;
  // The previous run may have left the list longer, with texts repeated by UseTextMarkers; this
  // brings it back to one value per name.
  values.resize(prep_->names.size());
  for (size_t i = 0; i < values.size(); ++i) {
    const QString& name = prep_->names[static_cast<int>(i)];
    const data::TParam* p = params_.FindParam(name);
    if (!p) throw rtl::EDatabaseError(QStringLiteral("No se encontró el parámetro '%1'").arg(name));
    values[i] = sql::ToDriverValue(p->Value(), p->DataType(), dates, p->Name());
  }
  UseTextMarkers();
}

// With 2 repeats, the values (5, "abc") give the flags (false, true): the second marker is
// replaced by the dialect's own, and the bound list becomes 5, "abc", "abc".
void SQuery::UseTextMarkers() {
  // A dialect that must give texts to its driver in a form of its own marks each text
  // parameter so; the statement is prepared again when the texts among them change.
  const sql::Dialect& dialect = prep_->db->Dialect();
  const int repeats = dialect.TextMarkerRepeats();
  // Without repeats now or marks from an earlier run, the values are bound as they are.
  if (repeats <= 1 && prep_->textMarkers.empty()) return;
  std::vector<QVariant>& values = prep_->values;
  std::vector<bool> texts(values.size());
  for (size_t i = 0; i < values.size(); ++i)
    texts[i] = repeats > 1 && values[i].metaType().id() == QMetaType::QString;
  // The flags follow the values of this run, so a parameter that holds a text once and another
  // type the next time changes the statement text. Dropping the statement makes EnsurePrepared use
  // the new one.
  if (texts != prep_->textMarkers) {
    prep_->DropStatement();
    std::vector<QString> markers(values.size());
    for (size_t i = 0; i < values.size(); ++i)
      if (texts[i]) markers[i] = dialect.TextMarker();
    prep_->positional = sql::ToPositional(prep_->expanded, markers).text;
    prep_->textMarkers = std::move(texts);
  }
  std::vector<QVariant> bound;
  bound.reserve(values.size() * 2);
  for (size_t i = 0; i < values.size(); ++i)
    for (int r = 0; r < (prep_->textMarkers[i] ? repeats : 1); ++r) bound.push_back(values[i]);
  values = std::move(bound);
}

// Parameters are logged with their types and not their values, so data does not reach the log.
void SQuery::LogStatement() const {
  if (!slog_sql_ || !prep_) return;
  QStringList shown;
  for (int i = 0; i < params_.Count(); ++i)
    shown << QStringLiteral("%1:%2").arg(params_[i].Name(),
                                         data::FieldTypeName(params_[i].DataType()));
  qCInfo(lcSql).noquote() << (Name().isEmpty() ? QStringLiteral("SQuery") : Name())
                          << prep_->expanded << shown.join(u' ');
}

// Leaves the statement started: on SQLite it stands on the first row, if there is one, and hasRow
// says so; elsewhere the QSqlQuery has been executed and its rows are still to be fetched. The
// caller must reset or finish it.
void SQuery::Execute() {
  SyncText();
  SDatabase& db = RequireConnection();
  if (!prep_ || prep_->db != &db) {
    ReleaseStatement();
    MakePlan(db);
  }
  // The parameters are checked first: a wrong value must not cost a connection or a
  // preparation.
  ConvertParams();
  EnsurePrepared();
  LogStatement();
  const std::vector<QVariant>& values = prep_->values;
  db.CountStatement();
  if (prep_->lite) {
    sql::SqliteStatement& st = *prep_->lite;
    // SQLite refuses new bindings on a statement that has been stepped and not reset.
    st.Reset();
    for (int i = 0; i < static_cast<int>(values.size()); ++i) st.Bind(i, values[i]);
    // The first step does the work of a statement without results and fetches the first row of a
    // selection.
    const sql::SqliteStatement::Step step = st.Next();
    if (step == sql::SqliteStatement::Step::Error) {
      // The message is copied before Reset, so that it does not depend on the statement's state
      // afterwards.
      const QString message = st.ErrorText();
      st.Reset();
      db.RaiseError(QSqlError(QStringLiteral("No se pudo ejecutar la sentencia"), message,
                              QSqlError::StatementError),
                    prep_->expanded);
    }
    prep_->hasRow = step == sql::SqliteStatement::Step::Row;
    return;
  }
  QSqlQuery& q = *prep_->query;
  for (int i = 0; i < static_cast<int>(values.size()); ++i) q.bindValue(i, values[i]);
  if (!q.exec()) {
    const QSqlError err = q.lastError();
    q.finish();
    db.RaiseError(err, prep_->expanded);
  }
}

void SQuery::ExecSQL() {
  if (Active()) Close();
  Execute();
  if (prep_->lite) {
    sql::SqliteStatement& st = *prep_->lite;
    // A statement with result columns reports 0. SQLite's change counter is not touched by a
    // selection and would still show an earlier write.
    rows_affected_ = st.ColumnCount() > 0 ? 0 : st.Changes();
    st.Reset();
    return;
  }
  QSqlQuery& q = *prep_->query;
  rows_affected_ = q.isSelect() ? 0 : q.numRowsAffected();
  q.finish();
}

// Takes the columns from whichever reader holds the statement. stable turns false when a SQLite
// column has no declared type, and ResultFieldDefs then builds the definitions again at the next
// opening.
void SQuery::BuildFieldDefs(data::TFieldDefs& defs, bool& stable) {
  defs.Clear();
  stable = true;
  std::vector<data::TFieldDef> found;
  if (prep_->lite) {
    const sql::SqliteStatement& st = *prep_->lite;
    prep_->columnNames.clear();
    for (int i = 0; i < st.ColumnCount(); ++i) {
      prep_->columnNames << st.ColumnName(i);
      const QString decl = st.DeclaredType(i);
      // An expression column has no declared type; its first value decides, per run.
      if (decl.isEmpty()) stable = false;
      // The type of a value exists only while the statement stands on a row; 0 is passed for an
      // empty result.
      found.push_back(
          sql::SqliteFieldDef(st.ColumnName(i), decl, prep_->hasRow ? st.ValueType(i) : 0));
    }
  } else if (prep_->pg) {
    for (const sql::PgStatement::Column& c : prep_->pg->Columns())
      found.push_back(sql::PostgresFieldDef(c.name, c.oid, c.length));
  } else {
    const QSqlRecord rec = prep_->query->record();
    for (int i = 0; i < rec.count(); ++i)
      found.push_back(sql::FieldDefFromDriver(rec.field(i), prep_->db->Dialect().ColumnTypeSource(),
                                              QString()));
  }
  for (const data::TFieldDef& def : found) {
    // The suffix counts up until the name is free: the columns X, X_1, X become X, X_1, X_2.
    QString name = def.Name;
    // A second column of the same name gets a suffix, as the platform did ("X_1").
    for (int n = 1; defs.IndexOf(name) >= 0; ++n) name = def.Name + QStringLiteral("_%1").arg(n);
    defs.Add(name, def.DataType, def.Size, def.Required);
  }
}

// The result's columns, kept with the prepared statement while the driver says they stay.
const data::TFieldDefs& SQuery::ResultFieldDefs() {
  if (!prep_->defsValid) {
    bool stable = true;
    BuildFieldDefs(prep_->defs, stable);
    prep_->defsValid = stable;
  }
  return prep_->defs;
}

void SQuery::RaiseNoRows() const {
  throw rtl::EDatabaseError(
      QStringLiteral("La sentencia no devuelve filas\nSQL: %1").arg(prep_->expanded.trimmed()));
}

void SQuery::DoOpen() {
  // When this returns true the rows have been loaded there, and the path through the driver is
  // skipped.
  if (OpenPostgres()) return;
  Execute();
  if (prep_->lite) {
    OpenSqlite();
    return;
  }
  QSqlQuery& q = *prep_->query;
  // The statement has already run at this point, so a write that is opened instead of executed has
  // taken effect when the error is raised.
  if (!q.isSelect()) {
    q.finish();
    RaiseNoRows();
  }
  try {
    const data::TFieldDefs& defs = ResultFieldDefs();
    const int n = defs.Count();
    std::vector<data::TFieldType> types(n);
    for (int i = 0; i < n; ++i) types[i] = defs[i].DataType;
    BeginLoad(defs);
    std::vector<rtl::Variant> row(n);
    // Sized to the columns only where the dataset keeps the database's values; otherwise it stays
    // empty.
    std::vector<QString> notRead(KeepDatabaseValues() ? n : 0);
    while (q.next()) {
      sql::FromDriverRow(q, types, row, notRead);
      LoadRow(row, notRead);
    }
    // next() returns false both at the end of the rows and on a failure, so the error has to be
    // asked for before the load counts as complete.
    if (q.lastError().isValid()) prep_->db->RaiseError(q.lastError(), prep_->expanded);
    EndLoad();
    rows_affected_ = -1;
    q.finish();
  } catch (...) {
    q.finish();
    throw;
  }
}

// Entered after Execute, with the statement on its first row or already done. On every way out the
// statement is reset, since a selection left open keeps its read lock on the database file.
void SQuery::OpenSqlite() {
  sql::SqliteStatement& st = *prep_->lite;
  if (st.ColumnCount() == 0) {
    st.Reset();
    RaiseNoRows();
  }
  try {
    const data::TFieldDefs& defs = ResultFieldDefs();
    const int n = defs.Count();
    // Kept in the plan and not in a local, because LoadBatch reads the types and dates from there.
    std::vector<data::TFieldType>& types = prep_->types;
    types.resize(n);
    for (int i = 0; i < n; ++i) types[i] = defs[i].DataType;
    BeginLoad(defs);
    st.SetRowTypes(types);
    prep_->dates.Resize(static_cast<size_t>(n));
    // Small results stay on this thread; a long one is stepped by a reader thread while
    // this one loads the rows, or by several connections over ranges of the table; the
    // readers convert the rows they read, this thread appends them.
    constexpr int kSerialRows = 4096;
    const auto load = [this](const sql::SqliteBatch& b) { prep_->LoadBatch(*this, b); };
    const int threads = sql::ReadThreads();
    const sql::SqliteStatement::BatchWorkMaker convert = prep_->ReaderWork(defs, threads);
    sql::SqliteStatement::Step step = sql::SqliteStatement::Step::Done;
    QString failure;
    sql::SqliteParallelRead parallel;
    // Start gets the text and the values to run the selection itself. When it declines, the
    // statement already under way is read on; with no first row neither branch runs, the step
    // stays Done and the dataset opens empty.
    if (prep_->hasRow && parallel.Start(sql::SqliteHandle(prep_->db->Handle()), prep_->positional,
                                        prep_->values, types, threads)) {
      step = parallel.Run(load, convert);
      failure = parallel.ErrorText();
    } else if (prep_->hasRow) {
      step = st.ReadRest(kSerialRows, load, convert);
      failure = st.ErrorText();
    }
    if (step == sql::SqliteStatement::Step::Error)
      prep_->db->RaiseError(
          QSqlError(QStringLiteral("No se pudo leer la fila"), failure, QSqlError::StatementError),
          prep_->expanded);
    prep_->codes.Clear();
    EndLoad();
    rows_affected_ = -1;
    st.Reset();
  } catch (...) {
    st.Reset();
    throw;
  }
}

// Ends the cursor but keeps the plan and the prepared statement, so reopening costs no new
// preparation. Cached rows that were not applied are lost.
void SQuery::DoClose() {
  pending_.clear();
  if (prep_ && prep_->query) prep_->query->finish();
  if (prep_ && prep_->lite) prep_->lite->Reset();
}

// --- cached updates ------------------------------------------------------------------

void SQuery::SetCachedUpdates(bool value) {
  cached_updates_ = value;
  if (!value) pending_.clear();
}

bool SQuery::IsAutoIncField(const QString& name) const {
  return auto_inc_fields_.contains(name, Qt::CaseInsensitive);
}

// Holds the data fields alone, in field order. ApplyUpdates counts fields in the same way to find
// its values, so both loops must skip the same kinds.
SQuery::Pending SQuery::Snapshot() {
  Pending p;
  p.bookmark = GetBookmark();
  for (int i = 0; i < FieldCount(); ++i) {
    const data::TField& f = Fields(i);
    if (f.FieldKind() == data::TFieldKind::Data) p.values.push_back(f.Value());
  }
  return p;
}

void SQuery::Post() {
  // Read before the inherited Post, which ends the insert or edit state. If that Post raises,
  // nothing is recorded.
  const data::TDataSetState before = State();
  TDataSet::Post();
  if (!cached_updates_) return;
  if (before == data::TDataSetState::Insert) {
    pending_.push_back(Snapshot());
  } else if (before == data::TDataSetState::Edit) {
    const std::int64_t b = GetBookmark();
    // An edit refreshes the snapshot of a row inserted earlier and still pending; an edit of a row
    // not in the list adds nothing to it.
    for (Pending& p : pending_)
      if (p.bookmark == b) p = Snapshot();
  }
}

void SQuery::Delete() {
  if (cached_updates_ && Active() && !IsEmpty()) {
    // The bookmark is taken while the row is still current. Removing its snapshot means that a row
    // inserted and deleted before applying is not written.
    const std::int64_t b = GetBookmark();
    pending_.erase(std::remove_if(pending_.begin(), pending_.end(),
                                  [b](const Pending& p) { return p.bookmark == b; }),
                   pending_.end());
  }
  TDataSet::Delete();
}

// "SELECT * FROM dbo.T WHERE ..." gives "dbo.T". A quoted name after FROM does not match; if
// nothing else does, the result is empty and ApplyUpdates refuses it.
QString SQuery::TargetTable() const {
  if (!update_table_.isEmpty()) return update_table_;
  // The first name after FROM: the cached statements are plain one-table selections.
  static const QRegularExpression from(QStringLiteral("\\bFROM\\s+([A-Za-z_][A-Za-z0-9_.]*)"),
                                       QRegularExpression::CaseInsensitiveOption);
  const QRegularExpressionMatch m = from.match(text_);
  return m.hasMatch() ? m.captured(1) : QString();
}

// Inserts the pending rows as one unit and returns how many failed, with their messages in
// update_errors_. A single failure undoes the whole set, so 0 means that all were written.
// pending_ is left as it was in both cases; the caller empties it with CommitUpdates or
// CancelUpdates, or tries again.
int SQuery::ApplyUpdates(int maxErrors) {
  update_errors_.clear();
  if (pending_.empty()) return 0;
  SyncText();
  SDatabase& db = RequireConnection();
  const QString table = TargetTable();
  if (!IsIdentifierPath(table))
    throw rtl::EDatabaseError(
        QStringLiteral("No se pueden aplicar los cambios: \"%1\" no es un nombre de tabla")
            .arg(table));
  // The written columns: the data fields but those the database fills.
  QStringList columns;
  std::vector<int> valueIndex;
  std::vector<data::TFieldType> types;
  int dataIndex = 0;
  for (int i = 0; i < FieldCount(); ++i) {
    const data::TField& f = Fields(i);
    if (f.FieldKind() != data::TFieldKind::Data) continue;
    // Counted before the auto-increment test, because the snapshot holds those fields too. For ID
    // (auto-increment), NAME and TOTAL, valueIndex becomes 1, 2.
    const int vi = dataIndex++;
    if (IsAutoIncField(f.FieldName())) continue;
    if (!IsIdentifier(f.FieldName()))
      throw rtl::EDatabaseError(
          QStringLiteral("No se pueden aplicar los cambios: \"%1\" no es un nombre de columna")
              .arg(f.FieldName()));
    columns << f.FieldName();
    valueIndex.push_back(vi);
    types.push_back(f.DataType());
  }
  if (columns.isEmpty())
    throw rtl::EDatabaseError(
        QStringLiteral("No se pueden aplicar los cambios: no hay columna que escribir"));
  // Texts take the dialect's marker, with the value as many times as it asks.
  const sql::Dialect& dialect = db.Dialect();
  const int textRepeats = dialect.TextMarkerRepeats();
  QStringList marks;
  std::vector<int> repeats;
  for (int i = 0; i < columns.size(); ++i) {
    // Decided by the field's type and not by the value, since one prepared INSERT serves all the
    // rows.
    const bool text = textRepeats > 1 && data::IsTextType(types[static_cast<size_t>(i)]);
    marks << (text ? dialect.TextMarker() : QStringLiteral("?"));
    repeats.push_back(text ? textRepeats : 1);
  }
  const QString insert =
      QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
          .arg(table, columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
  const sql::DateBinding dates = DatesFor(db);
  // Every value converts before the first row is written.
  std::vector<std::vector<QVariant>> rows;
  rows.reserve(pending_.size());
  for (const Pending& p : pending_) {
    std::vector<QVariant> r;
    for (size_t c = 0; c < valueIndex.size(); ++c)
      r.push_back(
          sql::ToDriverValue(p.values[valueIndex[c]], types[c], dates, columns[int(c)], "Field"));
    rows.push_back(std::move(r));
  }

  db.Open();
  // Inside a caller's transaction a savepoint marks the start, so that undoing these rows leaves
  // the caller's earlier work in place.
  const bool ownTransaction = !db.InTransaction();
  const QString apply = QStringLiteral("znm_apply"), row = QStringLiteral("znm_row");
  // PostgreSQL gives up a whole transaction after one failed statement: each row gets a
  // savepoint there, so that the other rows are still tried and counted.
  const bool rowSavepoints = dialect.FailedStatementEndsTransaction();
  if (ownTransaction)
    db.StartTransaction();
  else
    db.ExecSQL(dialect.Savepoint(apply));
  int failed = 0;
  try {
    QSqlQuery q(db.Handle());
    q.setForwardOnly(true);
    db.CountPrepare();
    db.CountStatement();
    if (!q.prepare(insert)) db.RaiseError(q.lastError(), insert);
    for (const std::vector<QVariant>& r : rows) {
      if (rowSavepoints) db.ExecSQL(dialect.Savepoint(row));
      // Counts markers, not columns: with the repeats 1, 2, 1 the first column goes to position 0,
      // the second to 1 and 2, and the third to 3.
      int at = 0;
      for (size_t c = 0; c < r.size(); ++c)
        for (int k = 0; k < repeats[c]; ++k) q.bindValue(at++, r[c]);
      db.CountStatement();
      if (q.exec()) {
        if (rowSavepoints) db.ExecSQL(dialect.ReleaseSavepoint(row));
      } else {
        ++failed;
        // RaiseError is used for its wording and scrubbing; the exception is caught at once and
        // just its message is kept.
        try {
          db.RaiseError(q.lastError(), insert);
        } catch (const rtl::EDatabaseError& e) {
          update_errors_ << e.Message();
        }
        // Without going back to the savepoint, the server would refuse the statements that follow
        // in this transaction.
        if (rowSavepoints) db.ExecSQL(dialect.RollbackToSavepoint(row));
        // A negative limit tries every row. With 0 the loop ends at the first failure, with 2 at
        // the third.
        if (maxErrors >= 0 && failed > maxErrors) break;
      }
    }
    q.finish();
  } catch (...) {
    if (ownTransaction) {
      // Tested first because Rollback raises when no transaction is active, which would hide the
      // original error.
      if (db.InTransaction()) db.Rollback();
    } else {
      db.ExecSQL(dialect.RollbackToSavepoint(apply));
    }
    throw;
  }
  // Also reached after the loop stopped early; the rows that did go in are undone with the rest.
  if (failed > 0) {
    if (ownTransaction)
      db.Rollback();
    else
      db.ExecSQL(dialect.RollbackToSavepoint(apply));
    return failed;
  }
  if (ownTransaction) {
    try {
      db.Commit();
    } catch (const rtl::EDatabaseError& e) {
      update_errors_ << e.Message();
      // A failed Commit leaves the transaction marked as active, so it is rolled back here. No row
      // was kept, hence the full count as the result.
      if (db.InTransaction()) db.Rollback();
      return static_cast<int>(pending_.size());
    }
  } else if (const QString release = dialect.ReleaseSavepoint(apply); !release.isEmpty()) {
    db.ExecSQL(release);
  }
  return 0;
}

// Writes nothing itself; it forgets the cached rows once ApplyUpdates has returned 0 and they are
// in the database.
void SQuery::CommitUpdates() { pending_.clear(); }

// Takes the inserted rows out of the dataset again, the last one first. The entry is popped before
// the deletion, and the inherited Delete is called directly because the override would search
// pending_ once more. A bookmark that is no longer found is passed over.
void SQuery::CancelUpdates() {
  while (!pending_.empty()) {
    const std::int64_t b = pending_.back().bookmark;
    pending_.pop_back();
    if (Active() && GotoBookmark(b)) TDataSet::Delete();
  }
}
