/*
 * Checks how TDtmGnLibre turns place codes into names, by two routes. LocalQuerys fills four
 * client caches from the data server on first use and then searches them locally, so later calls
 * run no statements. DiviPol keeps nothing: it sends the codes to the server and copies the
 * returned values into the fields of the caller's current record. DiviPolDb runs both on a seeded
 * scratch database, while the DiviPol fixture replaces the server with a lambda to control its
 * result, output and message.
 */
#include "general_library/UGnLibre.h"
#include "host/core/DataServer.h"
#include "host/core/SClientDataSet.h"
#include "host/core/SDCOMConnection.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/sql/SDatabase.h"
#include "platform/rtl/Exception.h"
#include "support/SqlConnectionParams.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using rtl::Variant;
using rtl::VariantArray;
using testsupport::TestDatabase;

// What LocalQuerys returns for a code without a row, as opposed to the empty name of a place that
// was not asked for.
const QString kNoExiste = QStringLiteral("NO EXISTE");

// Returns an open connection owned by the caller. Separate connections to one database have
// separate statement counters, which the cache test relies on.
std::unique_ptr<SDCOMConnection> Conectar(const TestDatabase& db) {
  const testsupport::DbParams& p = db.Params();
  const SConnectionParams c = testsupport::ToConnectionParams(p);
  auto conn = std::make_unique<SDCOMConnection>();
  conn->SetDatabase(p.driverName, c);
  conn->Open();
  return conn;
}

// One table holds three levels, told apart by zeros: (57, 5, 0, 0) is a department, (57, 5, 1, 0)
// a municipality in it and (57, 5, 1, 3) a locality in that. Country 0 and department 0 are there
// to be filtered out.
void Sembrar(TestDatabase& db) {
  db.Exec(
      QStringLiteral("INSERT INTO gn_paise (cod_pais, nom_pais, abr_pais) VALUES "
                     "(0, 'NINGUNO', 'NN'), (57, 'COLOMBIA', 'COL'), (58, 'VENEZUELA', 'VEN')"));
  db.Exec(QStringLiteral(
      "INSERT INTO gn_divip (cod_pais, cod_dpto, cod_mpio, cod_loca, nom_mpio) VALUES "
      "(57, 0, 0, 0, 'SIN DEPARTAMENTO'), (57, 5, 0, 0, 'ANTIOQUIA'), (57, 5, 1, 0, 'MEDELLIN'), "
      "(57, 5, 1, 3, 'SAN ANTONIO DE PRADO'), "
      "(57, 11, 0, 0, 'BOGOTA D.C.'), (57, 11, 1, 0, 'BOGOTA'), (58, 1, 0, 0, 'DISTRITO CAPITAL'), "
      "(58, 1, 2, 0, 'LIBERTADOR')"));
}

// The look-ups served by the remote data server of a scratch database with a few places.
class DiviPolDb : public ::testing::Test {
 protected:
  void SetUp() override {
    db_ = std::make_unique<TestDatabase>(QStringLiteral("divipol"));
    Sembrar(*db_);
    conn_ = Conectar(*db_);
  }
  // Counts on the server's side of the connection, so an unchanged value means that a look-up was
  // answered from the caches.
  std::int64_t Sentencias() { return conn_->Server().Database().StatementCount(); }

  struct Nombres {
    QString pais, dpto, mpio, loca;
  };
  Nombres Buscar(const Variant& pais, const Variant& dpto, const Variant& mpio,
                 const Variant& loca) {
    // The question marks tell an output that LocalQuerys left untouched from one it set to an
    // empty string.
    Nombres n{QStringLiteral("?"), QStringLiteral("?"), QStringLiteral("?"), QStringLiteral("?")};
    libre_.LocalQuerys(*conn_, pais, dpto, mpio, loca, n.pais, n.dpto, n.mpio, n.loca);
    return n;
  }

