// Every statement the module and its general library send to the suite's database, in
// the text they send, run against the schema of db/ on the test backend. A column missing
// from the schema, a type the backend cannot compare, or a dialect function the backend
// lacks (CHR, ||, LTRIM/RTRIM, the {IF ...} markers) fails here first.
#include "demodb/DemoDb.h"
#include "platform/data/sql/Dialect.h"
#include "platform/data/sql/SDatabase.h"
#include "platform/data/sql/SQuery.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"
#include "support/SqlConnectionParams.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <QVariant>

#include <memory>
#include <utility>
#include <vector>

namespace {

using testsupport::TestDatabase;

// Negative, so it cannot be mistaken for an expected count, zero included.
constexpr int kSomeRows = -1;  // the statement must return at least one row

// One row of the tables below, brace-initialised in member order. `first` stands last and has a
// default, so an entry that checks only the number of rows can stop after `rows`.
struct Statement {
  const char* what;
  QStringList lines;
  // Names are written without the colon they carry in the text. The variant's type counts as well
  // as its value, since it decides how the parameter is bound and so what the backend has to
  // compare.
  std::vector<std::pair<QString, rtl::Variant>> params;
  int rows;        // rows returned (SELECT) or rows affected; kSomeRows: one or more
  int first = -1;  // when >= 0: the first column of the first row, as a whole number
};

// Works with two connections to one database. The one inside `db_` prepares data and checks
// results, while `connection_` is the suite's own class and carries the statements under test.
// SetUp and TearDown run around each test, so neither test relies on the other having run.
class SchemaStatementsDb : public ::testing::Test {
 protected:
  void SetUp() override {
    db_ = std::make_unique<TestDatabase>(QStringLiteral("statements"));
    QSqlDatabase qdb = db_->Connection();
    demodb::DemoOptions o;
    // Expected counts are taken from the summary, not from this number. It must still be large
    // enough for all five values of TIP_CONT to turn up, because the type queries expect 5 groups,
    // or 4 without 'R'.
    o.movements = 300;
    summary_ = demodb::WriteDemoData(qdb, o);
    connection_ = std::make_unique<SDatabase>(db_->Params().driverName);
    connection_->SetParams(testsupport::ToConnectionParams(db_->Params()));
    connection_->Open();
  }
  void TearDown() override {
    // Released in the reverse order of SetUp: the suite's connection works on the database that
    // `db_` stands for, so it has to go first.
    connection_.reset();
    db_.reset();
  }
  int Count(const QString& sql) { return db_->Scalar(sql).toInt(); }

  // Runs one statement: SELECTs are opened and their rows counted, the rest executed.
  void Run(const Statement& s) {
    // All entries fail on the same few lines, so the trace is what tells which statement a failure
    // belongs to.
    SCOPED_TRACE(s.what);
    SQuery q(connection_.get());
    q.SetSQL(s.lines);
    for (const auto& [name, value] : s.params) q.ParamByName(name).SetValue(value);
    // Trimmed and compared without case because the texts are kept as sent: some open with a
    // blank, as " SELECT RMT_MAXI", and others are in lower case, as "select * from gn_paise".
    const bool select =
        q.SQLText().trimmed().startsWith(QLatin1String("SELECT"), Qt::CaseInsensitive);
    int rows = 0;
    // Stays -1 when the result is empty, so an entry that expects a first value fails instead of
    // matching by accident.
    int first = -1;
    try {
      if (select) {
        q.Open();
        rows = q.RecordCount();
        // Read only on request, since the first column of other entries is text, such as TIP_CONT,
        // and has no whole number to give.
        if (s.first >= 0 && !q.IsEmpty()) {
          q.First();
          first = q.Fields(0).AsInteger();
        }
        q.Close();
      } else {
        q.ExecSQL();
        rows = q.RowsAffected();
      }
    } catch (const rtl::Exception& e) {
      // Reported without throwing, and the count checks are skipped because `rows` would still be
      // 0 and add a misleading second failure. The caller's loop goes on, so one run shows every
      // statement that is refused.
      ADD_FAILURE() << e.Message().toStdString();
      return;
    }
    if (s.rows == kSomeRows)
      EXPECT_GT(rows, 0);
    else
      EXPECT_EQ(rows, s.rows);
    if (s.first >= 0) {
      EXPECT_EQ(first, s.first);
    }
  }

