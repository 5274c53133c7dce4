/*
 * Checks how the error list takes in text and what it stores, using the module alone with no
 * server. InicLog opens the list empty, GrabarLogCli and GrabarLogQ2Cli add one entry per call,
 * and CopiarErrores adds the rows of an XML packet. Each test builds its own module and reads the
 * stored rows back in order through Entries, so no list state passes between tests.
 */
#include "general_library/UGnLibre.h"

#include "platform/rtl/Exception.h"

#include <gtest/gtest.h>

namespace {

// The loop moves the list's own cursor and leaves it at the end. The list has to be open, so the
// tests read Active directly while it is still closed.
QStringList Entries(TDtmGnLibre& lib) {
  QStringList out;
  data::TClientDataSet& cds = lib.CdsRptErrores();
  for (cds.First(); !cds.Eof(); cds.Next())
    out << cds.FieldByName(QStringLiteral("TXT_ERRO")).AsString();
  return out;
}

// Nothing is set up at creation: the processes find every field empty, zero or false.
TEST(ErrorList, AFreshModuleHasEveryFieldEmptyAndTheListClosed) {
  TDtmGnLibre lib;
  EXPECT_EQ(lib.gSmCodigoEmpresa, 0);
  EXPECT_FALSE(lib.gTxArcErro.has_value());
  EXPECT_FALSE(lib.gTxArcBand.has_value());
  EXPECT_FALSE(lib.gBoBanderasAbierto || lib.gBoIndErro || lib.gBoArchivoAbierto);
  EXPECT_EQ(lib.gQrTemporalB, nullptr);
  EXPECT_EQ(lib.gDtsProvider, nullptr);
  EXPECT_TRUE(lib.gStCodUsua.isEmpty() && lib.gStCodProg.isEmpty() &&
              lib.gStRptDefinicion.isEmpty() && lib.gStTituloRpt.isEmpty());
  EXPECT_EQ(lib.gDtFecProc, 0);
  EXPECT_EQ(lib.gInRmtLogP, 0);
  EXPECT_EQ(lib.gInRmtThrd, 0);
  EXPECT_TRUE(lib.gDataIB.IsEmpty());
  EXPECT_FALSE(lib.CacheLogErrores());
  EXPECT_FALSE(lib.CdsRptErrores().Active());
}

TEST(ErrorList, EntriesWithCodes) {
  TDtmGnLibre lib;
  lib.InicLog();
  // Each case pairs a code and a raw message with the stored entry. The number 12.7 is rounded, so
  // message x is stored as a bold 13: followed by two blanks and the x. A text code is kept as
  // written, and a Null code leaves nothing before the colon.
  struct Case {
    rtl::Variant code;
    QString message;
    QString entry;
  } cases[] = {
      {rtl::Variant(12.7), QStringLiteral("x"), QStringLiteral("<b>13:</b>  x")},
      {rtl::Variant(QStringLiteral("Tipo: N")), QStringLiteral("  Error de conexión \r\n"),
       QStringLiteral("<b>Tipo: N:</b>  Error de conexión")},
      {rtl::Variant::Null(), QStringLiteral("m"), QStringLiteral("<b>:</b>  m")},
      {rtl::Variant(QStringLiteral("42")), QStringLiteral("m"), QStringLiteral("<b>42:</b>  m")},
      {rtl::Variant(QStringLiteral("Tipo: A")),
       QStringLiteral("[odbc][Microsoft][SQL Server Native Client 11.0][SQL Server]Invalid "
                      "object name 'dbo.GN_DLOGE'. [FireDAC][Phys]"),
       QStringLiteral("<b>Tipo: A:</b>  Invalid object name 'GN_DLOGE'.")},
      // Blanks around a removed prefix stay inside the message.
      {rtl::Variant(QStringLiteral("c")), QStringLiteral("a [ODBC] b"),
       QStringLiteral("<b>c:</b>  a  b")},
  };
  for (const auto& c : cases) lib.GrabarLogCli(c.code, c.message);
  const QStringList got = Entries(lib);
  ASSERT_EQ(got.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(got[i], cases[i].entry) << i;
  EXPECT_TRUE(lib.gBoIndErro);
}

TEST(ErrorList, LongMessagesAreCutWithTheMarkupCounted) {
  TDtmGnLibre lib;
  lib.InicLog();
  const QString message(2000, QLatin1Char('x'));
  lib.GrabarLogCli(rtl::Variant(QStringLiteral("Tipo: P")), message);
  lib.GrabarLogQ2Cli(message);
  const QStringList got = Entries(lib);
  ASSERT_EQ(got.size(), 2);
  // The bold tags, the code, its colon and the two blanks take 17 characters, which leaves room
  // for 1007 of the 2000 x.
  EXPECT_EQ(got[0].size(), 1024);
  EXPECT_TRUE(got[0].startsWith(QStringLiteral("<b>Tipo: P:</b>  xxx")));
  EXPECT_EQ(got[1], message.left(1024));
}

TEST(ErrorList, InicLogEmptiesAndRecordingNeedsAnOpenList) {
  TDtmGnLibre lib;
  EXPECT_FALSE(lib.CdsRptErrores().Active());
  // The error flag is set even though the entry is refused, so a failed recording still counts as
  // an error.
  EXPECT_THROW(lib.GrabarLogCli(rtl::Variant(1), QStringLiteral("lost")), rtl::EDatabaseError);
  EXPECT_TRUE(lib.gBoIndErro);

  lib.InicLog();
  EXPECT_FALSE(lib.gBoIndErro);
  lib.GrabarLogQ2Cli(QStringLiteral(" [ODBC]uno "));
  lib.GrabarLogCli(rtl::Variant(2), QStringLiteral("dos"));
  EXPECT_EQ(Entries(lib), (QStringList{QStringLiteral("uno"), QStringLiteral("<b>2:</b>  dos")}));
  lib.InicLog();
  EXPECT_TRUE(Entries(lib).isEmpty());
  EXPECT_TRUE(lib.CdsRptErrores().Active());
}

TEST(ErrorList, CopiarErroresAppendsThePacketAsItIs) {
  data::TClientDataSet source;
  // The packet's column need not be named like the list's TXT_ERRO. Copied text keeps its [ODBC]
  // prefix, which GrabarLogQ2Cli would remove, but the 1500 y are still cut to 1024.
  source.FieldDefs().Add(QStringLiteral("TEX_EROR"), data::TFieldType::Memo);
  source.CreateDataSet();
  source.AppendRecord({rtl::Variant(QStringLiteral("<b>9:</b>  [ODBC]remoto"))});
  source.AppendRecord({rtl::Variant(QString(1500, QLatin1Char('y')))});
  const QString packet = QString::fromUtf8(source.SaveToXml());

  TDtmGnLibre lib;
  lib.InicLog();
  lib.GrabarLogQ2Cli(QStringLiteral("local"));
  // Cleared after the local entry, so the later check shows that copying leaves the flag alone.
  lib.gBoIndErro = false;
  lib.CopiarErrores(packet);
  EXPECT_EQ(Entries(lib),
            (QStringList{QStringLiteral("local"), QStringLiteral("<b>9:</b>  [ODBC]remoto"),
                         QString(1024, QLatin1Char('y'))}));
  EXPECT_FALSE(lib.gBoIndErro);

  // A packet that does not load copies nothing.
  EXPECT_THROW(lib.CopiarErrores(QStringLiteral("<not a packet")), rtl::EDatabaseError);
  EXPECT_EQ(Entries(lib).size(), 3);
}

}  // namespace