  std::unique_ptr<TestDatabase> db_;
  std::unique_ptr<SDCOMConnection> conn_;
  // Declared after conn_ and so destroyed before it, as the caches keep a pointer to that
  // connection.
  TDtmGnLibre libre_;
};

// Each level is searched with the codes above it as part of the key. A locality of null or 0 means
// none was given and yields an empty name, while an unknown one such as 9 yields NO EXISTE; the
// other levels give NO EXISTE for null and 0 too.
TEST_F(DiviPolDb, LocalQuerysNamesByTheFullKeyPath) {
  const Variant null = Variant::Null();
  struct Caso {
    Variant pais, dpto, mpio, loca;
    const char *nomPais, *nomDpto, *nomMpio, *nomLoca;
  } const casos[] = {
      {57, 5, 1, 3, "COLOMBIA", "ANTIOQUIA", "MEDELLIN", "SAN ANTONIO DE PRADO"},
      {57, 5, 1, null, "COLOMBIA", "ANTIOQUIA", "MEDELLIN", ""},
      {57, 5, 1, 0, "COLOMBIA", "ANTIOQUIA", "MEDELLIN", ""},
      {57, 5, 1, 9, "COLOMBIA", "ANTIOQUIA", "MEDELLIN", "NO EXISTE"},
      {57, 11, 1, 0, "COLOMBIA", "BOGOTA D.C.", "BOGOTA", ""},
      // A department of another country is not found under this one.
      {57, 1, 2, 0, "COLOMBIA", "NO EXISTE", "NO EXISTE", ""},
      {58, 1, 2, 0, "VENEZUELA", "DISTRITO CAPITAL", "LIBERTADOR", ""},
      // Codes of 0 are hidden by the caches' filters.
      {0, 0, 0, 0, "NO EXISTE", "NO EXISTE", "NO EXISTE", ""},
      {57, 0, 0, 0, "COLOMBIA", "NO EXISTE", "NO EXISTE", ""},
      {99, 5, 1, 3, "NO EXISTE", "NO EXISTE", "NO EXISTE", "NO EXISTE"},
      {null, null, null, null, "NO EXISTE", "NO EXISTE", "NO EXISTE", ""},
      // Keys of another type that are equal by the variant rules.
      {std::int16_t(57), 5.0, "1", 3, "COLOMBIA", "ANTIOQUIA", "MEDELLIN", "SAN ANTONIO DE PRADO"},
  };
  for (const Caso& c : casos) {
    const Nombres n = Buscar(c.pais, c.dpto, c.mpio, c.loca);
    // Shows the codes of the failing case, since the checks share the same lines for the whole
    // table.
    const std::string clave = (c.pais.ToString() + u'/' + c.dpto.ToString() + u'/' +
                               c.mpio.ToString() + u'/' + c.loca.ToString())
                                  .toStdString();
    EXPECT_EQ(n.pais, QLatin1String(c.nomPais)) << clave;
    EXPECT_EQ(n.dpto, QLatin1String(c.nomDpto)) << clave;
    EXPECT_EQ(n.mpio, QLatin1String(c.nomMpio)) << clave;
    EXPECT_EQ(n.loca, QLatin1String(c.nomLoca)) << clave;
  }
}

