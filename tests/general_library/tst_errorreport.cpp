/*
 * Checks the error report of TDtmGnLibre, from its variables and layout to the PDF and the
 * preview. Entries are put in the module's list with the GrabarLog...Cli methods, and
 * PrepararRptErrores then makes the pages from that list, the caller's company row and, if given,
 * the server's rows. The results are read in two ways: from the prepared pages, where texts keep
 * their markup, and from the PDF by the poppler tools, which show what a reader would see. The
 * last tests call GenerarRptError on a scratch database with a preview that just records what it
 * is given.
 */
#include "general_library/ErrorReportSummary.h"
#include "general_library/UGnLibre.h"
#include "host/core/SClientDataSet.h"
#include "host/core/SDCOMConnection.h"
#include "platform/data/ClientDataSet.h"
#include "platform/report/PdfTools.h"
#include "platform/report/PreparedReport.h"
#include "platform/report/PreviewSink.h"
#include "platform/report/Report.h"
#include "platform/report/RichText.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/FormatSettings.h"
#include "support/SqlConnectionParams.h"
#include "support/TestDatabase.h"
#include "support/TestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QSqlError>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <cmath>

// Lets the test library print a QString as text when a check fails. It stands outside the unnamed
// namespace because the library looks for it in the namespace of QString, which is the global one.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// A 160 by 100 picture made in memory, in the same 8 to 5 proportion as its 40 by 25 mm frame, so
// it can fill the frame without being distorted.
QByteArray Logo() {
  QImage image(160, 100, QImage::Format_RGB32);
  image.fill(QColor(0, 90, 160));
  QPainter p(&image);
  p.fillRect(20, 20, 120, 60, QColor(250, 200, 0));
  // The painter must let go of the image before the image is saved.
  p.end();
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return png;
}

// The caller's company dataset, positioned on its row.
struct Empresa {
  data::TClientDataSet ds;
  // Another content can be given for the picture, such as bytes that are no image at all.
  explicit Empresa(const QByteArray& logo = Logo()) {
    ds.SetName(QStringLiteral("QryGnEmpre"));
    ds.FieldDefs().Add(QStringLiteral("COD_EMPR"), data::TFieldType::SmallInt);
    ds.FieldDefs().Add(QStringLiteral("NOM_EMPR"), data::TFieldType::String, 60);
    ds.FieldDefs().Add(QStringLiteral("NIT_EMPR"), data::TFieldType::String, 20);
    ds.FieldDefs().Add(QStringLiteral("PAI_EMPR"), data::TFieldType::String, 3);
    ds.FieldDefs().Add(QStringLiteral("BMP_REPO"), data::TFieldType::Blob);
    ds.CreateDataSet();
    // The picture travels as a Latin-1 text, which keeps one character per byte, so the PNG bytes
    // are not altered.
    ds.AppendRecord({std::int16_t(1), QStringLiteral("Industrias Andinas S.A."),
                     QStringLiteral("890.900.123-4"), QStringLiteral("169"),
                     QString::fromLatin1(logo)});
    // The report reads the current row, so the dataset is left on the one it has.
    ds.First();
  }
};

// Rows as the server's error log gives them for a session.
struct Dloge {
  data::TClientDataSet ds;
  // The columns of GN_DLOGE that the log key and the text need; the text is a memo, so its length
  // is not limited by the column.
  Dloge() {
    ds.SetName(QStringLiteral("QryGnDloge"));
    ds.FieldDefs().Add(QStringLiteral("COD_EMPR"), data::TFieldType::SmallInt, 0, true);
    ds.FieldDefs().Add(QStringLiteral("RMT_LOGP"), data::TFieldType::Integer, 0, true);
    ds.FieldDefs().Add(QStringLiteral("COD_USUA"), data::TFieldType::FixedChar, 8, true);
    ds.FieldDefs().Add(QStringLiteral("COD_PROG"), data::TFieldType::FixedChar, 8, true);
    ds.FieldDefs().Add(QStringLiteral("FEC_PROC"), data::TFieldType::DateTime, 0, true);
    ds.FieldDefs().Add(QStringLiteral("RMT_ERRO"), data::TFieldType::Integer, 0, true);
    ds.FieldDefs().Add(QStringLiteral("TXT_ERRO"), data::TFieldType::Memo);
    ds.CreateDataSet();
  }
  void Add(const QString& text) {
    // RecordCount is read before the row is added, so the errors are numbered 1, 2, 3 in the order
    // of the calls.
    ds.AppendRecord({std::int16_t(1), std::int32_t(77), QStringLiteral("ADMIN"),
                     QStringLiteral("ZNMDELVO"),
                     rtl::Variant::FromDateTime(rtl::EncodeDate(2026, 1, 31)),
                     std::int32_t(ds.RecordCount() + 1), text});
  }
};

struct Modulo {
  TDtmGnLibre lib;
  // The smallest set-up a report needs. The title of a single blank stands for "no title given"
  // and prints as "Reporte Errores". InicLog opens the empty list that the GrabarLog...Cli methods
  // fill.
  Modulo() {
    lib.gStCodUsua = QStringLiteral("ADMIN");
    lib.gStCodProg = QStringLiteral("ZNMDELVO");
    lib.gStTituloRpt = QStringLiteral(" ");
    lib.gStRptDefinicion = QStringLiteral("Interfaz contable de nómina");
    lib.InicLog();
  }
};

// The tag names a scratch directory of its own, so tests do not overwrite each other's PDF.
QString Pdf(const report::PreparedReport& prepared, const QString& tag) {
  const QString path = testsupport::ScratchDir(tag) + QStringLiteral("/RptErrores.pdf");
  prepared.ExportPdf(path);
  return path;
}

