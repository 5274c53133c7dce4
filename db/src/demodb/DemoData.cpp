/*
 * Fills an open database with repeatable demo data inside one transaction, and can build a whole
 * SQLite file around that. WriteDemoData runs the company, set-up, geography and movement writers
 * in that order, and an exception from one of them undoes the work of all. The small tables go
 * through BulkInsert, the movements through a MovementSink chosen for the connection. Only the
 * movements draw random numbers; the rest follows from the options and the constant tables.
 * Movements use company, code and cost centre numbers counted from 1, which have to match what the
 * first two writers inserted.
 */
#include "demodb/DemoDb.h"

#include "demodb/BulkInsert.h"
#include "demodb/MovementSink.h"

#include "platform/rtl/Exception.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QUuid>
#include <QVariant>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

namespace demodb {

namespace {

// splitmix64: the same numbers on every platform and standard library, which the
// distributions of <random> do not promise.
class Rng {
 public:
  explicit Rng(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next() {
    // The state advances by a fixed odd step modulo 2^64, so it takes every value once before
    // repeating, and a seed of zero works as well as another. The products below rely on unsigned
    // wrap-around.
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  // 0 .. n-1
  int Below(int n) { return n <= 1 ? 0 : static_cast<int>(Next() % static_cast<std::uint64_t>(n)); }

 private:
  std::uint64_t state_;
};

// Zero padding keeps the width fixed, so stamps with four-digit years sort as text in time order:
// (2021, 1, 31, 18, 30) gives 2021-01-31 18:30:00.
QString Stamp(int y, int m, int d, int h = 0, int mi = 0, int s = 0) {
  return QStringLiteral("%1-%2-%3 %4:%5:%6")
      .arg(y, 4, 10, QLatin1Char('0'))
      .arg(m, 2, 10, QLatin1Char('0'))
      .arg(d, 2, 10, QLatin1Char('0'))
      .arg(h, 2, 10, QLatin1Char('0'))
      .arg(mi, 2, 10, QLatin1Char('0'))
      .arg(s, 2, 10, QLatin1Char('0'));
}

const QString kAuditUser = QStringLiteral("DEMO");
// A fixed moment instead of the clock keeps the rows equal from run to run.
const QString kAuditTime = Stamp(2021, 1, 1, 8, 0, 0);
const QString kActive = QStringLiteral("A");

using detail::BulkInsert;
using detail::RowsPerStatement;

// WriteMovements picks accounts by type and debit side. Types N, P, S and A each need at least one
// debit and one credit row in kAccounts, because a line indexes its list without asking whether it
// is empty.
struct AccountDef {
  char type;
  bool debit;
  const char* code;
  const char* name;
  const char* manCcos;  // nullptr: no flag (null)
  const char* manTerc;
};

// Expense accounts carry cost centres, liabilities the third party; a few flags are null,
// "N" or a lower-case "s", which count as no.
const std::array<AccountDef, 13> kAccounts = {{
    {'N', true, "510506", "SUELDOS", "S", "N"},
    {'N', true, "510527", "AUXILIO DE TRANSPORTE", "s", nullptr},
    {'N', false, "250505", "SALARIOS POR PAGAR", "N", "S"},
    {'P', true, "510530", "CESANTIAS", "S", "N"},
    {'P', true, "510533", "INTERESES SOBRE CESANTIAS", "S", "N"},
    {'P', false, "261005", "CESANTIAS CONSOLIDADAS", "N", "S"},
    {'S', true, "510569", "APORTES EPS", "S", "N"},
    {'S', true, "510570", "APORTES FONDOS DE PENSIONES", "S", "N"},
    {'S', false, "237005", "APORTES EPS POR PAGAR", nullptr, "S"},
    {'S', false, "238030", "FONDOS DE PENSIONES POR PAGAR", "N", "S"},
    {'A', true, "510572", "APORTES CAJAS DE COMPENSACION", "S", "N"},
    {'A', true, "510575", "APORTES ICBF", "S", "N"},
    {'A', false, "237010", "APORTES PARAFISCALES POR PAGAR", "N", "S"},
}};

// Reversals ("R") use the payroll accounts; the module leaves them out.
char AccountType(char type) { return type == 'R' ? 'N' : type; }

// A null pointer becomes a null value that still carries the string type, so the column receives
// NULL and not an empty text.
QVariant Flag(const char* text) {
  return text ? QVariant(QString::fromLatin1(text)) : QVariant(QMetaType(QMetaType::QString));
}

const char* const kCostCentreNames[] = {"ADMINISTRACION", "VENTAS",   "PRODUCCION", "MANTENIMIENTO",
                                        "LOGISTICA",      "SISTEMAS", "GERENCIA",   "CALIDAD"};

struct Country {
  int code;
  const char* name;
  const char* abbr;
  int dial;
  int currency;
};
const Country kCountries[] = {{0, "SIN DEFINIR", "ND", 0, 0}, {1, "COLOMBIA", "COL", 57, 1},
                              {2, "VENEZUELA", "VEN", 58, 2}, {3, "ECUADOR", "ECU", 593, 3},
                              {4, "PERU", "PER", 51, 4},      {5, "PANAMA", "PAN", 507, 5}};

// Zeros mark the levels a row does not reach: 1, 5, 0, 0 is Antioquia, 1, 5, 1, 0 is Medellin
// inside it, and 1, 5, 1, 2 is Laureles inside that.
struct Division {
  int pais, dpto, mpio, loca;
  const char* name;
};
// Department 5 exists in two countries: a look-up must follow the whole key path.
const Division kDivisions[] = {
    {1, 0, 0, 0, "SIN DEPARTAMENTO"}, {1, 5, 0, 0, "ANTIOQUIA"},        {1, 5, 1, 0, "MEDELLIN"},
    {1, 5, 1, 1, "EL POBLADO"},       {1, 5, 1, 2, "LAURELES"},         {1, 5, 88, 0, "BELLO"},
    {1, 11, 0, 0, "BOGOTA D.C."},     {1, 11, 1, 0, "BOGOTA"},          {1, 11, 1, 1, "USAQUEN"},
    {1, 11, 1, 2, "CHAPINERO"},       {1, 76, 0, 0, "VALLE DEL CAUCA"}, {1, 76, 1, 0, "CALI"},
    {1, 76, 109, 0, "BUENAVENTURA"},  {3, 5, 0, 0, "COTOPAXI"},         {3, 5, 1, 0, "LATACUNGA"},
};

struct Program {
  const char* code;
  const char* name;
};
const Program kPrograms[] = {{"ZNMDELVO", "INTERFAZ CONTABLE TESSORA"},
                             {"ZGNLIBRE", "LIBRERIA GENERAL"},
                             {"ZNMLIQUI", "LIQUIDACION DE NOMINA"}};

// The month must lie in 1 to 12, since it indexes the table at m - 1. By the century rule 2000 has
// a 29 February and 2100 does not.
int DaysIn(int y, int m) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return m == 2 && leap ? 29 : days[m - 1];
}

// Month ends from January 2021, and the first of them once more at a time of day, so that
// one day holds two processing moments.
QStringList ProcessingDates(int count) {
  // A count of 4 gives five entries: the ends of January to April, then the extra January moment,
  // last and out of time order. Index i = 13 would be February 2022.
  QStringList out;
  for (int i = 0; i < count; ++i) {
    const int y = 2021 + i / 12;
    const int m = i % 12 + 1;
    out << Stamp(y, m, DaysIn(y, m));
  }
  if (count > 0) out << Stamp(2021, 1, 31, 18, 30, 0);
  return out;
}

// For statements without bound values. The exception carries the driver's message and the SQL.
void Exec(QSqlDatabase& db, const QString& sql) {
  QSqlQuery q(db);
  if (!q.exec(sql)) throw rtl::EDatabaseError(q.lastError().text() + QStringLiteral("\n") + sql);
}

void WriteCompanies(QSqlDatabase& db, const DemoOptions& o, DemoSummary& s) {
  // The last argument asks for one row per statement, as each row may carry a whole PNG.
  BulkInsert ins(
      db, QStringLiteral("GN_EMPRE"),
      {QStringLiteral("COD_EMPR"), QStringLiteral("NOM_EMPR"), QStringLiteral("NIT_EMPR"),
       QStringLiteral("PAI_EMPR"), QStringLiteral("BMP_REPO"), QStringLiteral("ACT_USUA"),
       QStringLiteral("ACT_HORA"), QStringLiteral("ACT_ESTA")},
      1);
  for (int e = 1; e <= o.companies; ++e) {
    const QString name = QStringLiteral("EMPRESA DEMOSTRACION %1 S.A.S.").arg(e);
    // Company 2 gets 900100274-2. The digit after the dash is just e % 10, not a computed check
    // digit.
    const QString nit =
        QStringLiteral("900%1-%2").arg(100000 + e * 137, 6, 10, QLatin1Char('0')).arg(e % 10);
    // Without logos the column gets a null that keeps the byte array type.
    const QVariant logo =
        o.logos ? QVariant(CompanyLogo(e)) : QVariant(QMetaType(QMetaType::QByteArray));
    ins.Add({e, name, nit, 1, logo, kAuditUser, kAuditTime, kActive});
  }
  s.companies = ins.Finish();
}

void WriteSetUp(QSqlDatabase& db, const DemoOptions& o, DemoSummary& s) {
  // RowsPerStatement(6) gives 999 / 6 = 166 rows, which bind 996 parameters. The accounts get 111
  // rows of nine, the relations 142 rows of seven.
  BulkInsert cc(
      db, QStringLiteral("GN_CCOST"),
      {QStringLiteral("COD_EMPR"), QStringLiteral("COD_CCOS"), QStringLiteral("NOM_CCOS"),
       QStringLiteral("ACT_USUA"), QStringLiteral("ACT_HORA"), QStringLiteral("ACT_ESTA")},
      RowsPerStatement(6));
  BulkInsert co(
      db, QStringLiteral("NM_NCMCO"),
      {QStringLiteral("COD_EMPR"), QStringLiteral("COD_CONT"), QStringLiteral("COD_CUEN"),
       QStringLiteral("NOM_CUEN"), QStringLiteral("MAN_CCOS"), QStringLiteral("MAN_TERC"),
       QStringLiteral("ACT_USUA"), QStringLiteral("ACT_HORA"), QStringLiteral("ACT_ESTA")},
      RowsPerStatement(9));
  // The audit columns come first in this list, so the Add for it must pass its values in that
  // order too.
  BulkInsert rel(
      db, QStringLiteral("NM_NCRCO"),
      {QStringLiteral("ACT_USUA"), QStringLiteral("ACT_HORA"), QStringLiteral("ACT_ESTA"),
       QStringLiteral("COD_EMPR"), QStringLiteral("COD_CONT"), QStringLiteral("COD_CCOS"),
       QStringLiteral("COD_CREL")},
      RowsPerStatement(7));
  const int nNames = static_cast<int>(std::size(kCostCentreNames));
  for (int e = 1; e <= o.companies; ++e) {
    for (int c = 1; c <= o.costCentres; ++c) {
      // The fixed names end at the eighth; the ninth becomes CENTRO DE COSTO 9.
      const QString name = c <= nNames ? QString::fromLatin1(kCostCentreNames[c - 1])
                                       : QStringLiteral("CENTRO DE COSTO %1").arg(c);
      cc.Add({e, c, name, kAuditUser, kAuditTime, kActive});
    }
    for (int k = 1; k <= o.accountingCodes; ++k) {
      for (const AccountDef& a : kAccounts) {
        co.Add({e, k, QString::fromLatin1(a.code), QString::fromLatin1(a.name), Flag(a.manCcos),
                Flag(a.manTerc), kAuditUser, kAuditTime, kActive});
      }
      // The last cost centre has no relation row: its movements get an empty relation code.
      for (int c = 1; c < o.costCentres; ++c) {
        // Company 1, accounting code 2 and cost centre 3 give 01.02.003. The widths are minimums,
        // so larger numbers lengthen the code.
        const QString code = QStringLiteral("%1.%2.%3")
                                 .arg(e, 2, 10, QLatin1Char('0'))
                                 .arg(k, 2, 10, QLatin1Char('0'))
                                 .arg(c, 3, 10, QLatin1Char('0'));
        rel.Add({kAuditUser, kAuditTime, kActive, e, k, c, code});
      }
    }
  }
  // Finish writes the rows still pending, which would otherwise never reach the table. The default
  // options give 12 cost centres, 52 accounts and 20 relations.
  s.costCentres = cc.Finish();
  s.accounts = co.Finish();
  s.relations = rel.Finish();
}

void WriteGeography(QSqlDatabase& db, DemoSummary& s) {
  BulkInsert pa(db, QStringLiteral("gn_paise"),
                {QStringLiteral("cod_pais"), QStringLiteral("nom_pais"), QStringLiteral("abr_pais"),
                 QStringLiteral("ind_pais"), QStringLiteral("cod_mone"), QStringLiteral("act_usua"),
                 QStringLiteral("act_hora"), QStringLiteral("act_esta")},
                RowsPerStatement(8));
  for (const Country& c : kCountries)
    pa.Add({c.code, QString::fromLatin1(c.name), QString::fromLatin1(c.abbr), c.dial, c.currency,
            kAuditUser, kAuditTime, kActive});
  s.countries = pa.Finish();
  BulkInsert dv(db, QStringLiteral("gn_divip"),
                {QStringLiteral("cod_pais"), QStringLiteral("cod_dpto"), QStringLiteral("cod_mpio"),
                 QStringLiteral("cod_loca"), QStringLiteral("nom_mpio")},
                RowsPerStatement(5));
  for (const Division& d : kDivisions)
    dv.Add({d.pais, d.dpto, d.mpio, d.loca, QString::fromLatin1(d.name)});
  s.divisions = dv.Finish();
  BulkInsert pr(db, QStringLiteral("GN_PROGR"),
                {QStringLiteral("COD_PROG"), QStringLiteral("NOM_PROG"), QStringLiteral("ACT_USUA"),
                 QStringLiteral("ACT_HORA"), QStringLiteral("ACT_ESTA")},
                RowsPerStatement(5));
  for (const Program& p : kPrograms)
    pr.Add({QString::fromLatin1(p.code), QString::fromLatin1(p.name), kAuditUser, kAuditTime,
            kActive});
  // The count is dropped because DemoSummary has no field for programs, but the call is needed:
  // three rows are far below the 199 of a full statement, so they are still pending here.
  pr.Finish();
}

// Movements come in small journal groups of one type, company, accounting code and date:
// one debit and one or two credits of the same total, so that each type balances in
// pesos (a type of a single movement cannot).
void WriteMovements(QSqlDatabase& db, const DemoOptions& o, DemoSummary& s) {
  // The position in this array is the type index everywhere below: in remaining, debits, credits,
  // texts.types and Movement::type. Their orders must change together.
  const char types[] = {'N', 'P', 'S', 'A', 'R'};
  const int total = std::max(0, o.movements);
  const int nR = total * std::clamp(o.percentR, 0, 100) / 100;
  const int rest = total - nR;
  // Each share is rounded down and type A takes what is left, so the five always add up to total.
  // A rest of 7 splits into 2, 1, 1 and 3; the default options give 760, 380, 380, 380 and 100.
  std::array<int, 5> remaining = {rest * 40 / 100, rest * 20 / 100, rest * 20 / 100, 0, nR};
  remaining[3] = rest - remaining[0] - remaining[1] - remaining[2];
  for (int i = 0; i < 5; ++i) s.movementsByType[QString(QLatin1Char(types[i]))] = remaining[i];
  // Asking for no movements is valid and leaves zeros in the summary. Asking for some without a
  // company or accounting code throws, which also undoes the tables already written.
  if (total == 0 || o.companies < 1 || o.accountingCodes < 1) {
    if (total > 0)
      throw rtl::EDatabaseError(QStringLiteral(
          "Los movimientos de demostración necesitan una empresa y un código de contabilización"));
    return;
  }

  detail::MovementTexts texts;
  texts.dates = ProcessingDates(std::max(1, o.dates));
  texts.types = {QStringLiteral("N"), QStringLiteral("P"), QStringLiteral("S"), QStringLiteral("A"),
                 QStringLiteral("R")};
  // Same order as kAccounts, so one index serves both the table and the texts.
  for (const AccountDef& a : kAccounts) texts.accounts << QString::fromLatin1(a.code);
  std::array<std::vector<int>, 5> debits, credits;  // indexes into kAccounts
  for (int t = 0; t < 5; ++t) {
    for (std::size_t i = 0; i < kAccounts.size(); ++i) {
      // AccountType maps R to N, so the lists at index 4 equal those at index 0.
      if (kAccounts[i].type != AccountType(types[t])) continue;
      (kAccounts[i].debit ? debits : credits)[static_cast<std::size_t>(t)].push_back(
          static_cast<int>(i));
    }
  }
  const int nDates = static_cast<int>(texts.dates.size());

  // A big load into SQLite goes faster without the secondary indexes; they are rebuilt
  // from their own definitions afterwards, inside the same transaction.
  QStringList indexes;
  if (BackendOf(db) == sql::Server::Sqlite && total >= 50000) {
    QSqlQuery q(db);
    // Indexes that SQLite makes itself for keys and unique constraints have a null sql and cannot
    // be dropped, hence the last condition. If the look-up fails, the indexes simply stay.
    if (q.exec(QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'index' AND "
                              "UPPER(tbl_name) = 'NM_NCMOV' AND sql IS NOT NULL"))) {
      QStringList names;
      while (q.next()) {
        names << q.value(0).toString();
        indexes << q.value(1).toString();
      }
      // The SELECT must be over before the drops: SQLite can refuse to drop an index while a
      // statement is still reading on the same connection.
      q.finish();
      for (const QString& name : names)
        Exec(db, QStringLiteral("DROP INDEX \"%1\"")
                     .arg(QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\""))));
    }
  }