TEST_F(DiviPolDb, CachesAreReadOnceAndKeptWhateverConnectionComes) {
  // The caches are not opened with the module but by the first look-up, which is also what ties
  // them to a connection.
  EXPECT_FALSE(libre_.QryPais().Active());
  EXPECT_FALSE(libre_.QryLoca().Active());
  Buscar(57, 5, 1, 3);
  for (SClientDataSet* q :
       {&libre_.QryPais(), &libre_.QryDpto(), &libre_.QryMpio(), &libre_.QryLoca()}) {
    EXPECT_TRUE(q->Active()) << q->Name().toStdString();
    EXPECT_EQ(q->RemoteServer(), conn_.get());
    EXPECT_EQ(q->ProviderName(), QStringLiteral("DtsPTemporal"));
  }
  // Taken after the first look-up, so the statements that opened the caches are already counted.
  const auto despues = Sentencias();

  // Later calls, also through another connection, search the rows held here; rows added
  // to the tables meanwhile are not seen.
  db_->Exec(QStringLiteral("INSERT INTO gn_paise (cod_pais, nom_pais) VALUES (1, 'NUEVO')"));
  auto otra = Conectar(*db_);
  const auto otraAntes = otra->Server().Database().StatementCount();
  QString p, d, m, l;
  for (int i = 0; i < 20; ++i) {
    libre_.LocalQuerys(*otra, 58, 1, 2, 0, p, d, m, l);
    EXPECT_EQ(p, QStringLiteral("VENEZUELA"));
    EXPECT_EQ(m, QStringLiteral("LIBERTADOR"));
  }
  // Country 1 exists in the table by now, but not in the rows read earlier, so it is not found.
  libre_.LocalQuerys(*otra, 1, 0, 0, 0, p, d, m, l);
  EXPECT_EQ(p, kNoExiste);
  EXPECT_EQ(Sentencias(), despues);
  EXPECT_EQ(otra->Server().Database().StatementCount(), otraAntes);
  EXPECT_EQ(libre_.QryPais().RemoteServer(), conn_.get());
  // The cursor rests on the row found.
  EXPECT_EQ(libre_.QryMpio().FieldByName(QStringLiteral("nom_mpio")).AsString(),
            QStringLiteral("LIBERTADOR"));
}

TEST_F(DiviPolDb, CachesKeepTheDeclaredFieldsAndFilters) {
  Buscar(57, 5, 1, 3);
  EXPECT_EQ(libre_.QryPais().FieldNames().size(), 8);
  EXPECT_EQ(libre_.QryPais().FieldByName(QStringLiteral("cod_pais")).DisplayLabel(),
            QStringLiteral("Pais"));
  EXPECT_EQ(libre_.QryPais().FieldByName(QStringLiteral("nom_pais")).DisplayLabel(),
            QStringLiteral("Nombre Pais"));
  // Departments are read from gn_divip, so their name arrives in nom_mpio; the label is what
  // presents it as a department name.
  EXPECT_EQ(libre_.QryDpto().FieldNames(),
            (QStringList{QStringLiteral("cod_dpto"), QStringLiteral("nom_mpio"),
                         QStringLiteral("cod_pais")}));
  EXPECT_EQ(libre_.QryDpto().FieldByName(QStringLiteral("nom_mpio")).DisplayLabel(),
            QStringLiteral("Nombre Departamento"));
  EXPECT_EQ(libre_.QryPais().RecordCount(), 2);  // country 0 filtered out
  EXPECT_EQ(libre_.QryDpto().RecordCount(), 3);  // department 0 filtered out
  // MEDELLIN, BOGOTA and LIBERTADOR. SAN ANTONIO DE PRADO has a municipality code as well, but its
  // locality code keeps it out of this cache and makes it the single row of the next.
  EXPECT_EQ(libre_.QryMpio().RecordCount(), 3);
  EXPECT_EQ(libre_.QryLoca().RecordCount(), 1);
  EXPECT_EQ(libre_.QryPais().Company(), 0);
  EXPECT_FALSE(libre_.QryPais().SAuditFields());
}