// Runs of blanks become one, so two texts on the same height read as one line with a single blank
// between them, as in "Zelmar: ZNMDELVO Usuario: ADMIN".
QStringList NonEmptyLines(const QString& page) {
  QStringList lines;
  for (const QString& l : page.split(QLatin1Char('\n'))) {
    if (!l.trimmed().isEmpty()) lines << l.simplified();
  }
  return lines;
}

// GTEST_SKIP returns from the function it is in, so the macro has to stand in the test body and
// before any PDF is read.
#define REQUIRE_POPPLER()                                   \
  if (!reporttest::HaveTool(QStringLiteral("pdftotext")) || \
      !reporttest::HaveTool(QStringLiteral("pdffonts")))    \
  GTEST_SKIP() << "poppler-utils not installed"

}  // namespace

TEST(ErrorReport, GetValueAnswersTheReportVariables) {
  TDtmGnLibre lib;
  lib.gStCodUsua = QStringLiteral("JPEREZ");
  lib.gStCodProg = QStringLiteral("ZNMDELVO");
  lib.gStRptDefinicion = QStringLiteral("Definición");
  struct Case {
    QString titulo;
    QString name;
    rtl::Variant expected;
  } cases[] = {
      {QString(), QStringLiteral("gStCodUsua"), QStringLiteral("JPEREZ")},
      {QString(), QStringLiteral("gStNomProg"), QStringLiteral("ZNMDELVO")},
      {QString(), QStringLiteral("gStRptDefinicion"), QStringLiteral("Definición")},
      {QStringLiteral(" "), QStringLiteral("gStTituloReporte"), QStringLiteral("Reporte Errores")},
      {QString(), QStringLiteral("gStTituloReporte"), QString()},
      {QStringLiteral("  "), QStringLiteral("gStTituloReporte"), QStringLiteral("  ")},
      {QStringLiteral("Errores de nómina"), QStringLiteral("gStTituloReporte"),
       QStringLiteral("Errores de nómina")},
      // Other names, and the right names in another case, leave the value as it came.
      {QString(), QStringLiteral("gstcodusua"), QStringLiteral("previo")},
      {QString(), QStringLiteral("gStDateFormat"), QStringLiteral("previo")},
      {QString(), QStringLiteral("gSmCodEmpr"), QStringLiteral("previo")},
  };
  // Exactly one blank as title gives "Reporte Errores"; an empty title and one of two blanks are
  // printed as they are.
  for (const Case& c : cases) {
    lib.gStTituloRpt = c.titulo;
    // A value no answer uses, so a name that is not known shows up as "previo" and not as an empty
    // text.
    rtl::Variant value = QStringLiteral("previo");
    lib.RptErroresGetValue(c.name, value);
    EXPECT_EQ(value.Type(), rtl::VarType::String) << c.name.toStdString();
    EXPECT_EQ(value.ToString(), c.expected.ToString()) << c.name.toStdString();
  }
}

TEST(ErrorReport, PageHeaderAndFooterAreLaidOutAsDesigned) {
  Modulo m;
  Empresa empresa;
  // No server rows are given: the header and the footer do not depend on them.
  const auto prepared = m.lib.PrepararRptErrores(&empresa.ds, nullptr);
  ASSERT_EQ(prepared->PageCount(), 1);
  const report::PreparedPage& page = prepared->PageAt(0);
  // Places and widths are in millimetres from the margins. The footer texts start at 279.4 - 20 -
  // 4 = 255.4, which is 265.4 from the top of the paper, 4 mm above the lower margin.
  struct Case {
    QString text;
    double x, y, width;
    double sizePt;
    bool bold, italic;
  } cases[] = {
      {QStringLiteral("Industrias Andinas S.A."), 40, 3, 120, 10, true, false},
      {QStringLiteral("NIT: 890.900.123-4"), 110, 8, 50, 8, true, false},
      {QStringLiteral("Reporte Errores"), 40, 12, 120, 8, true, false},
      {QStringLiteral("Interfaz contable de nómina"), 40, 16, 120, 8, true, false},
      {QStringLiteral("Página 1 de 1"), 170, 8, 26, 6, true, false},
      {QStringLiteral("Zelmar: ZNMDELVO"), 0, 279.4 - 20 - 4, 40, 8, false, false},
      {QStringLiteral("Usuario: ADMIN"), 60, 279.4 - 20 - 4, 50, 8, false, false},
  };
  for (const Case& c : cases) {
    // Looked up by the finished text, so a variable that was not replaced fails here before any
    // measure is compared.
    const auto it = std::find_if(page.texts.begin(), page.texts.end(),
                                 [&c](const report::PlacedText& t) { return t.text == c.text; });
    ASSERT_NE(it, page.texts.end()) << c.text.toStdString();
    // Frames are kept in layout units from the paper's corner; the margins are 10 mm.
    EXPECT_NEAR(report::LayoutToMm(it->frame.left()), 10 + c.x, 0.01) << c.text.toStdString();
    EXPECT_NEAR(report::LayoutToMm(it->frame.top()), 10 + c.y, 0.01) << c.text.toStdString();
    EXPECT_NEAR(report::LayoutToMm(it->frame.width()), c.width, 0.01) << c.text.toStdString();
    // The font belongs to the designed object that the placed text points to.
    EXPECT_EQ(it->object->font.sizePt, c.sizePt) << c.text.toStdString();
    EXPECT_EQ(it->object->font.bold, c.bold) << c.text.toStdString();
    EXPECT_EQ(it->object->font.italic, c.italic) << c.text.toStdString();
    EXPECT_EQ(it->object->font.family, QStringLiteral("Arial"));
  }
  // The date depends on the clock, so the text is found by its beginning.
  const auto fecha = std::find_if(
      page.texts.begin(), page.texts.end(),
      [](const report::PlacedText& t) { return t.text.startsWith(QLatin1String("Fecha: ")); });
  ASSERT_NE(fecha, page.texts.end());
  EXPECT_NEAR(report::LayoutToMm(fecha->frame.top()), 10 + 12, 0.01);
  EXPECT_EQ(fecha->object->vAlign, report::VAlign::Center);
  // The company picture: 40 x 25 at the header's corner.
  ASSERT_EQ(page.pictures.size(), 1u);
  EXPECT_NEAR(report::LayoutToMm(page.pictures[0].frame.width()), 40, 0.01);
  EXPECT_NEAR(report::LayoutToMm(page.pictures[0].frame.height()), 25, 0.01);
  // The maker's caption, the only italic text, after the product's at 110.
  int italics = 0;
  for (const auto& t : page.texts) {
    if (t.object->font.italic) {
      ++italics;
      EXPECT_NEAR(report::LayoutToMm(t.frame.left()), 10 + 160, 0.01);
      EXPECT_FALSE(t.text.isEmpty());
    }
  }
  EXPECT_EQ(italics, 1);
  const auto& def = m.lib.RptErrores().Definition();
  // Letter size, upright.
  EXPECT_DOUBLE_EQ(def.page.widthMm, 215.9);
  EXPECT_DOUBLE_EQ(def.page.heightMm, 279.4);
  EXPECT_FALSE(def.page.Landscape());
}

