/*
 * Writes the demo movements by one of three routes, chosen by MakeMovementSink from the
 * connection: rows stepped through SQLite's own API, column arrays for PostgreSQL, or multi-row
 * QtSql inserts. Rows arrive through Add with indexes into MovementTexts, which each sink resolves
 * to texts. Finish must end the load, as the batching sinks may still hold rows, and it returns
 * the total. The sinks work on the caller's connection and neither commit nor roll back.
 */
#include "demodb/MovementSink.h"

#include "demodb/BulkInsert.h"
#include "platform/data/sql/Dialect.h"
#include "platform/rtl/Exception.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QVariant>

#include <vector>

#ifdef ZNM_DEMO_DB_NATIVE_SQLITE
#include <sqlite3.h>
#endif

namespace demodb::detail {

namespace {

// The sinks pass their values in this order. The count of nine is repeated in the placeholders, in
// RowsPerStatement(9) and in the array of columns in PgSink, so a new column touches them all.
const QStringList kColumns = {
    QStringLiteral("COD_EMPR"), QStringLiteral("COD_CONT"), QStringLiteral("TIP_CONT"),
    QStringLiteral("FEC_PROC"), QStringLiteral("COD_CUEN"), QStringLiteral("VAL_TRAN"),
    QStringLiteral("NAT_TRAN"), QStringLiteral("COD_TERC"), QStringLiteral("COD_CCOS")};

class QtSink : public MovementSink {
 public:
  // With nine columns a full statement holds 999 / 9 = 111 rows.
  QtSink(QSqlDatabase& db, const MovementTexts& texts)
      : texts_(texts), insert_(db, QStringLiteral("NM_NCMOV"), kColumns, RowsPerStatement(9)) {}

  void Add(const Movement& m) override {
    static const QString D = QStringLiteral("D"), C = QStringLiteral("C");
    // Cost centre 0 becomes a null that keeps the integer type.
    const QVariant ccos =
        m.costCentre > 0 ? QVariant(m.costCentre) : QVariant(QMetaType(QMetaType::Int));
    insert_.Add({m.company, m.code, texts_.types[m.type], texts_.dates[m.date],
                 texts_.accounts[m.account], m.amount, m.debit ? D : C, m.third, ccos});
  }
  int Finish() override { return insert_.Finish(); }

 private:
  MovementTexts texts_;
  BulkInsert insert_;
};

// PostgreSQL: the rows go in as one array per column, unnested by the server, ten
// thousand at a time: a handful of bound parameters instead of one per value.
class PgSink : public MovementSink {
 public:
  PgSink(QSqlDatabase& db, const MovementTexts& texts) : texts_(texts), query_(db) {
    // Each placeholder takes a whole column as text, such as {1,2,1}, which the cast turns into an
    // array. The server's unnest then puts the elements of equal position side by side as one row,
    // so the nine arrays must have equal lengths.
    const QString sql =
        QStringLiteral(
            "INSERT INTO NM_NCMOV (%1) SELECT * FROM unnest(?::smallint[], ?::smallint[], "
            "?::varchar[], ?::timestamp[], ?::varchar[], ?::float8[], ?::varchar[], "
            "?::float8[], ?::smallint[])")
            .arg(kColumns.join(QLatin1Char(',')));
    if (!query_.prepare(sql))
      throw rtl::EDatabaseError(query_.lastError().text() + QStringLiteral("\n") + sql);
    sql_ = sql;
  }

  // The comma goes to all nine columns before each row but the first of a batch, which keeps them
  // aligned. Types and account codes stand unquoted, since they hold only letters and digits; a
  // text with a comma or brace would need quotes like the date's.
  void Add(const Movement& m) override {
    const QLatin1Char comma(',');
    if (rows_ > 0)
      for (QString& c : columns_) c += comma;
    columns_[0] += QString::number(m.company);
    columns_[1] += QString::number(m.code);
    columns_[2] += texts_.types[m.type];
    columns_[3] += QLatin1Char('"') + texts_.dates[m.date] + QLatin1Char('"');
    columns_[4] += texts_.accounts[m.account];
    // Seventeen significant digits let the server read back exactly the same double.
    columns_[5] += QString::number(m.amount, 'g', 17);
    columns_[6] += m.debit ? QLatin1Char('D') : QLatin1Char('C');
    columns_[7] += QString::number(m.third, 'g', 17);
    // Unquoted, NULL is a null element in an array literal.
    columns_[8] += m.costCentre > 0 ? QString::number(m.costCentre) : QStringLiteral("NULL");
    if (++rows_ == kRows) Flush();
  }
  int Finish() override {
    if (rows_ > 0) Flush();
    return written_;
  }

 private:
  static constexpr int kRows = 10000;

  void Flush() {
    for (int i = 0; i < 9; ++i)
      query_.bindValue(i, QLatin1Char('{') + columns_[i] + QLatin1Char('}'));
    if (!query_.exec())
      throw rtl::EDatabaseError(query_.lastError().text() + QStringLiteral("\n") + sql_);
    // Rows count as written only after the statement succeeded. Clearing the texts and rows_
    // together lets the next batch start without a leading comma.
    written_ += rows_;
    rows_ = 0;
    for (QString& c : columns_) c.clear();
  }