TEST_F(DiviPolDb, OpenFailureReachesTheCallerAndKeepsEarlierCachesOpen) {
  // A database with the countries only: the departments' cache cannot open.
  TestDatabase sinDivip(QStringLiteral("divipol_sin"), false);
  // Lays out the eight columns of gn_paise by hand, so the countries' cache can open with its
  // declared fields and the failure comes from the missing gn_divip.
  sinDivip.Exec(QStringLiteral(
      "CREATE TABLE gn_paise (cod_pais SMALLINT NOT NULL PRIMARY KEY, nom_pais VARCHAR(40) NOT "
      "NULL, abr_pais VARCHAR(8), ind_pais INTEGER, cod_mone SMALLINT, act_usua VARCHAR(8), "
      "act_hora TIMESTAMP, act_esta VARCHAR(1))"));
  sinDivip.Exec(
      QStringLiteral("INSERT INTO gn_paise (cod_pais, nom_pais) VALUES (57, 'COLOMBIA')"));
  auto conn = Conectar(sinDivip);
  // A fresh module, because its caches must still be closed for the open to be tried on this
  // connection.
  TDtmGnLibre libre;
  QString p, d, m, l;
  // The caches open in turn, countries first. The error at the departments ends the call before
  // the localities, and what was opened earlier is not closed again.
  EXPECT_THROW(libre.LocalQuerys(*conn, 57, 5, 1, 3, p, d, m, l), rtl::EDatabaseError);
  EXPECT_TRUE(libre.QryPais().Active());
  EXPECT_FALSE(libre.QryDpto().Active());
  EXPECT_FALSE(libre.QryLoca().Active());
}

TEST_F(DiviPolDb, DiviPolWritesTheServersNamesIntoTheFields) {
  data::TClientDataSet destino;
  const QStringList campos{QStringLiteral("NOM_PAIS"), QStringLiteral("NOM_DPTO"),
                           QStringLiteral("NOM_MPIO"), QStringLiteral("NOM_LOCA")};
  for (const QString& c : campos) destino.FieldDefs().Add(c, data::TFieldType::String, 40);
  destino.CreateDataSet();
  // DiviPol writes into the current record and does not post it, so the record must be in edit or
  // insert state beforehand and the caller posts it.
  destino.Append();
  // Codes and field names are two separate lists: the server's first value goes into the first
  // named field, and so on.
  TDtmGnLibre::DiviPol(*conn_, destino, {Variant(57), Variant(5), Variant(1), Variant::Null()},
                       campos);
  EXPECT_EQ(destino.FieldByName(QStringLiteral("NOM_PAIS")).AsString(), QStringLiteral("COLOMBIA"));
  EXPECT_EQ(destino.FieldByName(QStringLiteral("NOM_DPTO")).AsString(),
            QStringLiteral("ANTIOQUIA"));
  EXPECT_EQ(destino.FieldByName(QStringLiteral("NOM_MPIO")).AsString(), QStringLiteral("MEDELLIN"));
  EXPECT_EQ(destino.FieldByName(QStringLiteral("NOM_LOCA")).AsString(), QString());
  // Every call goes to the server.
  const auto antes = Sentencias();
  TDtmGnLibre::DiviPol(*conn_, destino, {Variant(58), Variant(1), Variant(2), Variant(0)}, campos);
  // Proves that DiviPol does not reuse earlier answers; the second result overwrites the names in
  // the same record.
  EXPECT_GT(Sentencias(), antes);
  EXPECT_EQ(destino.FieldByName(QStringLiteral("NOM_MPIO")).AsString(),
            QStringLiteral("LIBERTADOR"));
  destino.Post();
}

// DiviPol against a server method the test plays.
class DiviPol : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* c : {"A", "B", "C"})
      destino_.FieldDefs().Add(QLatin1String(c), data::TFieldType::String, 20);
    destino_.CreateDataSet();
    destino_.Append();
  }
  // Builds a server call with a fixed answer, where a result of 0 means success. It counts the
  // calls, keeps the input for later checks and expects output and message to arrive empty, so
  // that nothing is left in them from the caller. The lambda holds this, so it must not outlive
  // the fixture.
  TDtmGnLibre::TLlamadaServidor Servidor(int resultado, VariantArray salida, QString mensaje = {}) {
    return [this, resultado, salida, mensaje](Variant& in, Variant& out, QString& msg) {
      ++llamadas_;
      recibido_ = in;
      EXPECT_TRUE(out.IsEmpty());
      EXPECT_TRUE(msg.isEmpty());
      out = Variant(salida);
      msg = mensaje;
      return resultado;
    };
  }
  QString Campo(const char* c) { return destino_.FieldByName(QLatin1String(c)).AsString(); }

  data::TClientDataSet destino_;
  int llamadas_ = 0;
  Variant recibido_;
};