// Nothing to report still says so, under the summary's user line.
TEST(ErrorReport, EmptyListAndNoServerRowsSayThereWereNoErrors) {
  REQUIRE_POPPLER();
  Modulo m;
  Empresa empresa;
  Dloge dloge;
  // An empty dataset and not a null one: the server was asked and had no rows.
  const QStringList pages = reporttest::PdfPages(
      Pdf(*m.lib.PrepararRptErrores(&empresa.ds, &dloge.ds), QStringLiteral("vacio")));
  ASSERT_EQ(pages.size(), 1);
  const QStringList lines = NonEmptyLines(pages[0]);
  // Header lines, then the footer line; nothing between them.
  ASSERT_GE(lines.size(), 4);
  EXPECT_TRUE(lines.first().contains(QStringLiteral("Industrias Andinas S.A.")));
  EXPECT_TRUE(lines.join(QLatin1Char('\n')).contains(QStringLiteral("NIT: 890.900.123-4")));
  EXPECT_TRUE(lines.join(QLatin1Char('\n')).contains(QStringLiteral("Reporte Errores")));
  EXPECT_TRUE(lines.join(QLatin1Char('\n')).contains(QStringLiteral("Página 1 de 1")));
  // Said by the summary, since neither of the two lists has a line to print.
  EXPECT_TRUE(lines.contains(QStringLiteral("Proceso sin errores")));
  EXPECT_TRUE(lines.last().startsWith(QStringLiteral("Zelmar: ZNMDELVO Usuario: ADMIN")))
      << lines.last().toStdString();
  // Each line but the footer must be one of the known ones, so a stray or blank-looking entry line
  // makes the test fail.
  for (const QString& l : lines.mid(0, lines.size() - 1)) {
    EXPECT_TRUE(l.contains(QStringLiteral("Industrias")) || l.contains(QStringLiteral("NIT")) ||
                l.contains(QStringLiteral("Reporte Errores")) ||
                l.contains(QStringLiteral("Interfaz")) || l.contains(QStringLiteral("Página")) ||
                l.contains(QStringLiteral("Fecha")) || l.contains(QStringLiteral("Hora")) ||
                l == QLatin1String("Resumen") || l == QLatin1String("Usuario: ADMIN") ||
                l == QLatin1String("Proceso sin errores"))
        << l.toStdString();
  }
}

