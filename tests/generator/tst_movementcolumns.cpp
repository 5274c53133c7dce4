/*
 * Checks the SQL texts a data module's client datasets send against what the connection's server
 * has registered, and the lookup of movement columns by name. The first test builds the module on
 * a connection, then goes from a client to its provider name, from there to the server's provider,
 * and on to the twin that refers back to it. The second needs no connection: it calls the column
 * functions with a table of names and follows a found definition back to its name and label.
 */
#include "generator/DNmDelvo.h"
#include "generator/MovementColumns.h"

#include "host/core/DataServer.h"
#include "host/core/SClientDataSet.h"
#include "host/core/SDCOMConnection.h"
#include "host/core/SProvider.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// The statements the data module's selections send and its providers answer with: the
// run, its restriction and its type query are cut from these texts, so they stay as the
// server has always received them.
TEST(MovementColumns, TheSelectionsAndTheirProvidersKeepTheirTexts) {
  // Declared before the modules that get its address through s, so it is destroyed after them.
  SDCOMConnection cnx;
  TNmDelvoServicios s;
  s.DCOMCnction = &cnx;
  TDtmNmDelvo dtm(s);
  struct Case {
    SClientDataSet& client;
    const char* twin;
    // Compared whole, so CRLF line ends and trailing blanks count: the first text ends with a line
    // of one space.
    const char* text;
  };
  const Case cases[] = {
      {dtm.QryNmNCMov(), "DSPNmNCMov",
       "SELECT COD_EMPR, COD_CONT, TIP_CONT, FEC_PROC, \r\n"
       "       COD_CUEN, VAL_TRAN, NAT_TRAN, COD_TERC,\r\n"
       "       COD_CCOS\r\n"
       "FROM NM_NCMOV\r\n"
       "WHERE (TIP_CONT <> 'R' OR TIP_CONT IS NULL)\r\n"
       " \r\n"},
      {dtm.QryMovPorTipo(), "DSPMovPorTipo",
       "SELECT TIP_CONT\r\nFROM NM_NCMOV\r\nGROUP BY TIP_CONT\r\n"},
      {dtm.QryNmNcrco(), "DSPNmNcrco", "SELECT *\r\nFROM NM_NCRCO\r\n \r\n"},
      {dtm.QryGnCCost(), "DSPGnCCost",
       "SELECT COD_CCOS, NOM_CCOS\r\n"
       "FROM GN_CCOST\r\n"
       "WHERE COD_EMPR = :P_COD_EMPR\r\n"
       "     AND COD_CCOS =:COD_CCOS \r\n"},
  };
  host::DataServer& server = cnx.Server();
  for (const Case& c : cases) {
    const QString name = c.client.ProviderName();
    SCOPED_TRACE(name.toStdString());
    const QString text = QString::fromUtf8(c.text);
    EXPECT_EQ(c.client.CommandText(), text);
    const SProvider* provider = server.FindProvider(name);
    // ASSERT rather than EXPECT, because the next lines dereference the pointer; a failure ends
    // the whole test, not just this case.
    ASSERT_NE(provider, nullptr);
    EXPECT_EQ(provider->ProviderKind(), SProvider::Kind::ClientStatement);
    EXPECT_EQ(provider->DefaultStatement(), text);
    const SProvider* twin = server.FindProvider(QLatin1String(c.twin));
    ASSERT_NE(twin, nullptr);
    EXPECT_EQ(twin->ProviderKind(), SProvider::Kind::Twin);
    EXPECT_EQ(twin->TwinOf(), name);
  }

  // A second data module on the same connection leaves the providers the first one's
  // clients hold.
  const SProvider* before = server.FindProvider(QStringLiteral("DtsPNmNCMov"));
  TDtmNmDelvo second(s);
  // Compares addresses, so a provider registered again with the same text would still fail here.
  EXPECT_EQ(server.FindProvider(QStringLiteral("DtsPNmNCMov")), before);
  // Without a connection the module still builds its selections.
  TDtmNmDelvo alone{TNmDelvoServicios()};
  EXPECT_EQ(alone.QryNmNCMov().CommandText(), dtm.QryNmNCMov().CommandText());
}

TEST(MovementColumns, ColumnsAreFoundByNameWithTheirLabelAndType) {
  using data::TFieldType;
  struct Case {
    const char* name;
    const char* label;  // of a column that is not the movement's: the name itself
    // Unknown marks a name that must have no definition; it is not compared with a column's type.
    TFieldType type;
    int width;
  };
  // Mixed case must still match, while "COD_CUEN;DROP" must not: a valid name as prefix is not
  // enough.
  const Case cases[] = {
      {"COD_EMPR", "Código de Empresa", TFieldType::SmallInt, 0},
      {"cod_cont", "Codigo de Contabilización", TFieldType::SmallInt, 0},
      {"TIP_CONT", "Tipo de Contabilización", TFieldType::String, 1},
      {"FEC_PROC", "Fecha de Proceso", TFieldType::DateTime, 0},
      {"Cod_Cuen", "Código de Cuenta", TFieldType::String, 30},
      {"VAL_TRAN", "Valor Transacción", TFieldType::Float, 0},
      {"NAT_TRAN", "Naturaleza de la Transacción", TFieldType::String, 1},
      {"COD_TERC", "Código de Tercero", TFieldType::Float, 0},
      {"COD_CCOS", "Código Centro Costo", TFieldType::SmallInt, 0},
      {"NOM_CUEN", "NOM_CUEN", TFieldType::Unknown, 0},
      {"COD_CUEN;DROP", "COD_CUEN;DROP", TFieldType::Unknown, 0},
  };
  for (const Case& c : cases) {
    const QString name = QString::fromLatin1(c.name);
    SCOPED_TRACE(c.name);
    // Runs before the lookup because unknown names have an expected label too, the name unchanged.
    EXPECT_EQ(generator::EtiquetaColumnaMovimiento(name), QString::fromUtf8(c.label));
    const generator::TDefColumnaMovimiento* d = generator::BuscarColumnaMovimiento(name);
    if (c.type == TFieldType::Unknown) {
      EXPECT_EQ(d, nullptr);
      continue;
    }
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->tipo, c.type);
    EXPECT_EQ(d->ancho, c.width);
    // "cod_cont" must come back as "COD_CONT": the definition gives the upper-case name, not the
    // caller's spelling.
    EXPECT_EQ(generator::NombreColumnaMovimiento(d->columna), name.toUpper());
    EXPECT_EQ(generator::EtiquetaColumnaMovimiento(d->columna), QString::fromUtf8(c.label));
  }
  EXPECT_EQ(generator::ListaColumnasMovimiento(),
            QStringLiteral("COD_EMPR, COD_CONT, TIP_CONT, FEC_PROC, COD_CUEN, VAL_TRAN, NAT_TRAN, "
                           "COD_TERC, COD_CCOS"));
}

}  // namespace
