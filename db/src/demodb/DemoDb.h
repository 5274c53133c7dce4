#pragma once

#include "platform/data/sql/Dialect.h"

#include <QByteArray>
#include <QMap>
#include <QSqlDatabase>
#include <QString>

#include <cstdint>

// The suite's schema and a generator of demo data for it. Works on QtSql directly, so
// that it can fill a database before any of the module's own classes exists.
namespace demodb {

// The embedded schema text of a server (SQLite, PostgreSQL, MariaDB), or of the server a
// suite driver name reaches; raises rtl::EDatabaseError for a server without one.
QString SchemaText(sql::Server server);
QString SchemaText(const QString& driverName);

// The server behind an open connection, whatever driver reaches it.
sql::Server BackendOf(const QSqlDatabase& db);

// Creates every table and index of the suite's schema on an open connection, choosing the
// dialect by the connection's driver. Raises rtl::EDatabaseError with the driver's message
// and the statement it concerns.
void CreateSchema(QSqlDatabase& db);

struct DemoOptions {
  std::uint64_t seed = 20210430;
  int companies = 2;
  int accountingCodes = 2;  // COD_CONT 1..n per company
  int costCentres = 6;      // COD_CCOS 1..n per company
  int dates = 4;            // month ends from January 2021, one more at a time of day
  int movements = 2000;     // rows of NM_NCMOV, all types together
  int percentR = 5;         // share of type "R" rows, in percent
  bool logos = true;        // a small PNG in GN_EMPRE.BMP_REPO
};

// What WriteDemoData wrote.
struct DemoSummary {
  int companies = 0;
  int accounts = 0;                    // rows of NM_NCMCO
  int relations = 0;                   // rows of NM_NCRCO
  int costCentres = 0;                 // rows of GN_CCOST
  int countries = 0;                   // rows of gn_paise
  int divisions = 0;                   // rows of gn_divip
  int movements = 0;                   // rows of NM_NCMOV
  QMap<QString, int> movementsByType;  // "N", "P", "S", "A", "R"
};

// Fills the schema's tables with demo data (companies with logos, the accounting set-up,
// relation codes, cost centres, countries and divisions, programs, movements). The same
// seed and options give the same rows. Writes in one transaction; the tables are expected
// to be empty. Raises rtl::EDatabaseError.
DemoSummary WriteDemoData(QSqlDatabase& db, const DemoOptions& options = {});

// Creates (replacing) a SQLite file at path with the schema and the demo data.
DemoSummary CreateDemoDatabaseFile(const QString& path, const DemoOptions& options = {});

// The PNG logo of a company, as written to BMP_REPO.
QByteArray CompanyLogo(int company);

}  // namespace demodb