TEST(ErrorReport, ThreePagesListThenServerRowsWithPageNumbers) {
  REQUIRE_POPPLER();
  Modulo m;
  Empresa empresa;
  Dloge dloge;
  // Ninety entries here and forty from the server, enough for three pages. The blanks before the
  // message and the [ODBC] mark must not be printed.
  for (int i = 1; i <= 90; ++i) {
    m.lib.GrabarLogCli(
        rtl::Variant(QStringLiteral("Tipo: N")),
        QStringLiteral("  Movimiento %1 sin cuenta [ODBC]").arg(i, 3, 10, QLatin1Char('0')));
  }
  for (int i = 1; i <= 40; ++i)
    dloge.Add(QStringLiteral("Servidor %1").arg(i, 3, 10, QLatin1Char('0')));
  const auto prepared = m.lib.PrepararRptErrores(&empresa.ds, &dloge.ds);
  ASSERT_EQ(prepared->PageCount(), 3);
  const QString pdf = Pdf(*prepared, QStringLiteral("tres"));
  const QStringList pages = reporttest::PdfPages(pdf);
  ASSERT_EQ(pages.size(), 3);
  QStringList entries;
  for (int p = 0; p < 3; ++p) {
    // The page total is known only when the last page is done, yet the first page must already
    // show it.
    EXPECT_TRUE(pages[p].contains(QStringLiteral("Página %1 de 3").arg(p + 1))) << p;
    EXPECT_TRUE(pages[p].contains(QStringLiteral("Industrias Andinas S.A.")));
    EXPECT_TRUE(pages[p].contains(QStringLiteral("Usuario: ADMIN")));
    // Entries are gathered across the pages in reading order, leaving headers, footers and the
    // summary aside.
    for (const QString& l : NonEmptyLines(pages[p])) {
      if (l.startsWith(QStringLiteral("Tipo: N:")) || l.startsWith(QStringLiteral("Servidor")))
        entries << l;
    }
  }
  QStringList expected;
  for (int i = 1; i <= 90; ++i)
    expected << QStringLiteral("Tipo: N: Movimiento %1 sin cuenta").arg(i, 3, 10, QLatin1Char('0'));
  for (int i = 1; i <= 40; ++i)
    expected << QStringLiteral("Servidor %1").arg(i, 3, 10, QLatin1Char('0'));
  // An exact comparison of the 130 lines: none lost or repeated at a page break, and the server's
  // rows after the list.
  EXPECT_EQ(entries, expected);
  const QStringList fonts = reporttest::PdfFonts(pdf);
  // Compared by the ending, as the name in a PDF may carry a subset mark in front, and the family
  // depends on the fonts installed.
  const auto has = [&fonts](const QString& suffix) {
    return std::any_of(fonts.begin(), fonts.end(),
                       [&suffix](const QString& f) { return f.endsWith(suffix); });
  };
  EXPECT_TRUE(has(QStringLiteral("-Bold")) || has(QStringLiteral("-BoldMT")))
      << fonts.join(QLatin1Char(' ')).toStdString();
  EXPECT_TRUE(has(QStringLiteral("-Italic")) || has(QStringLiteral("-ItalicMT")))
      << fonts.join(QLatin1Char(' ')).toStdString();
}

TEST(ErrorReport, OnlyTheSystemsMarkupIsRenderedAndOddLinesAreGrey) {
  REQUIRE_POPPLER();
  Modulo m;
  Empresa empresa(QByteArray("esto no es una imagen"));
  Dloge dloge;
  m.lib.GrabarLogQ2Cli(QStringLiteral("<script>alert(1)</script>"));
  // The tag the module puts around the number becomes bold type, while the one inside the message
  // must be printed letter by letter.
  m.lib.GrabarLogCli(rtl::Variant(12.7), QStringLiteral("Saldo & <b>sin cerrar"));
  // A report expression inside a message stays text too: it is not replaced by the page number.
  m.lib.GrabarLogQ2Cli(QStringLiteral("a</b> <i>b</i> &amp; [PAGE#]"));
  // Rows from the server already bring the module's own tag, and this one is rendered.
  dloge.Add(QStringLiteral("<b>Servidor:</b> fila uno"));
  dloge.Add(QStringLiteral("fila dos"));
  const auto prepared = m.lib.PrepararRptErrores(&empresa.ds, &dloge.ds);
  // A company picture that is no image is left out; the report goes on.
  EXPECT_TRUE(prepared->PageAt(0).pictures.empty());
  const QStringList lines =
      NonEmptyLines(reporttest::PdfPages(Pdf(*prepared, QStringLiteral("marcas"))).join(QString()));
  const QStringList expected{QStringLiteral("<script>alert(1)</script>"),
                             QStringLiteral("13: Saldo & <b>sin cerrar"),
                             QStringLiteral("a</b> <i>b</i> &amp; [PAGE#]"),
                             QStringLiteral("Servidor: fila uno"), QStringLiteral("fila dos")};
  // Finding the first entry and comparing the five that follow also shows that no other line gets
  // in between.
  const qsizetype first = lines.indexOf(expected.first());
  ASSERT_GE(first, 0) << lines.join(QLatin1Char('\n')).toStdString();
  EXPECT_EQ(lines.mid(first, expected.size()), expected);

  // Lines 1 and 3 of the list and line 1 of the server rows are grey; the others white.
  const double dpi = 100;
  const QImage image = prepared->RenderPage(0, dpi);
  const bool grey[] = {true, false, true, true, false};
  // The list starts under the summary.
  const auto& texts = prepared->PageAt(0).texts;
  const auto primera = std::find_if(texts.begin(), texts.end(), [&](const report::PlacedText& t) {
    return t.text == expected.first();
  });
  ASSERT_NE(primera, texts.end());
  const double topMm = report::LayoutToMm(primera->frame.top());
  for (int i = 0; i < 5; ++i) {
    const double yMm = topMm + 5 * i + 2.5;
    // Taken at 200 mm across, right of these short texts but inside the margin, so the background
    // colour is read and not a letter. At 100 dots per inch, 200 mm is pixel 787.
    const QColor c = image.pixelColor(qRound(200 / 25.4 * dpi), qRound(yMm / 25.4 * dpi));
    EXPECT_EQ(c, grey[i] ? QColor(0xE9, 0xE9, 0xE9) : QColor(Qt::white)) << "line " << i + 1;
  }
}