  const std::unique_ptr<detail::MovementSink> sink = detail::MakeMovementSink(db, texts);
  // One generator serves all draws, so their order is part of the result: adding, removing or
  // moving one changes the later rows for the same seed. Below draws nothing when its argument is
  // 1 or less.
  Rng rng(o.seed);
  int left = total;
  while (left > 0) {
    // The type with a chance proportional to what it still needs: the types interleave.
    int pick = rng.Below(left), t = 0;
    // With 760, 380, 380, 380 and 100 remaining, a pick of 1200 falls to 440, then to 60, and
    // stops at index 2. As left is the sum of remaining, t cannot pass 4, and a type with nothing
    // left is skipped.
    while (pick >= remaining[static_cast<std::size_t>(t)])
      pick -= remaining[static_cast<std::size_t>(t++)];
    const int r = remaining[static_cast<std::size_t>(t)];
    // Four rows are split 2 and 2, because a group of 3 would strand a single row. From 5 up,
    // either size leaves at least 2. A group of one arises only when the type's whole share is one
    // row.
    const int size = r <= 3 ? r : r == 4 ? 2 : 2 + rng.Below(2);
    remaining[static_cast<std::size_t>(t)] -= size;
    left -= size;

    // Type, company, code and date are set once and shared by the lines of the group; the inner
    // loop changes the other fields.
    detail::Movement m;
    m.type = t;
    m.company = 1 + rng.Below(o.companies);
    m.code = 1 + rng.Below(o.accountingCodes);
    m.date = rng.Below(nDates);
    // From 1,000,000 to 499,999,999 cents, that is 10,000.00 to 4,999,999.99 pesos.
    const qint64 cents = 1000000 + static_cast<qint64>(rng.Next() % 499000000ULL);
    // The first of two credits takes 20 to 80 percent, rounded down, and the second the
    // difference, so no cent is lost: 1,000,001 at 33 percent gives 330,000 and 670,001. In
    // smaller groups the third amount is 0 and is not read.
    const qint64 first = size == 3 ? cents * (20 + rng.Below(61)) / 100 : cents;
    const qint64 amounts[3] = {cents, first, cents - first};

    for (int line = 0; line < size; ++line) {
      m.debit = line == 0;
      const auto& accounts = (m.debit ? debits : credits)[static_cast<std::size_t>(t)];
      m.account = accounts[static_cast<std::size_t>(rng.Below(static_cast<int>(accounts.size())))];
      m.third = m.debit ? 10000000.0 + rng.Below(5000) : 800100000.0 + rng.Below(40);
      m.costCentre = 1 + rng.Below(std::max(1, o.costCentres));
      // Debits keep their cost centre if there are any; about one credit in three loses it. Zero
      // is written as null by the sinks.
      if (o.costCentres < 1 || (!m.debit && rng.Below(3) == 0)) m.costCentre = 0;
      m.amount = static_cast<double>(amounts[line]) / 100.0;
      sink->Add(m);
    }
  }
  s.movements = sink->Finish();
  // Runs after Finish, so each index is built once over all the rows. An earlier failure rolls
  // back the drops as well.
  for (const QString& sql : indexes) Exec(db, sql);
}

}  // namespace

