#include "platform/data/sql/PgStatement.h"

#include "platform/data/sql/BatchPipe.h"
#include "platform/data/sql/SqlText.h"
#include "platform/data/sql/SqlValues.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"

#include <QAtomicInt>
#include <QDate>
#include <QDateTime>
#include <QSqlDriver>
#include <QVariant>

#include <postgresql/libpq-fe.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace sql {

namespace {

// The types read here, by their type codes.
enum : int {
  kBool = 16,
  kInt8 = 20,
  kInt2 = 21,
  kInt4 = 23,
  kText = 25,
  kFloat4 = 700,
  kFloat8 = 701,
  kBpchar = 1042,
  kVarchar = 1043,
  kDate = 1082,
  kTimestamp = 1114,
  kNumeric = 1700,
};

constexpr int kBatchRows = 1024;
constexpr int kVarHeader = 4;  // what a character type's modifier counts beyond its length

QString ResultError(const PGresult* r, pg_conn* conn) {
  const char* m = r ? PQresultErrorMessage(r) : PQerrorMessage(conn);
  return QString::fromUtf8(m && *m ? m : PQerrorMessage(conn)).trimmed();
}

bool Digits(const char* p, int n, int& out) {
  int v = 0;
  for (int i = 0; i < n; ++i) {
    if (p[i] < '0' || p[i] > '9') return false;
    v = v * 10 + (p[i] - '0');
  }
  out = v;
  return true;
}

// "YYYY-MM-DD" and "YYYY-MM-DD HH:MM:SS[.f[f[f]]]" as the server writes them in ISO style;
// false for anything else (years of other widths, BC, infinity, finer fractions), which
// goes the driver's way.
bool FastDate(const char* p, int n, rtl::TDateTime& out) {
  int y = 0, mo = 0, d = 0;
  if (n < 10 || p[4] != '-' || p[7] != '-' || !Digits(p, 4, y) || !Digits(p + 5, 2, mo) ||
      !Digits(p + 8, 2, d) || y < 1 || mo < 1 || mo > 12 || d < 1 || d > 31)
    return false;
  if (n == 10) {
    out = rtl::EncodeDate(y, mo, d);
    return true;
  }
  int h = 0, mi = 0, s = 0, ms = 0;
  if (n < 19 || p[10] != ' ' || p[13] != ':' || p[16] != ':' || !Digits(p + 11, 2, h) ||
      !Digits(p + 14, 2, mi) || !Digits(p + 17, 2, s) || h > 23 || mi > 59 || s > 59)
    return false;
  if (n > 19) {
    const int f = n - 20;
    if (p[19] != '.' || f < 1 || f > 3 || !Digits(p + 20, f, ms)) return false;
    for (int k = f; k < 3; ++k) ms *= 10;
  }
  out = rtl::EncodeDate(y, mo, d) + rtl::EncodeTime(h, mi, s, ms);
  return true;
}

// The driver's own reading of a date or time stamp it has no quick form for.
void SlowDate(int oid, const char* p, SqliteBatch::Cell& c) {
  const QString text = QString::fromLatin1(p);
  const QVariant v = oid == kDate ? QVariant(QDate::fromString(text, Qt::ISODate))
                                  : QVariant(QDateTime::fromString(text + u'Z', Qt::ISODate));
  const rtl::Variant value = FromDriverValue(v, data::TFieldType::DateTime);
  if (value.IsNull()) {
    c.kind = SqliteBatch::Kind::Null;
    return;
  }
  c.kind = SqliteBatch::Kind::Float;
  c.real = value.ToDateTime();
}

// The cell as the server wrote it: a text, or (kind NotRead) a value not read here as its
// type.
void TextCell(const char* p, int n, SqliteBatch& b, SqliteBatch::Cell& c,
              SqliteBatch::Kind kind = SqliteBatch::Kind::Text) {
  c.kind = kind;
  c.offset = b.bytes.size();
  c.size = static_cast<std::uint32_t>(n);
  b.bytes.insert(b.bytes.end(), p, p + n);
}

// keepText: a number or date-time that is not read as one (a numeric beyond a double, an
// 'infinity' or BC stamp) stays the server's text, which the dataset keeps as not converted;
// otherwise it reads as the driver reads it (no value, or a conversion error).
void ConvertCell(int oid, const char* p, int n, bool keepText, SqliteBatch& b,
                 SqliteBatch::Cell& c) {
  using Kind = SqliteBatch::Kind;
  c.size = 0;
  switch (oid) {
    case kBool:
      c.kind = Kind::Integer;
      c.integer = p[0] == 't' ? 1 : 0;
      return;
    case kInt2:
    case kInt4:
    case kInt8: {
      std::int64_t v = 0;
      std::from_chars(p, p + n, v);
      c.kind = Kind::Integer;
      c.integer = v;
      return;
    }
    case kFloat4:
    case kFloat8:
    case kNumeric: {
      double d = 0;
      const auto res = std::from_chars(p, p + n, d);
      c.kind = Kind::Float;
      if (res.ec == std::errc() && res.ptr == p + n) {
        c.real = d;
      } else if (qstricmp(p, "NaN") == 0) {
        c.real = std::numeric_limits<double>::quiet_NaN();
      } else if (qstricmp(p, "Infinity") == 0) {
        c.real = std::numeric_limits<double>::infinity();
      } else if (qstricmp(p, "-Infinity") == 0) {
        c.real = -std::numeric_limits<double>::infinity();
      } else if (keepText) {
        TextCell(p, n, b, c, Kind::NotRead);
      } else {
        c.kind = Kind::Null;  // the driver gives no value for a number it cannot read
      }
      return;
    }
    case kDate:
    case kTimestamp: {
      rtl::TDateTime dt = 0;
      if (FastDate(p, n, dt)) {
        c.kind = Kind::Float;
        c.real = dt;
      } else if (!keepText) {
        SlowDate(oid, p, c);
      } else {
        try {
          SlowDate(oid, p, c);
        } catch (const rtl::Exception&) {
          TextCell(p, n, b, c, Kind::NotRead);
        }
      }
      return;
    }
    default:  // the character types
      TextCell(p, n, b, c);
      return;
  }
}

// Appends row `row` of the result to the batch.
void ConvertRow(const PGresult* r, int row, const std::vector<int>& oids, bool keepText,
                SqliteBatch& b) {
  const int n = static_cast<int>(oids.size());
  const size_t at = static_cast<size_t>(b.rows) * static_cast<size_t>(n);
  if (b.cells.size() < at + static_cast<size_t>(n)) b.cells.resize(at + static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    SqliteBatch::Cell& c = b.cells[at + static_cast<size_t>(i)];
    if (PQgetisnull(r, row, i)) {
      c.kind = SqliteBatch::Kind::Null;
      c.size = 0;
      c.integer = 0;
    } else {
      ConvertCell(oids[static_cast<size_t>(i)], PQgetvalue(r, row, i), PQgetlength(r, row, i),
                  keepText, b, c);
    }
  }
}

}  // namespace