TEST(ErrorReport, PageOneAsPictureAndLongEntriesGrowTheirLines) {
  Modulo m;
  Empresa empresa;
  Dloge dloge;
  m.lib.gStTituloRpt = QStringLiteral("Errores de la interfaz contable");
  m.lib.GrabarLogCli(rtl::Variant(QStringLiteral("Tipo: N")), QStringLiteral("Error de conexión"));
  // The sentence has 53 characters and is repeated six times, so its 318 characters cannot fit on
  // one line.
  m.lib.GrabarLogCli(
      rtl::Variant(12.7),
      QStringLiteral("No existe la cuenta 510506 para el tercero 800123456 ").repeated(6));
  // An entry logged with a null value instead of a number or a text.
  m.lib.GrabarLogCli(rtl::Variant::Null(),
                     QStringLiteral("<script>alert('x')</script> & <b>sin cerrar"));
  for (int i = 0; i < 6; ++i)
    m.lib.GrabarLogQ2Cli(QStringLiteral("Movimiento %1 sin centro de costo").arg(i + 1));
  dloge.Add(QStringLiteral("<b>Servidor:</b> la secuencia GN_DLOGE no responde"));
  dloge.Add(QStringLiteral("Tiempo de espera agotado"));
  const auto prepared = m.lib.PrepararRptErrores(&empresa.ds, &dloge.ds);
  // The long entry wraps: its memo is taller than the band's 5 mm and the next entry
  // starts below it.
  const auto& texts = prepared->PageAt(0).texts;
  // The placed text keeps its markup, so the entry is found by its tag, with 12.7 rounded to 13.
  const auto largo = std::find_if(texts.begin(), texts.end(), [](const report::PlacedText& t) {
    return t.text.startsWith(QLatin1String("<b>13:</b>"));
  });
  ASSERT_NE(largo, texts.end());
  // A single line is 5 mm high, so more than 9 means that the text really wrapped.
  EXPECT_GT(report::LayoutToMm(largo->frame.height()), 9.0);
  // Texts are kept in print order and an entry has one text, so the next element is the next
  // entry.
  const auto siguiente = largo + 1;
  EXPECT_NEAR(siguiente->frame.top(), largo->frame.bottom(), 0.01);
  // For a person to look at: the build tree, never the sources.
  const QString png = QStringLiteral(ZNM_BINARY_DIR "/report-pages/RptErrores-page1.png");
  // Saving an image does not create missing directories.
  QDir().mkpath(QFileInfo(png).absolutePath());
  EXPECT_TRUE(prepared->RenderPage(0, 150).save(png));
  report::PdfFilePreview sink(QStringLiteral(ZNM_BINARY_DIR "/report-pages/RptErrores.pdf"));
  // The same prepared report goes to the preview, which writes it to a file instead of showing it.
  sink.ShowPreview(prepared);
  EXPECT_TRUE(QFileInfo::exists(sink.Path()));
}

TEST(ErrorReport, TwoRunsWithoutInicLogShowBoth) {
  Modulo m;
  m.lib.GrabarLogQ2Cli(QStringLiteral("primera"));
  // With no company and no server rows the report still comes out, from the list alone.
  const auto before = m.lib.PrepararRptErrores(nullptr, nullptr);
  m.lib.GrabarLogQ2Cli(QStringLiteral("segunda"));
  const auto after = m.lib.PrepararRptErrores(nullptr, nullptr);
  const auto count = [](const report::PreparedReport& r, const QString& text) {
    // Just the first page is searched, which is enough for two entries. The placed text is matched
    // by what is printed and by the source named in its design.
    int n = 0;
    // The list's own lines; the summary names the causes too.
    for (const auto& t : r.PageAt(0).texts)
      n += t.text == text && t.object->text.contains(QLatin1String("CdsRptErrores")) ? 1 : 0;
    return n;
  };
  // Each preparation is fresh and reads the list as it stands; the first keeps its pages.
  EXPECT_EQ(count(*before, QStringLiteral("segunda")), 0);
  // "primera" was logged before the first report and appears in the second, since preparing a
  // report does not consume the list.
  EXPECT_EQ(count(*after, QStringLiteral("primera")), 1);
  EXPECT_EQ(count(*after, QStringLiteral("segunda")), 1);
  // The list is not emptied by the report.
  EXPECT_EQ(m.lib.CdsRptErrores().RecordCount(), 2);
}

// The texts of every page in order, and those printed by the list's band alone.
QStringList TodosLosTextos(const report::PreparedReport& r, const char* fuente = nullptr) {
  // The filter is looked for in the designed text, where the expression names its source, and not
  // in the printed one. Without a filter all the texts are returned.
  QStringList out;
  for (int p = 0; p < r.PageCount(); ++p)
    for (const auto& t : r.PageAt(p).texts)
      if (!fuente || t.object->text.contains(QLatin1String(fuente))) out << t.text;
  return out;
}

