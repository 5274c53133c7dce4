#pragma once

#include <QSqlDatabase>
#include <QStringList>

#include <memory>

namespace demodb::detail {

// One NM_NCMOV row; texts by index into MovementTexts.
struct Movement {
  int company = 0;
  int code = 0;
  int type = 0;
  int date = 0;
  int account = 0;
  double amount = 0.0;
  bool debit = true;
  double third = 0.0;
  int costCentre = 0;  // 0: none (null)
};

struct MovementTexts {
  QStringList types;
  QStringList dates;
  QStringList accounts;
};

class MovementSink {
 public:
  virtual ~MovementSink() = default;
  virtual void Add(const Movement& m) = 0;
  // Writes what is pending; the number of rows written in all.
  virtual int Finish() = 0;
};

// The fastest writer the connection allows: SQLite's own prepared statement on the
// connection's handle where that is the same library, multi-row QtSql inserts otherwise.
std::unique_ptr<MovementSink> MakeMovementSink(QSqlDatabase& db, const MovementTexts& texts);

}  // namespace demodb::detail