TEST_F(DiviPol, NullInputsTravelAsByteZeroAndOthersUnchanged) {
  // Four codes go in and three values come out: the output is matched against the field names, not
  // against the input.
  TDtmGnLibre::DiviPol(Servidor(0, {Variant("x"), Variant(12.5), Variant(7)}), destino_,
                       {Variant(57), Variant::Null(), Variant("texto"), Variant()},
                       {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
  ASSERT_TRUE(recibido_.IsArray());
  const VariantArray& in = recibido_.Array();
  ASSERT_EQ(in.size(), 4u);
  EXPECT_EQ(in[0].Type(), rtl::VarType::Integer);
  EXPECT_EQ(in[1].Type(), rtl::VarType::Byte);
  EXPECT_EQ(in[1].ToInt32(), 0);
  EXPECT_EQ(in[2].ToString(), QStringLiteral("texto"));
  EXPECT_TRUE(in[3].IsEmpty());  // only nulls are replaced
  EXPECT_EQ(Campo("A"), QStringLiteral("x"));
  // The expected text comes from the same variant conversion that assignment to a string field
  // uses.
  EXPECT_EQ(Campo("B"), Variant(12.5).ToString());
  EXPECT_EQ(Campo("C"), QStringLiteral("7"));
}

TEST_F(DiviPol, FailureRaisesTheServersMessage) {
  try {
    // The server supplies an output along with its failure, so the check for null afterwards shows
    // that the result is tested before fields are assigned.
    TDtmGnLibre::DiviPol(Servidor(1, {Variant("x")}, QStringLiteral("Código de país inválido")),
                         destino_, {Variant(1)}, {QStringLiteral("A")});
    ADD_FAILURE() << "no error";
  } catch (const rtl::Exception& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Código de país inválido"));
  }
  EXPECT_TRUE(destino_.FieldByName(QStringLiteral("A")).IsNull());
  // A negative result is a failure too, and it raises even when the server gives no message.
  EXPECT_THROW(TDtmGnLibre::DiviPol(Servidor(-3, {}), destino_, {}, {}), rtl::Exception);
}

TEST_F(DiviPol, NoFieldNamesCallsTheServerAndAssignsNothing) {
  // The list of names drives the assignments, so the value "x" is ignored, but the call itself
  // still takes place.
  TDtmGnLibre::DiviPol(Servidor(0, {Variant("x")}), destino_, {Variant(1)}, {});
  EXPECT_EQ(llamadas_, 1);
  EXPECT_TRUE(destino_.FieldByName(QStringLiteral("A")).IsNull());
}

TEST_F(DiviPol, ShortOutputAndMissingFieldRaiseAfterTheFirstAssignments) {
  // The fields are filled one by one without undoing: A gets "uno", then the second value is
  // looked for beyond the end of the output and raises EVariantError.
  EXPECT_THROW(TDtmGnLibre::DiviPol(Servidor(0, {Variant("uno")}), destino_, {Variant(1)},
                                    {QStringLiteral("A"), QStringLiteral("B")}),
               rtl::EVariantError);
  EXPECT_EQ(Campo("A"), QStringLiteral("uno"));
  EXPECT_TRUE(destino_.FieldByName(QStringLiteral("B")).IsNull());

  // Here the output is long enough but the second field does not exist, which gives a different
  // error type. B has been assigned by then, so callers who catch this hold a partly filled
  // record.
  EXPECT_THROW(TDtmGnLibre::DiviPol(Servidor(0, {Variant("dos"), Variant("tres")}), destino_,
                                    {Variant(1)}, {QStringLiteral("B"), QStringLiteral("NO_HAY")}),
               rtl::EDatabaseError);
  EXPECT_EQ(Campo("B"), QStringLiteral("dos"));
}

}  // namespace