// 1,900 times the same failure on different movements: one cause with its count in the
// summary, largest first, the list itself complete after it.
TEST(ErrorReport, SummaryGroupsTheErrorsByCauseLargestFirst) {
  Modulo m;
  Empresa empresa;
  // The counts and dates are written with the current format settings; the Colombian ones give a
  // point for thousands, 1.900. They are global, so the test puts the defaults back at the end.
  rtl::SetCurrentFormatSettings(rtl::FormatSettings::ForLocale(QStringLiteral("es_CO")));
  // Both numbers change in each entry, 510501 with 1 up to 512400 with 1900, so the entries form
  // one cause only if numbers are left out of the comparison.
  for (int i = 1; i <= 1900; ++i) {
    m.lib.GrabarLogCli(
        rtl::Variant(QStringLiteral("Tipo: N")),
        QStringLiteral("La cuenta %1 del movimiento %2 no existe").arg(510500 + i).arg(i));
  }
  // A quoted value changes here. The quotes and what is inside them become a single ellipsis.
  for (int i = 1; i <= 3; ++i)
    m.lib.GrabarLogCli(rtl::Variant(QStringLiteral("Tipo: P")),
                       QStringLiteral("Sin tercero '%1'").arg(i));
  const auto prepared = m.lib.PrepararRptErrores(&empresa.ds, nullptr);
  // Each cause prints two texts, its count and its wording, so two causes give four.
  const QStringList causas = TodosLosTextos(*prepared, "Causas");
  ASSERT_EQ(causas.size(), 4) << causas.join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(causas[0], QStringLiteral("1.900"));
  EXPECT_EQ(causas[1], QStringLiteral("La cuenta # del movimiento # no existe"));
  EXPECT_EQ(causas[2], QStringLiteral("3"));
  EXPECT_EQ(causas[3], QStringLiteral("Sin tercero …"));
  // The total counts entries and not causes: 1900 + 3 = 1903.
  const QStringList resumen = TodosLosTextos(*prepared, "Resumen");
  EXPECT_TRUE(resumen.contains(QStringLiteral("Errores en el reporte: 1.903. Por causa:")))
      << resumen.join(QLatin1Char('|')).toStdString();
  // Grouping concerns the summary alone; the list still prints each entry.
  EXPECT_EQ(TodosLosTextos(*prepared, "CdsRptErrores").size(), 1903);
  // The summary comes before the list, on the first page.
  const auto& primera = prepared->PageAt(0).texts;
  const auto en = [&](const QString& texto) {
    return std::find_if(primera.begin(), primera.end(),
                        [&](const report::PlacedText& t) { return t.text == texto; });
  };
  // Checked first, as the next comparison reads the frame of what was found.
  ASSERT_NE(en(QStringLiteral("1.900")), primera.end());
  EXPECT_LT(en(QStringLiteral("1.900"))->frame.top(),
            std::find_if(primera.begin(), primera.end(), [](const report::PlacedText& t) {
              return t.object->text.contains(QLatin1String("CdsRptErrores"));
            })->frame.top());
  // The tag in front is dropped, 1.234,50 becomes one # although it has two separators, and the
  // quoted X becomes an ellipsis.
  EXPECT_EQ(gnlibre::CausaDeError(QStringLiteral("<b>Tipo: N:</b>  Saldo 1.234,50 en \"X\"")),
            QStringLiteral("Saldo # en …"));
  // What follows the colon is data of one movement. It is dropped, so the same failure on another
  // company or date falls under the same cause.
  EXPECT_EQ(gnlibre::CausaDeError(QStringLiteral(
                "<b>Tipo: X:</b>  Movimiento sin tipo de contabilización válido: empresa 1, "
                "cuenta 1, fecha 4/30/2021, valor 8, naturaleza D")),
            QStringLiteral("Movimiento sin tipo de contabilización válido"));
  // Left as they were, these settings would change the texts expected by later tests.
  rtl::SetCurrentFormatSettings(rtl::FormatSettings());
}

// Runs marked by the form: each one's entries under a header with its time, a run without
// errors says so, and the summary gives the last run's outcome, start and error count.
TEST(ErrorReport, EachRunStartsUnderAHeaderLineWithItsTime) {
  Modulo m;
  Empresa empresa;
  rtl::SetCurrentFormatSettings(rtl::FormatSettings::ForLocale(QStringLiteral("es_CO")));
  // The start is given by the caller, so the header line can be compared to the second.
  m.lib.IniciarCorridaRpt(rtl::EncodeDateTime(2026, 12, 24, 9, 5, 7, 0));
  m.lib.GrabarLogQ2Cli(QStringLiteral("uno"));
  m.lib.GrabarLogQ2Cli(QStringLiteral("dos"));
  m.lib.TerminarCorridaRpt(QStringLiteral("Proceso Terminado con Errores"));
  // The second run gets no entries. It ends right after starting, and its header must be followed
  // by the line that says so.
  m.lib.IniciarCorridaRpt(rtl::EncodeDateTime(2026, 12, 24, 10, 0, 0, 0));
  m.lib.TerminarCorridaRpt(QStringLiteral("Proceso Terminado Exitosamente"));
  const auto prepared = m.lib.PrepararRptErrores(&empresa.ds, nullptr);
  // The texts of the list come with their markup, which is why the bold tags are part of the
  // expected headers.
  EXPECT_EQ(TodosLosTextos(*prepared, "CdsRptErrores"),
            (QStringList{"<b>Proceso del 24/12/2026 09:05:07</b>", "uno", "dos",
                         "<b>Proceso del 24/12/2026 10:00:00</b>", "Proceso sin errores"}));
  const QStringList resumen = TodosLosTextos(*prepared, "Resumen");
  // The two errors of the first run are not counted here: the line speaks of the run that started
  // at 10:00:00, which had none.
  EXPECT_TRUE(resumen.contains(QStringLiteral(
      "Resultado: Proceso Terminado Exitosamente — inicio 24/12/2026 10:00:00 — 0 errores")))
      << resumen.join(QLatin1Char('|')).toStdString();
  rtl::SetCurrentFormatSettings(rtl::FormatSettings());
}