  // Declared before `connection_`: members are destroyed in reverse order, so the database also
  // outlives the connection when TearDown has not released them.
  std::unique_ptr<TestDatabase> db_;
  // What WriteDemoData reports having written; the generator test takes its expected counts from
  // here instead of repeating them.
  demodb::DemoSummary summary_;
  std::unique_ptr<SDatabase> connection_;
};

// The cast picks the 16-bit variant where `In` picks the 32-bit one, so the two bind different
// parameter types for the same number. Values must fit in 16 bits, at most 32767.
rtl::Variant Sm(int v) { return rtl::Variant(static_cast<std::int16_t>(v)); }
rtl::Variant In(int v) { return rtl::Variant(static_cast<std::int32_t>(v)); }
rtl::Variant St(const char* v) { return rtl::Variant(QString::fromLatin1(v)); }
// `time` is a fraction of a day added to the date: 0.5 is noon and 0.25 is six in the morning.
// Left out, it gives midnight.
rtl::Variant Dt(int y, int m, int d, double time = 0.0) {
  return rtl::Variant::FromDateTime(rtl::EncodeDate(y, m, d) + time);
}

// The entries only read, so their order is free and each expected count can be worked out before
// the first one runs.
TEST_F(SchemaStatementsDb, GeneratorStatementsRun) {
  // The two rule queries need a COD_CUEN that exists for COD_EMPR 1 and COD_CONT 1, so it is taken
  // from the demo data. MIN makes the choice repeatable. Over no rows it yields NULL, which reads
  // as an empty string and stops the test at the assertion below.
  const QString cuenta =
      db_->Scalar(QStringLiteral("SELECT MIN(COD_CUEN) FROM NM_NCMCO WHERE COD_EMPR = 1 AND "
                                 "COD_CONT = 1"))
          .toString();
  ASSERT_FALSE(cuenta.isEmpty());
  // Blank lines and odd spacing belong to the texts and should stay. The movement selection leaves
  // out type 'R', so its count is the total less that type's share. The localities are counted by
  // a separate query instead of using kSomeRows, so having none of them is accepted too.
  const std::vector<Statement> statements = {
      {"movement selection",
       {"SELECT COD_EMPR, COD_CONT, TIP_CONT, FEC_PROC, ",
        "       COD_CUEN, VAL_TRAN, NAT_TRAN, COD_TERC,", "       COD_CCOS", "FROM NM_NCMOV",
        "WHERE TIP_CONT <> 'R'", " "},
       {},
       summary_.movements - summary_.movementsByType.value(QStringLiteral("R"))},
      {"type query at design time",
       {"SELECT TIP_CONT", "FROM NM_NCMOV", "GROUP BY TIP_CONT"},
       {},
       5},
      {"type query of a run",
       {"SELECT TIP_CONT", "FROM NM_NCMOV  WHERE TIP_CONT <> 'R'     ", "GROUP BY TIP_CONT"},
       {},
       4},
      {"relations", {"SELECT *", "FROM NM_NCRCO", " "}, {}, summary_.relations},
      {"cost-centre name",
       {"SELECT COD_CCOS, NOM_CCOS", "FROM GN_CCOST", "WHERE COD_EMPR = :P_COD_EMPR",
        "     AND COD_CCOS =:COD_CCOS "},
       {{"P_COD_EMPR", In(1)}, {"COD_CCOS", In(2)}},
       1,
       2},
      {"cost-centre rule",
       {"SELECT MAN_CCOS FROM NM_NCMCO",
        "WHERE COD_EMPR = :PSM_COD_EMPR AND COD_CONT = :PSM_COD_CONT AND COD_CUEN = :PST_COD_CUEN"},
       {{"PSM_COD_EMPR", Sm(1)}, {"PSM_COD_CONT", Sm(1)}, {"PST_COD_CUEN", rtl::Variant(cuenta)}},
       1},
      {"third-party rule",
       {"SELECT MAN_TERC FROM NM_NCMCO",
        "WHERE COD_EMPR = :PSM_COD_EMPR AND COD_CONT = :PSM_COD_CONT AND COD_CUEN = :PST_COD_CUEN"},
       {{"PSM_COD_EMPR", Sm(1)}, {"PSM_COD_CONT", Sm(1)}, {"PST_COD_CUEN", rtl::Variant(cuenta)}},
       1},
      {"countries", {"select * from gn_paise"}, {}, summary_.countries},
      {"departments",
       {"select  cod_pais,cod_dpto,nom_mpio from gn_divip where  cod_mpio =  0"},
       {},
       kSomeRows},
      {"municipalities",
       {"select   cod_pais,cod_dpto,cod_mpio,nom_mpio from gn_divip where   cod_mpio  >  0 and "
        "cod_loca = 0"},
       {},
       kSomeRows},
      {"localities",
       {"select cod_pais,cod_dpto,cod_mpio,cod_loca,nom_mpio from gn_divip where cod_loca > 0"},
       {},
       Count(QStringLiteral("SELECT COUNT(*) FROM gn_divip WHERE cod_loca > 0"))},
  };
  for (const Statement& s : statements) Run(s);
}

// The clean-up of a log table through the server, as the general library words it.
Statement Cleanup(const char* table, const char* what,
                  const std::vector<std::pair<QString, rtl::Variant>>& logKey) {
  // A table name cannot be bound as a parameter, so it is put into the text through %1. Both sides
  // are trimmed and upper-cased, which lets the stored 'admin ' match the bound 'ADMIN'. The
  // expected 1 means that exactly one row must be left under the key when this runs.
  return {what,
          {QStringLiteral(" DELETE FROM %1  WHERE (COD_EMPR = :PSM_COD_EMPR)    AND (RMT_LOGP = "
                          ":PIN_RMT_LOGP)    AND (UPPER(RTRIM(COD_USUA)) = "
                          "UPPER(RTRIM(:PST_COD_USUA)))    AND (UPPER(RTRIM(COD_PROG)) = "
                          "UPPER(RTRIM(:PST_COD_PROG))) ")
               .arg(QLatin1String(table))},
          logKey,
          1};
}

// Unlike the generator's list, this one is a script: later entries count, change, read and delete
// what earlier ones wrote. Moving or removing an entry changes the results expected of those after
// it.
TEST_F(SchemaStatementsDb, ErrorLogAndFlagStatementsRun) {
  // Keys written in another case and with trailing blanks: the statements compare them
  // trimmed and upper-cased.
  db_->Exec(
      QStringLiteral("INSERT INTO GN_LOGPR (COD_EMPR, RMT_LOGP, COD_USUA, COD_PROG) "
                     "VALUES (1, 77, 'admin ', 'znmdelvo')"));
  // Stored without a trailing blank, unlike the row above: the process record clean-up upper-cases
  // both sides but trims neither, so a blank here could keep it from matching.
  db_->Exec(
      QStringLiteral("INSERT INTO GN_RGPRO (COD_EMPR, RMT_IPRO, COD_USUA, COD_PROG) "
                     "VALUES (1, 77, 'admin', 'znmdelvo')"));
  // Values carry no trailing blanks, because the log count and log update trim only the column and
  // compare it with the parameter as bound.
  const std::vector<std::pair<QString, rtl::Variant>> logKey = {{"PSM_COD_EMPR", Sm(1)},
                                                                {"PIN_RMT_LOGP", In(77)},
                                                                {"PST_COD_USUA", St("ADMIN")},
                                                                {"PST_COD_PROG", St("ZNMDELVO")}};
  // A copy with the thread number added, for the GN_DLOGE statements that name it. The clean-ups
  // have no :PIN_RMT_THRD marker and so keep using `logKey`.
  auto key = logKey;
  key.emplace_back(QStringLiteral("PIN_RMT_THRD"), In(0));
  // Puts the shared key ahead of the entry's own values. Run binds in order, so a name given twice
  // ends with the later value: the log insert binds PST_COD_USUA first as "ADMIN" and then as
  // "Admin   ", and the row is stored with the blanks that the later comparisons must cope with.
  auto with = [&key](std::vector<std::pair<QString, rtl::Variant>> more) {
    more.insert(more.begin(), key.begin(), key.end());
    return more;
  };
  // The whole list is built before anything runs, so expected values are fixed numbers that follow
  // the script. The flag insert writes RMT_FLAG 15, and MAX then returns 15. The counter has no
  // row at first, is inserted as 16, updated to 17 and read back as 17. The table name is bound in
  // differing case, 'gn_dlogf' and 'Gn_DLogF', and must still find the same counter row.
  const std::vector<Statement> statements = {
      {"program master",
       {"SELECT COD_PROG", "FROM GN_PROGR", "WHERE UPPER (COD_PROG) = UPPER (:PSTCODPROG)"},
       {{"PSTCODPROG", St("znmdelvo")}},
       1},
      {"log insert",
       {" INSERT INTO GN_DLOGE (ACT_USUA, ACT_HORA, ACT_ESTA, ",
        "                       COD_EMPR, RMT_LOGP, COD_USUA, ",
        "                       COD_PROG, FEC_PROC, ",
        "                       RMT_THRD, TXT_ERRO  ", ") ",
        " VALUES (:PST_ACT_USUA, :PDT_ACT_HORA, :PST_ACT_ESTA, ",
        "         :PSM_COD_EMPR, :PIN_RMT_LOGP, :PST_COD_USUA, ",
        "         :PST_COD_PROG, :PDT_FEC_PROC, ", "         :PIN_RMT_THRD, :PST_TXT_ERRO  ", ") "},
       with({{"PST_ACT_USUA", St("Admin")},
             {"PDT_ACT_HORA", Dt(2021, 4, 30, 0.5)},
             {"PST_ACT_ESTA", St("A")},
             {"PST_COD_USUA", St("Admin   ")},
             {"PST_COD_PROG", St("ZNmDelvo")},
             {"PDT_FEC_PROC", Dt(2021, 4, 30)},
             {"PST_TXT_ERRO", St("<b>1:</b>  uno")}}),
       1},
      {"log count",
       {"SELECT COUNT(COD_EMPR) AS CONTEO", "FROM GN_DLOGE", "WHERE COD_EMPR = :PSM_COD_EMPR",
        "  AND RMT_LOGP = :PIN_RMT_LOGP", "  AND UPPER(RTRIM(COD_USUA)) = UPPER(:PST_COD_USUA)",
        "  AND UPPER(RTRIM(COD_PROG)) = UPPER(:PST_COD_PROG)", "  AND RMT_THRD = :PIN_RMT_THRD"},
       key,
       1,
       1},
      {"log update",
       {" UPDATE GN_DLOGE SET ",
        // The connection's own way of joining a line to the text (CHR is the suite's
        // function; SQLite through ODBC has char()).
        connection_->Dialect().AppendLine(QStringLiteral("TXT_ERRO"),
                                          QStringLiteral(":PST_TXT_ERRO")),
        " WHERE COD_EMPR = :PSM_COD_EMPR ", "   AND RMT_LOGP = :PIN_RMT_LOGP ",
        "   AND UPPER(RTRIM(COD_USUA)) = UPPER(:PST_COD_USUA) ",
        "   AND UPPER(RTRIM(COD_PROG)) = UPPER(:PST_COD_PROG) ",
        "   AND RMT_THRD = :PIN_RMT_THRD "},
       with({{"PST_TXT_ERRO", St("<b>2:</b>  dos")}}),
       1},
      {"cached log",
       {"SELECT ACT_USUA, ACT_HORA, ACT_ESTA,", "COD_EMPR, RMT_LOGP, COD_USUA,",
        "COD_PROG, FEC_PROC, RMT_ERRO,", "RMT_THRD, TXT_ERRO", "FROM GN_DLOGE", "WHERE 1 = 0"},
       {},
       0},
      {"rows of a log key",
       {"SELECT *", "FROM GN_DLOGE {IF MSSQL}WITH (NOLOCK){fi}", "WHERE COD_EMPR = :PSM_COD_EMPR",
        "  AND RMT_LOGP = :PIN_RMT_LOGP",
        "  AND UPPER(LTRIM(RTRIM(COD_USUA))) = UPPER(RTRIM(LTRIM(:PST_COD_USUA)))",
        "  AND UPPER(LTRIM(RTRIM(COD_PROG))) = UPPER(RTRIM(LTRIM(:PST_COD_PROG)))",
        "  AND RMT_THRD = :PIN_RMT_THRD"},
       {{"PSM_COD_EMPR", Sm(1)},
        {"PIN_RMT_LOGP", In(77)},
        {"PST_COD_USUA", St(" admin ")},
        {"PST_COD_PROG", St("znmdelvo ")},
        {"PIN_RMT_THRD", In(0)}},
       1},
      {"flag insert",
       {"INSERT INTO GN_DLOGF(ACT_USUA, ACT_HORA, ACT_ESTA,                      COD_EMPR, "
        "RMT_LOGP, COD_USUA, COD_PROG,                      FEC_PROC, RMT_FLAG, TXT_FLAG )    "
        "           VALUES(:PSTACT_USUA, :PDTACT_HORA,                      :PSTACT_ESTA, "
        ":PSMCOD_EMPR,                      :PINRMT_LOGP,                                    "
        ":PSTCOD_USUA, :PSTCOD_PROG,                      :PDTFEC_PROC, :PINRMT_FLAG,         "
        "             :PSTTXT_FLAG ) "},
       {{"PSTACT_USUA", St("ADMIN")},
        {"PDTACT_HORA", Dt(2021, 4, 30, 0.25)},
        {"PSTACT_ESTA", St("A")},
        {"PSMCOD_EMPR", Sm(1)},
        {"PINRMT_LOGP", In(77)},
        {"PSTCOD_USUA", St("ADMIN")},
        {"PSTCOD_PROG", St("ZNMDELVO")},
        {"PDTFEC_PROC", Dt(2021, 4, 30)},
        {"PINRMT_FLAG", In(15)},
        {"PSTTXT_FLAG", St("Bandera")}},
       1},
      {"counter before the first number",
       {" SELECT RMT_MAXI  FROM GN_CORMT  WHERE (COD_EMPR = :P_COD_EMPR) AND  (UPPER (NOM_TABL) "
        "= UPPER (:P_NOM_TABL)) "},
       {{"P_COD_EMPR", Sm(1)}, {"P_NOM_TABL", St("gn_dlogf")}},
       0},
      {"highest number of the table",
       {" SELECT MAX (RMT_FLAG) AS SECUENCIAL  FROM GN_DLOGF WHERE (COD_EMPR = :P_COD_EMPR) "},
       {{"P_COD_EMPR", Sm(1)}},
       1,
       15},
      {"counter insert",
       {" INSERT INTO GN_CORMT  VALUES (:P_COD_EMPR, UPPER (:P_NOM_TABL), :P_RMT_MAXI) "},
       {{"P_COD_EMPR", Sm(1)}, {"P_NOM_TABL", St("gn_dlogf")}, {"P_RMT_MAXI", In(16)}},
       1},
      {"counter update",
       {" UPDATE GN_CORMT SET RMT_MAXI = :P_RMT_MAXI  WHERE (COD_EMPR = :P_COD_EMPR) AND  (UPPER "
        "(NOM_TABL) = UPPER (:P_NOM_TABL)) "},
       {{"P_COD_EMPR", Sm(1)}, {"P_NOM_TABL", St("Gn_DLogF")}, {"P_RMT_MAXI", In(17)}},
       1},
      {"counter after the update",
       {" SELECT RMT_MAXI  FROM GN_CORMT  WHERE (COD_EMPR = :P_COD_EMPR) AND  (UPPER (NOM_TABL) "
        "= UPPER (:P_NOM_TABL)) "},
       {{"P_COD_EMPR", Sm(1)}, {"P_NOM_TABL", St("gn_dlogf")}},
       1,
       17},
      Cleanup("GN_DLOGE", "log detail clean-up", logKey),
      Cleanup("GN_LOGPR", "log header clean-up", logKey),
      {"process record clean-up",
       {" DELETE FROM GN_RGPRO  WHERE (COD_EMPR = :PSM_COD_EMPR) AND        (RMT_IPRO = "
        ":PIN_RMT_IPRO) AND        (UPPER (COD_USUA) = UPPER (:PST_COD_USUA)) AND        (UPPER "
        "(COD_PROG) = UPPER (:PST_COD_PROG)) "},
       {{"PSM_COD_EMPR", Sm(1)},
        {"PIN_RMT_IPRO", In(77)},
        {"PST_COD_USUA", St("Admin")},
        {"PST_COD_PROG", St("ZNmDelvo")}},
       1},
  };
  for (const Statement& s : statements) {
    Run(s);
    // Checked at this point because the log detail clean-up further down deletes the row. Both
    // names are wrapped since == on two `const char*` would compare addresses, not text.
    if (QLatin1String(s.what) == QLatin1String("log update")) {
      // The row's text grew by a line break and the new entry.
      EXPECT_EQ(db_->Scalar(QStringLiteral("SELECT TXT_ERRO FROM GN_DLOGE WHERE RMT_LOGP = 77"))
                    .toString(),
                QStringLiteral("<b>1:</b>  uno\r\n<b>2:</b>  dos"));
    }
  }
  // Counts the whole table, not just the key, so it also relies on the demo data putting nothing
  // in GN_DLOGE.
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM GN_DLOGE")), 0);
  // Asked without UPPER, so it relies on the counter insert having stored the bound 'gn_dlogf' in
  // upper case. A count of 1 also shows that the update changed that row and added no other.
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM GN_CORMT WHERE NOM_TABL = 'GN_DLOGF'")), 1);
}

}  // namespace