QByteArray CompanyLogo(int company) {
  // A small two-colour badge, different per company; PNG so that any viewer reads it.
  QImage img(48, 32, QImage::Format_RGB32);
  // For numbers from 0 up, the remainders keep red in 20 to 219, green in 60 to 219 and blue in
  // 120 to 239. Company 1 gets 73, 157, 151.
  const QRgb back =
      qRgb(20 + (company * 53) % 200, 60 + (company * 97) % 160, 120 + (company * 31) % 120);
  const QRgb front = qRgb(250, 250, 245);
  for (int y = 0; y < img.height(); ++y) {
    // The cast holds because Format_RGB32 stores one 32-bit QRgb per pixel; another format would
    // need other code here.
    auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < img.width(); ++x) {
      const bool border = x < 2 || y < 2 || x >= img.width() - 2 || y >= img.height() - 2;
      // The bar is 4 to 32 pixels wide, so it ends before x = 40, clear of the border. Company 3
      // gets 16 pixels.
      const bool bar = y >= 12 && y < 20 && x >= 8 && x < 8 + 4 * ((company % 8) + 1);
      line[x] = border || bar ? front : back;
    }
  }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  img.save(&buffer, "PNG");
  return bytes;
}

DemoSummary WriteDemoData(QSqlDatabase& db, const DemoOptions& options) {
  if (!db.isOpen())
    throw rtl::EDatabaseError(QStringLiteral("La base de datos de demostración no está abierta"));
  DemoSummary summary;
  if (!db.transaction()) throw rtl::EDatabaseError(db.lastError().text());
  try {
    WriteCompanies(db, options, summary);
    WriteSetUp(db, options, summary);
    WriteGeography(db, summary);
    WriteMovements(db, options, summary);
  } catch (...) {
    // Unwinding has already destroyed the writers with their prepared statements. The bare throw
    // passes the original exception on.
    db.rollback();
    throw;
  }
  if (!db.commit()) {
    // The message is read first, since the rollback may replace the last error.
    const QString message = db.lastError().text();
    db.rollback();
    throw rtl::EDatabaseError(message);
  }
  return summary;
}