// The last run's warnings are counted apart from the errors, by cause.
TEST(ErrorReport, TheSummaryShowsTheLastRunsWarningsApart) {
  Modulo m;
  Empresa empresa;
  rtl::SetCurrentFormatSettings(rtl::FormatSettings::ForLocale(QStringLiteral("es_CO")));
  m.lib.IniciarCorridaRpt(rtl::EncodeDateTime(2026, 12, 24, 10, 0, 0, 0));
  m.lib.TerminarCorridaRpt(QStringLiteral("Proceso Terminado Exitosamente"));
  // Given after the run has ended, as a list of causes with their counts. The total is added up by
  // the report: 1200 + 3 = 1203.
  m.lib.AdvertenciasCorridaRpt({{QStringLiteral("Movimiento de otra empresa"), 1200},
                                {QStringLiteral("Cuenta con centro de costo sin relación"), 3}});
  const auto prepared = m.lib.PrepararRptErrores(&empresa.ds, nullptr);
  const QStringList resumen = TodosLosTextos(*prepared, "Resumen");
  const QString todo = resumen.join(QLatin1Char('|'));
  EXPECT_TRUE(
      todo.contains(QStringLiteral("<b>Advertencias</b> del último proceso: 1.203. Por causa:")))
      << todo.toStdString();
  // A cause and its count share one text here, with two blanks between them, unlike the error
  // causes, which print as two texts.
  EXPECT_TRUE(todo.contains(QStringLiteral("1.200  Movimiento de otra empresa")))
      << todo.toStdString();
  // Warnings are no errors: the run stays without errors.
  EXPECT_TRUE(todo.contains(QStringLiteral("Proceso sin errores"))) << todo.toStdString();
  rtl::SetCurrentFormatSettings(rtl::FormatSettings());
}

// A record stays on one page: a page never starts with the tail of an entry.
TEST(ErrorReport, AnEntryIsKeptOnOnePage) {
  Modulo m;
  Empresa empresa;
  // Long enough to take several lines, so that an entry often meets the end of a page halfway.
  const QString largo =
      QStringLiteral("Error al consultar: SELECT COD_CREL ") +
      QStringLiteral("FROM NM_NCRCO WHERE COD_EMPR = 1 AND COD_CCOS = 7 ").repeated(6);
  // The number at the end makes each of the sixty texts different.
  for (int i = 0; i < 60; ++i) m.lib.GrabarLogQ2Cli(largo + QString::number(i));
  const auto prepared = m.lib.PrepararRptErrores(&empresa.ds, nullptr);
  // On a single page nothing could be split and the checks below would prove nothing.
  ASSERT_GT(prepared->PageCount(), 1);
  for (int p = 0; p < prepared->PageCount(); ++p)
    for (const auto& t : prepared->PageAt(p).texts)
      if (t.object->text.contains(QLatin1String("CdsRptErrores"))) {
        EXPECT_EQ(t.firstLine, 0) << "page " << p + 1;
        EXPECT_EQ(t.lineCount, -1) << "page " << p + 1;
      }
}

// Title, author and subject of the document; the logo is not blown up.
TEST(ErrorReport, DocumentNamesItsTitleUserAndCompany) {
  Modulo m;
  Empresa empresa;
  // Set after the module was started: the values are read when the report is prepared.
  m.lib.gStRptDefinicion = QStringLiteral("Reporte de Errores Plano Interfaz Contable Tessora");
  m.lib.gStCodUsua = QStringLiteral("ana");
  const auto prepared = m.lib.PrepararRptErrores(&empresa.ds, nullptr);
  EXPECT_EQ(prepared->Title(),
            QStringLiteral("Reporte de Errores Plano Interfaz Contable Tessora"));
  // The author is the user's code as it stands in the module, in its own case.
  EXPECT_EQ(prepared->Definition().info.author, QStringLiteral("ana"));
  // The subject is the company's name, taken from the caller's current row.
  EXPECT_EQ(prepared->Definition().info.subject, QStringLiteral("Industrias Andinas S.A."));
  // The first band of the design is the one that carries the company picture.
  ASSERT_EQ(prepared->Definition().bands[0].pictures.size(), 1u);
  // A picture smaller than its frame keeps its size instead of being stretched and blurred.
  EXPECT_FALSE(prepared->Definition().bands[0].pictures[0].enlarge);
}

namespace {

// Keeps what it was asked to show instead of opening a window.
struct RecordingPreview : report::IReportPreview {
  int shown = 0;
  std::shared_ptr<const report::PreparedReport> last;
  // The shared pointer is kept, so the pages can still be read after GenerarRptError has returned.
  void ShowPreview(std::shared_ptr<const report::PreparedReport> r) override {
    ++shown;
    last = std::move(r);
  }
};

// The texts of all pages as placed, markup included, which is why the expected entries below carry
// their tags.
QStringList Texts(const report::PreparedReport& r) {
  QStringList out;
  for (int p = 0; p < r.PageCount(); ++p) {
    for (const auto& t : r.PageAt(p).texts) out << t.text;
  }
  return out;
}

class ErrorReportDb : public ::testing::Test {
 protected:
  // The company row and the log rows are stored before the connection is opened, and the module is
  // started last. Each test then has just the client entries left to add.
  void SetUp() override {
    db_ = std::make_unique<testsupport::TestDatabase>(QStringLiteral("errorreport"));
    QSqlQuery q(db_->Connection());
    // The picture is bound as a parameter, since its bytes could not be written inside the
    // statement.
    ASSERT_TRUE(q.prepare(QStringLiteral(
        "INSERT INTO GN_EMPRE (COD_EMPR, NOM_EMPR, NIT_EMPR, PAI_EMPR, BMP_REPO) VALUES (3, "
        "'Cooperativa del Valle', '805.001.002-3', 169, ?)")));
    q.addBindValue(Logo());
    ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
    const QString insert = QStringLiteral(
        "INSERT INTO GN_DLOGE (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, RMT_LOGP, COD_USUA, "
        "COD_PROG, FEC_PROC, RMT_THRD, TXT_ERRO) VALUES ('ADMIN', '2026-01-31 10:00:00', 'A', "
        "%1, %2, 'ADMIN', 'ZNMDELVO', '2026-01-31 00:00:00', 0, '%3')");
    // Two rows of company 3 and session 501 with two others between them, one of another session
    // and one of another company. The report must join the first and the last, in order.
    db_->Exec(insert.arg(3).arg(501).arg(QStringLiteral("Servidor uno")));
    db_->Exec(insert.arg(3).arg(502).arg(QStringLiteral("Otra sesión")));
    db_->Exec(insert.arg(4).arg(501).arg(QStringLiteral("Otra empresa")));
    db_->Exec(insert.arg(3).arg(501).arg(QStringLiteral("Servidor dos")));

    const auto& p = db_->Params();
    conn_ = std::make_unique<SDCOMConnection>();
    conn_->SetDatabase(p.driverName, testsupport::ToConnectionParams(p));
    // The company comes through the data server this time, as a caller's dataset would, and not
    // from a dataset filled by hand.
    empresa_ = std::make_unique<SClientDataSet>();
    empresa_->SetRemoteServer(conn_.get());
    empresa_->SetProviderName(QStringLiteral("DtsPTemporal"));
    empresa_->SetSQL({QStringLiteral("SELECT * FROM GN_EMPRE WHERE COD_EMPR = 3")});
    empresa_->Open();

    lib_.gSmCodigoEmpresa = 3;
    lib_.gStCodUsua = QStringLiteral("ADMIN");
    lib_.gStCodProg = QStringLiteral("ZNMDELVO");
    lib_.gStTituloRpt = QStringLiteral(" ");
    // The start without a database: it prepares the client list and leaves the user and program
    // set above.
    lib_.InicLog();
    // The module gets a plain pointer. preview_ is declared before lib_, so it is destroyed after
    // it and the pointer stays good for the module's whole life.
    lib_.SetReportPreview(&preview_);
  }
  void TearDown() override {
    // The dataset uses the connection and the connection uses the database, so they are released
    // in that order. The default order of destruction would give the same, but here it happens
    // before the module goes.
    empresa_.reset();
    conn_.reset();
    db_.reset();
  }