pg_conn* PgHandle(const QSqlDatabase& db) {
  if (!db.isOpen() || !db.driver()) return nullptr;
  const QVariant v = db.driver()->handle();
  // Qt names the type by the struct under libpq's typedef.
  if (!v.isValid() ||
      (qstrcmp(v.typeName(), "pg_conn*") != 0 && qstrcmp(v.typeName(), "PGconn*") != 0))
    return nullptr;
  return *static_cast<pg_conn* const*>(v.constData());
}

bool PgStatement::Reads(int oid) {
  switch (oid) {
    case kBool:
    case kInt8:
    case kInt2:
    case kInt4:
    case kText:
    case kFloat4:
    case kFloat8:
    case kBpchar:
    case kVarchar:
    case kDate:
    case kTimestamp:
    case kNumeric:
      return true;
    default:
      return false;
  }
}

QString PgStatement::Numbered(const QString& statement) {
  QString out;
  qsizetype at = 0;
  int k = 0;
  for (const ParamOccurrence& p : ScanParams(statement)) {
    out += QStringView(statement).mid(at, p.position - at);
    out += u'$' + QString::number(++k);
    at = p.position + p.length;
  }
  out += QStringView(statement).mid(at);
  return out;
}

bool PgStatement::Prepare(pg_conn* conn, const QString& text) {
  name_.clear();
  columns_.clear();
  if (!conn || PQstatus(conn) != CONNECTION_OK || PQisBusy(conn)) return false;
  static QAtomicInt counter;
  const QString name = QStringLiteral("znm_read_%1").arg(counter.fetchAndAddRelaxed(1) + 1);
  const QByteArray n = name.toUtf8();
  PGresult* r = PQprepare(conn, n.constData(), text.toUtf8().constData(), 0, nullptr);
  const bool prepared = PQresultStatus(r) == PGRES_COMMAND_OK;
  PQclear(r);
  if (!prepared) return false;
  name_ = name;
  r = PQdescribePrepared(conn, n.constData());
  bool ok = PQresultStatus(r) == PGRES_COMMAND_OK && PQnfields(r) > 0;
  for (int i = 0; ok && i < PQnfields(r); ++i) {
    Column c;
    c.name = QString::fromUtf8(PQfname(r, i));
    c.oid = static_cast<int>(PQftype(r, i));
    const int mod = PQfmod(r, i);
    // As the driver describes a character column: its modifier less the header.
    c.length = (c.oid == kVarchar || c.oid == kBpchar) && mod >= kVarHeader ? mod - kVarHeader : 0;
    ok = Reads(c.oid);
    columns_.push_back(std::move(c));
  }
  PQclear(r);
  if (!ok) {
    Release(conn);
    return false;
  }
  return true;
}