DemoSummary CreateDemoDatabaseFile(const QString& path, const DemoOptions& options) {
  // SQLite would open an existing file and keep its tables, so it is removed first. It does not
  // come back if a later step fails.
  if (QFile::exists(path) && !QFile::remove(path))
    throw rtl::EDatabaseError(QStringLiteral("No se puede reemplazar el archivo %1").arg(path));
  // A fresh name avoids replacing a connection the program already has, which addDatabase does for
  // a name in use.
  const QString name =
      QStringLiteral("demodb-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
  DemoSummary summary;
  {
    QSqlDatabase db = QSqlDatabase::addDatabase(
        sql::MakeDialect(QString::fromLatin1(sql::kDriverSqlite))->QtDriver(), name);
    db.setDatabaseName(path);
    try {
      if (!db.open()) throw rtl::EDatabaseError(db.lastError().text());
      CreateSchema(db);
      summary = WriteDemoData(db, options);
    } catch (...) {
      db.close();
      // Qt wants no QSqlDatabase object left on a connection when it is removed. Here db is still
      // in scope, so it is emptied by hand; on the normal path the inner block ends its life
      // before removeDatabase.
      db = QSqlDatabase();
      QSqlDatabase::removeDatabase(name);
      throw;
    }
    db.close();
  }
  QSqlDatabase::removeDatabase(name);
  return summary;
}

}  // namespace demodb