  std::unique_ptr<testsupport::TestDatabase> db_;
  std::unique_ptr<SDCOMConnection> conn_;
  std::unique_ptr<SClientDataSet> empresa_;
  RecordingPreview preview_;
  TDtmGnLibre lib_;
};

}  // namespace

TEST_F(ErrorReportDb, ShowsTheListThenTheSessionsServerRows) {
  lib_.GrabarLogCli(rtl::Variant(QStringLiteral("Tipo: N")), QStringLiteral("Cliente uno"));
  lib_.GrabarLogQ2Cli(QStringLiteral("Cliente dos"));
  // The session is the argument; the company comes from the module's gSmCodigoEmpresa, set to 3
  // above.
  lib_.GenerarRptError(501, *empresa_, true);
  ASSERT_EQ(preview_.shown, 1);
  const QStringList texts = Texts(*preview_.last);
  const QStringList entries{QStringLiteral("<b>Tipo: N:</b>  Cliente uno"),
                            QStringLiteral("Cliente dos"), QStringLiteral("Servidor uno"),
                            QStringLiteral("Servidor dos")};
  const qsizetype first = texts.indexOf(entries.first());
  ASSERT_GE(first, 0);
  // The client's list first, then the server's rows in the order they were stored, with nothing
  // between the two.
  EXPECT_EQ(texts.mid(first, 4), entries);
  EXPECT_FALSE(texts.contains(QStringLiteral("Otra sesión")));
  EXPECT_FALSE(texts.contains(QStringLiteral("Otra empresa")));
  EXPECT_TRUE(texts.contains(QStringLiteral("Cooperativa del Valle")));
  EXPECT_TRUE(texts.contains(QStringLiteral("NIT: 805.001.002-3")));
  // The picture made the whole way from the table through the data server to the page.
  EXPECT_EQ(preview_.last->PageAt(0).pictures.size(), 1u);
  // The list stays as it was; a second report shows the same, prepared afresh.
  EXPECT_EQ(lib_.CdsRptErrores().RecordCount(), 2);
  // Another session with the same list: the server part changes completely, and the client part is
  // printed again.
  lib_.GenerarRptError(502, *empresa_, false);
  ASSERT_EQ(preview_.shown, 2);
  const QStringList again = Texts(*preview_.last);
  EXPECT_TRUE(again.contains(QStringLiteral("Otra sesión")));
  EXPECT_FALSE(again.contains(QStringLiteral("Servidor uno")));
  EXPECT_TRUE(again.contains(QStringLiteral("Cliente dos")));
}

TEST_F(ErrorReportDb, ServerErrorReachesTheCallerAndNothingIsShown) {
  lib_.GrabarLogQ2Cli(QStringLiteral("Cliente"));
  // The client list is good and has an entry, so the report could be made in part; the error must
  // stop it all the same.
  db_->Exec(QStringLiteral("DROP TABLE GN_DLOGE"));
  EXPECT_THROW(lib_.GenerarRptError(501, *empresa_, true), rtl::EDatabaseError);
  EXPECT_EQ(preview_.shown, 0);
  // The entry is still there, so the user can ask for the report again once the server answers.
  EXPECT_EQ(lib_.CdsRptErrores().RecordCount(), 1);
}

TEST_F(ErrorReportDb, WithoutAPreviewNothingIsAskedOfTheServer) {
  // Takes back the preview set by the fixture.
  lib_.SetReportPreview(nullptr);
  EXPECT_THROW(lib_.GenerarRptError(501, *empresa_, true), rtl::Exception);
  // The query was never opened: the missing preview is noticed before the server is asked for rows
  // nobody could see.
  EXPECT_FALSE(lib_.QryGnDloge().Active());
}