void PgStatement::Release(pg_conn* conn) {
  if (name_.isEmpty()) return;
  if (conn && PQstatus(conn) == CONNECTION_OK && !PQisBusy(conn)) {
    PGresult* r = PQexec(conn, ("DEALLOCATE " + name_).toUtf8().constData());
    PQclear(r);
  }
  name_.clear();
  columns_.clear();
}

SqliteStatement::Step PgStatement::Run(pg_conn* conn, const QString& literals,
                                       const SqliteStatement::BatchSink& sink,
                                       const SqliteStatement::BatchWorkMaker& work) {
  error_.clear();
  const QString statement = literals.isEmpty()
                                ? QStringLiteral("EXECUTE %1").arg(name_)
                                : QStringLiteral("EXECUTE %1 (%2)").arg(name_, literals);
  // The driver reads a forward-only result row by row and lets the rest go only when it
  // sends its own next command: a query of the driver's left unread still holds the
  // session. Its rows are of no use to anyone any more; they go before ours is sent.
  if (PQtransactionStatus(conn) == PQTRANS_ACTIVE) {
    while (PGresult* rest = PQgetResult(conn)) PQclear(rest);
  }
  if (!PQsendQuery(conn, statement.toUtf8().constData())) {
    error_ = ResultError(nullptr, conn);
    return SqliteStatement::Step::Error;
  }
  PQsetSingleRowMode(conn);
  std::vector<int> oids;
  for (const Column& c : columns_) oids.push_back(c.oid);
  const int n = static_cast<int>(oids.size());

  BatchPipe pipe;
  return pipe.Run(
      [&](BatchPipe& p) {
        SqliteStatement::Step step = SqliteStatement::Step::Done;
        bool stopped = false;
        SqliteBatch* b = &p.Fresh(n, kBatchRows);
        // Every result is taken, whatever happens: the session must be free afterwards.
        while (PGresult* r = PQgetResult(conn)) {
          const ExecStatusType status = PQresultStatus(r);
          // Rows one at a time; all at once should the server not take single-row mode.
          if ((status == PGRES_SINGLE_TUPLE || status == PGRES_TUPLES_OK) && !stopped) {
            for (int row = 0; row < PQntuples(r) && !stopped; ++row) {
              try {
                ConvertRow(r, row, oids, keepNotRead_, *b);
              } catch (...) {
                PQclear(r);
                while (PGresult* rest = PQgetResult(conn)) PQclear(rest);
                throw;
              }
              if (++b->rows == kBatchRows) {
                stopped = !p.Push();
                if (!stopped) b = &p.Fresh(n, kBatchRows);
              }
            }
          } else if (status == PGRES_FATAL_ERROR || status == PGRES_BAD_RESPONSE ||
                     status == PGRES_NONFATAL_ERROR) {
            step = SqliteStatement::Step::Error;
            error_ = ResultError(r, conn);
          }
          PQclear(r);
        }
        if (!stopped && b->rows > 0) p.Push();
        return step;
      },
      sink, work);
}

}  // namespace sql