  MovementTexts texts_;
  QSqlQuery query_;
  QString sql_;
  QString columns_[9];
  int rows_ = 0;
  int written_ = 0;
};

#ifdef ZNM_DEMO_DB_NATIVE_SQLITE
// Runs one prepared statement once per row and holds nothing back, so Finish only reports the
// count.
class SqliteSink : public MovementSink {
 public:
  SqliteSink(sqlite3* handle, const MovementTexts& texts) : db_(handle) {
    // The list order fixes the positions used in Add: 0 types, 1 dates, 2 accounts. The texts are
    // converted to UTF-8 once, here, and not for each row.
    for (const auto* list : {&texts.types, &texts.dates, &texts.accounts}) {
      std::vector<QByteArray> utf8;
      for (const QString& s : *list) utf8.push_back(s.toUtf8());
      texts_.push_back(std::move(utf8));
    }
    const QByteArray sql = QStringLiteral("INSERT INTO NM_NCMOV (%1) VALUES (?,?,?,?,?,?,?,?,?)")
                               .arg(kColumns.join(QLatin1Char(',')))
                               .toUtf8();
    // If this throws, the destructor does not run, but SQLite leaves the statement null on an
    // error, so there is nothing to finalize.
    if (sqlite3_prepare_v2(db_, sql.constData(), -1, &stmt_, nullptr) != SQLITE_OK) Fail();
  }
  ~SqliteSink() override { sqlite3_finalize(stmt_); }

  void Add(const Movement& m) override {
    const QByteArray& type = texts_[0][static_cast<std::size_t>(m.type)];
    const QByteArray& date = texts_[1][static_cast<std::size_t>(m.date)];
    const QByteArray& account = texts_[2][static_cast<std::size_t>(m.account)];
    sqlite3_bind_int(stmt_, 1, m.company);
    sqlite3_bind_int(stmt_, 2, m.code);
    // SQLITE_STATIC makes SQLite use the bytes without copying them. That holds because texts_ is
    // not changed after the constructor and lives as long as the statement.
    sqlite3_bind_text(stmt_, 3, type.constData(), static_cast<int>(type.size()), SQLITE_STATIC);
    sqlite3_bind_text(stmt_, 4, date.constData(), static_cast<int>(date.size()), SQLITE_STATIC);
    sqlite3_bind_text(stmt_, 5, account.constData(), static_cast<int>(account.size()),
                      SQLITE_STATIC);
    sqlite3_bind_double(stmt_, 6, m.amount);
    sqlite3_bind_text(stmt_, 7, m.debit ? "D" : "C", 1, SQLITE_STATIC);
    sqlite3_bind_double(stmt_, 8, m.third);
    if (m.costCentre > 0)
      sqlite3_bind_int(stmt_, 9, m.costCentre);
    else
      sqlite3_bind_null(stmt_, 9);
    if (sqlite3_step(stmt_) != SQLITE_DONE) Fail();
    // The reset makes the statement ready for the next row. Old bindings would survive it, but
    // each Add binds all nine again, the null included.
    sqlite3_reset(stmt_);
    ++written_;
  }
  int Finish() override { return written_; }

 private:
  [[noreturn]] void Fail() {
    throw rtl::EDatabaseError(
        QString::fromUtf8(sqlite3_errmsg(db_)) + QStringLiteral("\nINSERT INTO NM_NCMOV (") +
        kColumns.join(QLatin1Char(',')) + QStringLiteral(") VALUES (?,?,?,?,?,?,?,?,?)"));
  }

  // Borrowed from the Qt driver, which must stay open while the sink lives; it is not closed here.
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
  std::vector<std::vector<QByteArray>> texts_;
  int written_ = 0;
};

sqlite3* NativeHandle(QSqlDatabase& db) {
  if (sql::EngineOf(db) != sql::Engine::Sqlite || !db.driver()) return nullptr;
  const QVariant v = db.driver()->handle();
  // The type name is compared before the cast, because the variant's content depends on the
  // driver. It holds the pointer itself, so constData points to a pointer.
  if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0) return nullptr;
  sqlite3* handle = *static_cast<sqlite3* const*>(v.constData());
  // The rows must land in the transaction WriteDemoData began; anything else means this
  // handle is not what we take it for, and the QtSql path is used.
  if (!handle || sqlite3_get_autocommit(handle) != 0) return nullptr;
  return handle;
}
#endif

}  // namespace

// The native route is tried first and falls through when NativeHandle gives null, as it does
// outside a transaction. Engines other than PostgreSQL then get QtSink.
std::unique_ptr<MovementSink> MakeMovementSink(QSqlDatabase& db, const MovementTexts& texts) {
#ifdef ZNM_DEMO_DB_NATIVE_SQLITE
  if (sqlite3* handle = NativeHandle(db)) return std::make_unique<SqliteSink>(handle, texts);
#endif
  if (sql::EngineOf(db) == sql::Engine::Postgres) return std::make_unique<PgSink>(db, texts);
  return std::make_unique<QtSink>(db, texts);
}

}  // namespace demodb::detail
