/*
 * Tests the report engine from its small parsers up to finished pages. Prepare lays out a
 * definition of bands and text objects, fed by data sources registered under the names the bands
 * use. The resulting pages are checked as placed objects, as rendered pixels, or as text, fonts
 * and document information read back from an exported PDF by external tools. Positions are in
 * millimetres from the margins, so pixel checks add the 10 mm margin and then scale by dpi / 25.4.
 * A report reads its source through the pointer it was given, so the source must outlive each
 * Prepare.
 */
#include "PdfTools.h"
#include "platform/data/ClientDataSet.h"
#include "platform/report/Condition.h"
#include "platform/report/DataSetSource.h"
#include "platform/report/DataSource.h"
#include "platform/report/PreviewSink.h"
#include "platform/report/Report.h"
#include "platform/report/RichText.h"
#include "platform/report/TextExpression.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"
#include "support/TestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

// Readable QString values in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

using report::BandKind;
using report::MemoryDataSource;
using report::Report;
using report::ReportDefinition;

// The three bytes are equal, so the colour comes out the same whichever byte order is used to
// unpack it.
constexpr int kGrey = 15329769;  // E9E9E9 in the platform's byte order

// A list report as the error report is built: page header with the page number, one data
// band over "Lista" whose memo grows and splits, and a page footer.
ReportDefinition ListDefinition() {
  // Other tests rely on the order built here: bands[0] is the page header, with the page number as
  // its first text, and bands[1] is the data band, with the memo as its first text.
  ReportDefinition def;
  def.name = QStringLiteral("Lista");
  auto& header = def.AddBand(BandKind::PageHeader, 12);
  auto& page = header.AddText(150, 2, 40, 5, QStringLiteral("Página: [PAGE#]"));
  page.font.bold = true;
  header.AddText(0, 2, 100, 5, QStringLiteral("Encabezado [Titulo]"));
  auto& data = def.AddBand(BandKind::MasterData, 5, QStringLiteral("Lista"));
  data.allowSplit = true;
  auto& memo = data.AddText(0, 0, 195.9, 5, QStringLiteral("[Lista.\"TXT\"]"));
  memo.stretch = true;
  memo.allowHtmlTags = true;
  memo.font.sizePt = 10;
  memo.highlight.condition = QStringLiteral("(<LINE> MOD 2)<>0");
  memo.highlight.color = report::ColorFromRgbInt(kGrey);
  auto& footer = def.AddBand(BandKind::PageFooter, 4);
  footer.AddText(0, 0, 60, 4, QStringLiteral("Pie de página [PAGE#]"));
  return def;
}

// The number is padded to five digits, as in "Entrada 00007 del listado", so all entries in these
// tests have the same length and none is the start of another.
QString Entry(int i) {
  return QStringLiteral("Entrada %1 del listado").arg(i, 5, 10, QLatin1Char('0'));
}

// The report holds the address of the source beside it. Do not copy or move this struct: the
// copy's report would still point at the first one's source. The source is declared first so that
// it is destroyed last.
struct ListReport {
  MemoryDataSource source{QStringLiteral("Lista"), {QStringLiteral("TXT")}};
  Report report{ListDefinition()};
  ListReport() {
    report.SetDataSource(&source);
    // Answers just Titulo; for other names the value is left untouched.
    report.OnGetValue = [](const QString& name, rtl::Variant& value) {
      if (name == QLatin1String("Titulo")) value = QStringLiteral("de prueba");
    };
  }
  void Fill(int n) {
    for (int i = 1; i <= n; ++i) source.AddRow({Entry(i)});
  }
};

QString WritePdf(const report::PreparedReport& prepared, const QString& tag) {
  const QString path = testsupport::ScratchDir(tag) + QStringLiteral("/out.pdf");
  prepared.ExportPdf(path);
  return path;
}

// A macro and not a function, because GTEST_SKIP returns from the function it stands in; it has to
// be expanded in the test body itself to end the test.
#define REQUIRE_POPPLER()                                   \
  if (!reporttest::HaveTool(QStringLiteral("pdftotext")) || \
      !reporttest::HaveTool(QStringLiteral("pdffonts")))    \
  GTEST_SKIP() << "poppler-utils not installed"

}  // namespace

TEST(ReportCondition, EvaluatesLineExpressions) {
  struct Case {
    const char* text;
    long long line;
    bool holds;
  } cases[] = {
      {"(<LINE> MOD 2)<>0", 1, true},
      {"(<LINE> MOD 2)<>0", 2, false},
      {"(<LINE> mod 2) <> 0", 3, true},
      {"<LINE> = 4", 4, true},
      {"<LINE> > 2 AND <LINE> <= 5", 5, true},
      {"<LINE> > 2 AND <LINE> <= 5", 6, false},
      {"NOT (<LINE> DIV 3 = 1)", 4, false},
      {"<LINE> * 2 - 1 >= 7 OR <LINE> = 1", 1, true},
      {"-<LINE> < 0", 1, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(report::Condition(QString::fromLatin1(c.text)).Holds(c.line), c.holds)
        << c.text << " at line " << c.line;
  }
  // Malformed text is refused by the constructor, with no line evaluated: empty text, an unclosed
  // parenthesis, a missing operand, an unknown name and leftover text after a complete value.
  for (const char* bad : {"", "(<LINE> MOD 2", "<LINE> MOD", "<LINES> = 1", "1 2"}) {
    EXPECT_THROW(report::Condition(QString::fromLatin1(bad)), rtl::Exception) << bad;
  }
  // Well formed, so the error is the arithmetic one and not one of syntax.
  EXPECT_THROW(report::Condition(QStringLiteral("<LINE> MOD 0")).Holds(1), rtl::EZeroDivide);
}

TEST(ReportRichText, OnlyBalancedBoldPairsAreMarkup) {
  // A closing tag pairs with the nearest opening one before it. In <b>a<b>b</b>c the first <b> has
  // no partner, so it stays as text in one plain run with the a. Upper-case tags do not count as
  // markup, and other tags inside a bold pair are kept as typed.
  struct Case {
    QString text;
    std::vector<report::TextRun> runs;
  } cases[] = {
      {QStringLiteral("<b>12:</b>  Error"),
       {{QStringLiteral("12:"), true}, {QStringLiteral("  Error"), false}}},
      {QStringLiteral("<script>alert(1)</script> & co"),
       {{QStringLiteral("<script>alert(1)</script> & co"), false}}},
      {QStringLiteral("<b>sin cerrar"), {{QStringLiteral("<b>sin cerrar"), false}}},
      {QStringLiteral("a</b>b"), {{QStringLiteral("a</b>b"), false}}},
      {QStringLiteral("<b>a<b>b</b>c"),
       {{QStringLiteral("<b>a"), false},
        {QStringLiteral("b"), true},
        {QStringLiteral("c"), false}}},
      {QStringLiteral("<B>mayúscula</B>"), {{QStringLiteral("<B>mayúscula</B>"), false}}},
      {QStringLiteral("<b><i>x</i></b>"), {{QStringLiteral("<i>x</i>"), true}}},
  };
  for (const Case& c : cases) {
    const auto runs = report::SplitBoldMarkup(c.text);
    // Sizes must agree before the loop, which indexes both lists with the same i.
    ASSERT_EQ(runs.size(), c.runs.size()) << c.text.toStdString();
    for (size_t i = 0; i < runs.size(); ++i) {
      EXPECT_EQ(runs[i].text, c.runs[i].text) << c.text.toStdString();
      EXPECT_EQ(runs[i].bold, c.runs[i].bold) << c.text.toStdString();
    }
  }
  // What goes into the document is the text as typed: no entity or tag is interpreted.
  report::TextObject memo;
  memo.width = 100;
  memo.allowHtmlTags = true;
  // The bold tags vanish from the plain text and CR LF becomes a single line feed, which gives the
  // two lines counted below; <br> is plain text and starts no line.
  const report::TextBlock block(QStringLiteral("<b>1:</b> &amp; <br> <script>\r\nx"), memo);
  EXPECT_EQ(block.PlainText(), QStringLiteral("1: &amp; <br> <script>\nx"));
  EXPECT_EQ(block.LineCount(), 2);
}

TEST(ReportTextExpression, CutsFieldsVariablesAndLiterals) {
  // Each callback marks its result, so the expected text shows which one was called: a field gives
  // source and name joined by a dot, a variable gives its name in braces.
  report::TextExpression::Values values;
  values.page = [] { return QStringLiteral("7"); };
  values.date = [] { return QStringLiteral("D"); };
  values.time = [] { return QStringLiteral("T"); };
  values.field = [](const QString& s, const QString& f) { return s + QLatin1Char('.') + f; };
  values.variable = [](const QString& n) { return QStringLiteral("{%1}").arg(n); };
  // Brackets that hold no field or name are kept as typed: an unclosed one, an empty pair and
  // [1+2] all come out unchanged.
  struct Case {
    QString text;
    QString result;
  } cases[] = {
      {QStringLiteral("Página: [PAGE#]"), QStringLiteral("Página: 7")},
      {QStringLiteral("[DATE] [TIME]"), QStringLiteral("D T")},
      {QStringLiteral("NIT: [QryGnEmpre.\"NIT_EMPR\"]"),
       QStringLiteral("NIT: QryGnEmpre.NIT_EMPR")},
      {QStringLiteral("Zelmar: [gStNomProg]"), QStringLiteral("Zelmar: {gStNomProg}")},
      {QStringLiteral("[a] [b"), QStringLiteral("{a} [b")},
      {QStringLiteral("[] [1+2] ]["), QStringLiteral("[] [1+2] ][")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(report::TextExpression(c.text).Evaluate(values), c.result) << c.text.toStdString();
  }
}

TEST(ReportFonts, ArialOrItsMetricTwinIsInstalled) {
  // Page and line counts in the layout tests depend on letter sizes, so a fallback family with
  // other metrics would shift them.
  const QString family = report::ResolveFamily(QStringLiteral("Arial"));
  EXPECT_TRUE(QFontDatabase::families().contains(family, Qt::CaseInsensitive))
      << family.toStdString();
  EXPECT_TRUE(family == QLatin1String("Arial") || family == QLatin1String("Liberation Sans") ||
              family == QLatin1String("Arimo"));
}

TEST(ReportLayout, ThreePagesCarryHeaderFooterAndEntriesInOrder) {
  REQUIRE_POPPLER();
  ListReport list;
  // One line per entry: about fifty to a page, so 120 give three pages.
  list.Fill(120);
  const auto prepared = list.report.Prepare();
  // Asserted and not just expected, because the loop below indexes three pages.
  ASSERT_EQ(prepared->PageCount(), 3);
  const QStringList pages = reporttest::PdfPages(WritePdf(*prepared, QStringLiteral("three")));
  ASSERT_EQ(pages.size(), 3);
  // Runs on across the pages and is not reset, so an entry lost or repeated at a page break fails
  // the comparison of the next one. After 120 entries it must stand at 121.
  int next = 1;
  for (int p = 0; p < 3; ++p) {
    EXPECT_TRUE(pages[p].contains(QStringLiteral("Página: %1").arg(p + 1)))
        << pages[p].toStdString();
    EXPECT_TRUE(pages[p].contains(QStringLiteral("Pie de página %1").arg(p + 1)));
    EXPECT_TRUE(pages[p].contains(QStringLiteral("Encabezado de prueba")));
    // The entries of the page follow on from the previous page's, none lost or repeated.
    for (const QString& line : pages[p].split(QLatin1Char('\n'))) {
      // The layout mode of pdftotext pads lines with blanks to keep their position, so they are
      // trimmed before comparing.
      const QString t = line.trimmed();
      if (!t.startsWith(QLatin1String("Entrada "))) continue;
      EXPECT_EQ(t, Entry(next));
      ++next;
    }
  }
  EXPECT_EQ(next, 121);
}

TEST(ReportLayout, EmptyDataGivesHeaderAndFooterOnly) {
  REQUIRE_POPPLER();
  ListReport list;
  const auto prepared = list.report.Prepare();
  ASSERT_EQ(prepared->PageCount(), 1);
  const QStringList pages = reporttest::PdfPages(WritePdf(*prepared, QStringLiteral("empty")));
  ASSERT_EQ(pages.size(), 1);
  QStringList lines;
  for (const QString& l : pages[0].split(QLatin1Char('\n'))) {
    if (!l.trimmed().isEmpty()) lines << l.simplified();
  }
  // The header's two texts share the same top, 0 and 150 mm across, so pdftotext puts them on one
  // line; simplified() reduces the gap between them to one blank.
  EXPECT_EQ(lines, (QStringList{QStringLiteral("Encabezado de prueba Página: 1"),
                                QStringLiteral("Pie de página 1")}));
}

TEST(ReportLayout, LongMemoSplitsAcrossPagesLosingNoLine) {
  REQUIRE_POPPLER();
  ListReport list;
  // Ninety lines in one memo are more than a page holds. The short rows before and after it show
  // that the split loses neither its neighbours nor their order.
  QStringList paragraph;
  for (int i = 1; i <= 90; ++i)
    paragraph << QStringLiteral("Renglón %1").arg(i, 3, 10, QLatin1Char('0'));
  list.source.AddRow({QStringLiteral("Antes")});
  list.source.AddRow({paragraph.join(QLatin1Char('\n'))});
  list.source.AddRow({QStringLiteral("Después")});
  const auto prepared = list.report.Prepare();
  ASSERT_EQ(prepared->PageCount(), 2);
  const QStringList pages = reporttest::PdfPages(WritePdf(*prepared, QStringLiteral("split")));
  ASSERT_EQ(pages.size(), 2);
  QStringList seen;
  for (const QString& page : pages) {
    for (const QString& line : page.split(QLatin1Char('\n'))) {
      const QString t = line.trimmed();
      if (t.startsWith(QStringLiteral("Renglón")) || t == QStringLiteral("Antes") ||
          t == QStringLiteral("Después"))
        seen << t;
    }
  }
  QStringList expected{QStringLiteral("Antes")};
  expected << paragraph << QStringLiteral("Después");
  EXPECT_EQ(seen, expected);
  // The first line stands on page 1, under "Antes": the band starts in the space left there and is
  // not moved whole to the next page.
  EXPECT_TRUE(pages[0].contains(QStringLiteral("Renglón 001")));
  EXPECT_TRUE(pages[1].contains(QStringLiteral("Renglón 090")));
  EXPECT_TRUE(pages[1].contains(QStringLiteral("Página: 2")));
}

TEST(ReportLayout, BandWithoutSplitMovesWholeToNextPage) {
  ReportDefinition def = ListDefinition();
  // The data band of ListDefinition; without splitting, a row that does not fit has to start on a
  // new page.
  def.bands[1].allowSplit = false;
  MemoryDataSource source(QStringLiteral("Lista"), {QStringLiteral("TXT")});
  // Forty rows of 5 mm take 200 mm. Thirty lines of 10 pt need over 100 mm, more than is left on a
  // letter page but less than a whole one, so the tall row can move without being cut.
  for (int i = 0; i < 40; ++i) source.AddRow({Entry(i)});
  QStringList ten;
  for (int i = 0; i < 30; ++i) ten << QStringLiteral("x");
  source.AddRow({ten.join(QLatin1Char('\n'))});
  Report r(def);
  r.SetDataSource(&source);
  const auto prepared = r.Prepare();
  ASSERT_EQ(prepared->PageCount(), 2);
  // Page 2 holds the tall band whole: one memo, all its lines.
  int memos = 0;
  for (const auto& t : prepared->PageAt(1).texts) {
    if (t.text.startsWith(QLatin1Char('x'))) {
      ++memos;
      EXPECT_EQ(t.firstLine, 0);
      EXPECT_EQ(t.lineCount, -1);
    }
  }
  EXPECT_EQ(memos, 1);
}

TEST(ReportLayout, BoldMarkupUsesBoldFontAndOtherMarkupShowsAsTyped) {
  REQUIRE_POPPLER();
  ReportDefinition def;
  auto& band = def.AddBand(BandKind::MasterData, 5, QStringLiteral("Lista"));
  auto& memo = band.AddText(0, 0, 195.9, 5, QStringLiteral("[Lista.\"TXT\"]"));
  memo.stretch = true;
  memo.allowHtmlTags = true;
  MemoryDataSource source(QStringLiteral("Lista"), {QStringLiteral("TXT")});
  source.AddRow({QStringLiteral("<b>Tipo: N:</b>  Error de conexión")});
  source.AddRow({QStringLiteral("<script>alert('x')</script> & <b>sin cerrar")});
  // Brackets that arrive with the data are not expanded again: substitution runs once, over the
  // definition's text and not over the values put into it.
  source.AddRow({QStringLiteral("[PAGE#] [Lista.\"TXT\"] queda literal")});
  Report r(def);
  r.SetDataSource(&source);
  const QString pdf = WritePdf(*r.Prepare(), QStringLiteral("bold"));
  const QStringList fonts = reporttest::PdfFonts(pdf);
  // Matches on the end of the font name together with one of the accepted families, since the name
  // varies with the font installed.
  const auto has = [&fonts](const char* style) {
    return std::any_of(fonts.begin(), fonts.end(), [style](const QString& f) {
      return f.endsWith(QLatin1String(style)) &&
             (f.startsWith(QLatin1String("Arial")) || f.startsWith(QLatin1String("Liberation")) ||
              f.startsWith(QLatin1String("Arimo")));
    });
  };
  EXPECT_TRUE(has("-Bold")) << fonts.join(QLatin1Char(',')).toStdString();
  // The regular face has no common suffix: names such as LiberationSans, ArialMT and Arimo-Regular
  // all have to pass.
  EXPECT_TRUE(has("Sans") || has("-Regular") || has("MT") || has("Arial"))
      << fonts.join(QLatin1Char(',')).toStdString();
  const QString text = reporttest::PdfPages(pdf).join(QString());
  // pdftotext gives the two blanks between the runs as one.
  EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Tipo: N: +Error de conexión"))));
  EXPECT_FALSE(text.contains(QStringLiteral("<b>Tipo")));
  EXPECT_TRUE(text.contains(QStringLiteral("<script>alert('x')</script> & <b>sin cerrar")));
  EXPECT_TRUE(text.contains(QStringLiteral("[PAGE#] [Lista.\"TXT\"] queda literal")));

  // Without bold runs there is no bold font in the file at all.
  MemoryDataSource plain(QStringLiteral("Lista"), {QStringLiteral("TXT")});
  plain.AddRow({QStringLiteral("sin negrilla")});
  // Same source name as before, so this one takes the place of the earlier source in the report.
  r.SetDataSource(&plain);
  const QStringList plainFonts =
      reporttest::PdfFonts(WritePdf(*r.Prepare(), QStringLiteral("plain")));
  for (const QString& f : plainFonts)
    EXPECT_FALSE(f.contains(QLatin1String("Bold"))) << f.toStdString();
}

TEST(ReportLayout, OddLinesOfEachBandGetTheGreyBackground) {
  ReportDefinition def = ListDefinition();
  // A second band over another source: its lines count from 1 again.
  auto& second = def.AddBand(BandKind::MasterData, 5, QStringLiteral("Otra"));
  auto& memo = second.AddText(0, 0, 195.9, 5, QStringLiteral("[Otra.\"TXT\"]"));
  // Takes the condition and colour from the first data band, so both bands are shaded by the same
  // rule.
  memo.highlight = def.bands[1].texts[0].highlight;
  MemoryDataSource a(QStringLiteral("Lista"), {QStringLiteral("TXT")});
  MemoryDataSource b(QStringLiteral("Otra"), {QStringLiteral("TXT")});
  for (int i = 0; i < 3; ++i) a.AddRow({QStringLiteral("a")});
  for (int i = 0; i < 2; ++i) b.AddRow({QStringLiteral("b")});
  Report r(def);
  r.SetDataSource(&a);
  r.SetDataSource(&b);
  const auto prepared = r.Prepare();
  const double dpi = 100;
  const QImage image = prepared->RenderPage(0, dpi);
  const QColor grey(0xE9, 0xE9, 0xE9);
  // Band lines a1 a2 a3 b1 b2 start 12 mm below the top margin, 5 mm apart; sample each
  // line near its right end, where no text is.
  const bool expectGrey[] = {true, false, true, true, false};
  for (int line = 0; line < 5; ++line) {
    // Margin, page header, the lines above, then half a line to reach the middle of the band. For
    // the first line this is 24.5 mm, pixel 96 at 100 dpi; across, 200 mm is pixel 787.
    const double yMm = 10 + 12 + 5 * line + 2.5;
    const QPoint at(qRound((10 + 190) / 25.4 * dpi), qRound(yMm / 25.4 * dpi));
    EXPECT_EQ(image.pixelColor(at) == grey, expectGrey[line]) << "line " << line + 1;
    if (!expectGrey[line]) {
      EXPECT_EQ(image.pixelColor(at), QColor(Qt::white));
    }
  }
  EXPECT_EQ(report::ColorFromRgbInt(kGrey), grey);
}

TEST(ReportLayout, PictureFromBlobAndBrokenBlobLeftOut) {
  ReportDefinition def;
  auto& header = def.AddBand(BandKind::PageHeader, 25);
  header.AddPicture(0, 0, 40, 25, QStringLiteral("Empresa"), QStringLiteral("BMP_REPO"));
  header.AddText(40, 3, 120, 5, QStringLiteral("[Empresa.\"NOM_EMPR\"]"));
  // 40 x 25 pixels have the proportions of the 40 x 25 mm frame, so the picture fills it and its
  // centre must be red.
  QImage red(40, 25, QImage::Format_RGB32);
  red.fill(Qt::red);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  red.save(&buffer, "PNG");
  MemoryDataSource company(QStringLiteral("Empresa"),
                           {QStringLiteral("NOM_EMPR"), QStringLiteral("BMP_REPO")});
  // Row 0 carries bytes that do not decode as an image; the second half of the test selects it.
  company.AddRow({QStringLiteral("Primera"), QByteArray("not a picture")});
  company.AddRow({QStringLiteral("Segunda"), png});
  Report r(def);
  r.SetDataSource(&company);

  // The current row is what a company dataset outside a data band shows.
  company.SetCurrentRow(1);
  auto prepared = r.Prepare();
  ASSERT_EQ(prepared->PageAt(0).pictures.size(), 1u);
  const QImage image = prepared->RenderPage(0, 100);
  const QPoint centre(qRound((10 + 20) / 25.4 * 100), qRound((10 + 12.5) / 25.4 * 100));
  EXPECT_EQ(image.pixelColor(centre), QColor(Qt::red));
  EXPECT_EQ(prepared->PageAt(0).texts[0].text, QStringLiteral("Segunda"));

  // The report is not given the source again: the next Prepare reads whichever row is current by
  // then.
  company.SetCurrentRow(0);
  prepared = r.Prepare();
  // A blob that cannot be decoded raises nothing. The picture is left out of the page and the
  // texts of the band are still placed.
  EXPECT_TRUE(prepared->PageAt(0).pictures.empty());
  EXPECT_EQ(prepared->PageAt(0).texts[0].text, QStringLiteral("Primera"));
  EXPECT_EQ(prepared->RenderPage(0, 100).pixelColor(centre), QColor(Qt::white));
}

TEST(ReportLayout, VariablesDefaultsAndGetValue) {
  ReportDefinition def;
  // This data band names no source, and its text is still placed.
  auto& band = def.AddBand(BandKind::MasterData, 5);
  band.AddText(0, 0, 100, 5, QStringLiteral("[Uno]|[Dos]|[Tres]"));
  def.variables.insert(QStringLiteral("Dos"), QStringLiteral("por defecto"));
  def.variables.insert(QStringLiteral("Tres"), QStringLiteral("cambia"));
  Report r(def);
  QStringList asked;
  // Called for each variable, also for those with a default. Leaving value alone keeps the
  // default, as for Dos, while setting it to Null replaces the default with empty text, as for
  // Tres: hence "12|por defecto|".
  r.OnGetValue = [&asked](const QString& name, rtl::Variant& value) {
    asked << name;
    if (name == QLatin1String("Uno")) value = 12;
    if (name == QLatin1String("Tres")) value = rtl::Variant::Null();
  };
  const auto prepared = r.Prepare();
  EXPECT_EQ(prepared->PageAt(0).texts[0].text, QStringLiteral("12|por defecto|"));
  EXPECT_EQ(asked,
            (QStringList{QStringLiteral("Uno"), QStringLiteral("Dos"), QStringLiteral("Tres")}));
}

TEST(ReportLayout, DateAndTimeFieldsShowTheMomentOfPreparation) {
  ReportDefinition def;
  auto& band = def.AddBand(BandKind::PageHeader, 5);
  band.AddText(0, 0, 100, 5, QStringLiteral("Fecha: [DATE] Hora: [TIME]"));
  Report r(def);
  // Fixes the clock, so the expected text does not depend on when the test runs.
  r.SetNow(rtl::EncodeDateTime(2026, 3, 4, 15, 6, 7, 0));
  const QString text = r.Prepare()->PageAt(0).texts[0].text;
  // Just the year and ":06:07" are checked, so the test passes whatever the order of the date and
  // whether the hour is written as 15 or 3.
  EXPECT_TRUE(text.contains(QLatin1String("2026"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QLatin1String(":06:07"))) << text.toStdString();
}

// The message of what `run` raises; empty when it raises nothing.
template <typename Run>
QString MessageOf(Run run) {
  // Catches rtl::Exception and its descendants; an exception of another kind passes through and
  // fails the test.
  try {
    run();
  } catch (const rtl::Exception& e) {
    return e.Message();
  }
  return QString();
}

TEST(ReportLayout, DefinitionAndSourceErrorsReachTheCaller) {
  ReportDefinition def = ListDefinition();
  Report r(def);
  // No source has been registered yet, so the name the data band asks for cannot be found.
  EXPECT_EQ(MessageOf([&] { r.Prepare(); }),
            QStringLiteral("No se encontró el origen de datos \"Lista\""));
  MemoryDataSource wrong(QStringLiteral("Lista"), {QStringLiteral("OTRO")});
  wrong.AddRow({QStringLiteral("x")});
  r.SetDataSource(&wrong);
  EXPECT_THROW(r.Prepare(), rtl::EDatabaseError);
  EXPECT_EQ(MessageOf([&] { r.Prepare(); }),
            QStringLiteral("Lista: no se encontró el campo 'TXT'"));
  def.bands[1].texts[0].highlight.condition = QStringLiteral("(<LINE> MOD");
  Report bad(def);
  // Has no rows, yet Prepare must raise: a bad condition is reported even when there is no line to
  // apply it to.
  MemoryDataSource ok(QStringLiteral("Lista"), {QStringLiteral("TXT")});
  bad.SetDataSource(&ok);
  EXPECT_EQ(MessageOf([&] { bad.Prepare(); }), QStringLiteral("Condición no válida: (<LINE> MOD"));
}

// A '%' in a source's name is text like any other: it takes no number's place.
TEST(ReportLayout, SourceErrorsNameTheSourceAsItIsSpelled) {
  // %1 and %2 are the place markers of QString::arg. If the name were put in first and the row
  // number after it, the number would replace the marker inside the name.
  MemoryDataSource source(QStringLiteral("Lista%1%2"), {QStringLiteral("TXT")});
  source.AddRow({QStringLiteral("x")});
  // Rows count from 0 and there is one, so 3 is out of range.
  EXPECT_THROW(source.FieldText(3, QStringLiteral("TXT")), rtl::EDatabaseError);
  EXPECT_EQ(MessageOf([&] { source.FieldText(3, QStringLiteral("TXT")); }),
            QStringLiteral("Lista%1%2: la fila 3 está fuera de rango"));
  EXPECT_EQ(MessageOf([&] { source.FieldText(0, QStringLiteral("OTRO")); }),
            QStringLiteral("Lista%1%2: no se encontró el campo 'OTRO'"));
}

TEST(ReportOutput, PdfToUnwritablePathFails) {
  ListReport list;
  const auto prepared = list.report.Prepare();
  EXPECT_THROW(prepared->ExportPdf(QStringLiteral("/nonexistent-folder/x.pdf")), rtl::EInOutError);
  // The path holds a place marker as well and must come back as spelled. Just the start of the
  // message is compared.
  EXPECT_TRUE(MessageOf([&] { prepared->ExportPdf(QStringLiteral("/nonexistent-folder/x%1.pdf")); })
                  .startsWith(QStringLiteral(
                      "No se pudo crear el archivo \"/nonexistent-folder/x%1.pdf\".")));
  report::PdfFilePreview sink(testsupport::ScratchDir(QStringLiteral("sink")) +
                              QStringLiteral("/r.pdf"));
  // Showing the preview writes the PDF to the path given to the sink; the file is recognised by
  // the %PDF that such files begin with.
  sink.ShowPreview(prepared);
  EXPECT_TRUE(testsupport::ReadAll(sink.Path()).startsWith("%PDF"));
}

TEST(ReportOutput, LetterPageInPdfAndImage) {
  REQUIRE_POPPLER();
  ListReport list;
  list.Fill(3);
  const auto prepared = list.report.Prepare();
  const QImage image = prepared->RenderPage(0, 100);
  EXPECT_EQ(image.size(), QSize(850, 1100));  // 8.5 x 11 in
  // For a person to look at: the build tree, never the sources.
  const QString png = QStringLiteral(ZNM_BINARY_DIR "/report-pages/list-page1.png");
  QDir().mkpath(QFileInfo(png).absolutePath());
  EXPECT_TRUE(prepared->RenderPage(0, 150).save(png));
  const QString info =
      reporttest::RunTool(QStringLiteral("pdfinfo"), {WritePdf(*prepared, QStringLiteral("info"))});
  // PDF points are 1/72 inch: 8.5 x 72 = 612 and 11 x 72 = 792.
  EXPECT_TRUE(info.contains(QLatin1String("612 x 792 pts"))) << info.toStdString();
}

TEST(ReportDataSetSource, ReadsTheViewAndTheCurrentRecord) {
  data::TClientDataSet ds;
  ds.SetName(QStringLiteral("QryGnEmpre"));
  ds.FieldDefs().Add(QStringLiteral("NOM_EMPR"), data::TFieldType::String, 40);
  ds.FieldDefs().Add(QStringLiteral("COD_EMPR"), data::TFieldType::SmallInt);
  ds.FieldDefs().Add(QStringLiteral("BMP_REPO"), data::TFieldType::Blob);
  // Attached before the dataset is open. The source asks the dataset on each call, so the rows
  // added later are seen without attaching it again.
  report::DataSetSource source(QStringLiteral("QryGnEmpre"), &ds);
  EXPECT_EQ(source.RowCount(), 0);  // closed
  EXPECT_EQ(source.CurrentRow(), -1);

  ds.CreateDataSet();
  // The length is given because the data has a zero byte in it; without it the array would end
  // after the G.
  const QByteArray bytes("\x89PNG\x00\xff", 6);
  // Latin-1 maps each byte to one character and back, so the blob can travel as a string without
  // losing the zero or the bytes above 127.
  ds.AppendRecord({QStringLiteral("Beta"), std::int16_t(2), QString::fromLatin1(bytes)});
  ds.AppendRecord({QStringLiteral("Alfa"), std::int16_t(1), rtl::Variant::Null()});
  // The index reverses the order of insertion, Alfa before Beta, which shows that row numbers
  // follow the view and not the storage.
  ds.SetIndexFieldNames(QStringLiteral("NOM_EMPR"));
  ASSERT_EQ(source.RowCount(), 2);
  EXPECT_EQ(source.FieldText(0, QStringLiteral("NOM_EMPR")), QStringLiteral("Alfa"));
  EXPECT_EQ(source.FieldText(1, QStringLiteral("cod_empr")), QStringLiteral("2"));
  EXPECT_EQ(source.FieldBlob(1, QStringLiteral("BMP_REPO")), bytes);
  EXPECT_TRUE(source.FieldBlob(0, QStringLiteral("BMP_REPO")).isEmpty());
  // The last record of the view is Beta, row 1.
  ds.Last();
  EXPECT_EQ(source.CurrentRow(), 1);
  EXPECT_THROW(source.FieldText(0, QStringLiteral("NIT_EMPR")), rtl::EDatabaseError);

  // Outside a data band over it, the report shows the current record.
  ReportDefinition def;
  def.AddBand(BandKind::PageHeader, 5)
      .AddText(0, 0, 100, 5, QStringLiteral("[QryGnEmpre.\"NOM_EMPR\"]"));
  Report r(def);
  r.SetDataSource(&source);
  EXPECT_EQ(r.Prepare()->PageAt(0).texts[0].text, QStringLiteral("Beta"));
  // Moving the dataset's cursor is enough: the next Prepare shows the new current record.
  ds.First();
  EXPECT_EQ(r.Prepare()->PageAt(0).texts[0].text, QStringLiteral("Alfa"));
}

TEST(ReportLayout, HorizontalAlignmentPlacesTheInkInsideTheFrame) {
  // Where the ink of a short text lies within a 100 mm memo, for each alignment.
  struct Case {
    report::HAlign align;
    double fromMm, toMm;  // the ink must lie within, measured from the memo's left
  } cases[] = {{report::HAlign::Left, 0, 30},
               {report::HAlign::Center, 35, 65},
               {report::HAlign::Right, 70, 100}};
  for (const Case& c : cases) {
    ReportDefinition def;
    auto& t =
        def.AddBand(BandKind::MasterData, 10).AddText(0, 0, 100, 10, QStringLiteral("MMMMMM"));
    t.hAlign = c.align;
    t.font.sizePt = 12;
    const QImage image = Report(def).Prepare()->RenderPage(0, 100);
    // Start values that the first dark pixel replaces. On a blank page maxX stays at -1, which the
    // assertion after the loops reports as no ink.
    double minX = 1e9, maxX = -1;
    // The band lies from 10 to 20 mm, pixel rows 39 to 78 at 100 dpi.
    for (int y = qRound(10 / 25.4 * 100); y < qRound(20 / 25.4 * 100); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        // Counts pixels darker than mid grey, so the faint edges of smoothed letters do not widen
        // the measured ink.
        if (qGray(image.pixel(x, y)) < 128) {
          // From pixel back to millimetres, less the page margin: pixel 138 is 35.05 mm on the
          // page and 25.05 mm within the memo.
          minX = std::min(minX, x * 25.4 / 100 - 10);
          maxX = std::max(maxX, x * 25.4 / 100 - 10);
        }
      }
    }
    ASSERT_GE(maxX, 0) << "no ink";
    EXPECT_GE(minX, c.fromMm) << static_cast<int>(c.align);
    EXPECT_LE(maxX, c.toMm) << static_cast<int>(c.align);
  }
}

TEST(ReportLayout, LongWordsAndControlCharactersStayInsideTheMemo) {
  ListReport list;
  // One word without a blank, so it can be wrapped only by breaking inside it.
  list.source.AddRow({QString(1024, QLatin1Char('W'))});
  // The literal is cut after \x01 because a hex escape takes in all the hex digits that follow,
  // and the b would become part of it.
  list.source.AddRow({QStringLiteral("a\x01"
                                     "b\tc\x7f d") +
                      QChar(0x200F) + QStringLiteral("e")});
  list.source.AddRow({QString()});
  list.source.AddRow({QStringLiteral("después")});
  const auto prepared = list.report.Prepare();
  ASSERT_EQ(prepared->PageCount(), 1);
  const auto& texts = prepared->PageAt(0).texts;
  const auto word = std::find_if(texts.begin(), texts.end(), [](const report::PlacedText& t) {
    return t.text.startsWith(QLatin1String("WWW"));
  });
  ASSERT_NE(word, texts.end());
  // 1024 wide letters take many lines of a 195.9 mm memo; nothing runs past its right edge.
  EXPECT_GT(report::LayoutToMm(word->frame.height()), 5 * 4.0);
  const QImage image = prepared->RenderPage(0, 100);
  for (int y = 0; y < image.height(); ++y) {
    // Starts half a millimetre past the memo's right edge, at pixel 813, to allow for smoothed
    // edges. From there to the paper's edge each pixel must be white.
    for (int x = qRound((10 + 195.9 + 0.5) / 25.4 * 100); x < image.width(); ++x) {
      ASSERT_EQ(image.pixelColor(x, y), QColor(Qt::white)) << x << "," << y;
    }
  }
  // The empty entry keeps its line, so the one after it stays in its place and colour.
  const auto after = std::find_if(texts.begin(), texts.end(), [](const report::PlacedText& t) {
    return t.text == QStringLiteral("después");
  });
  ASSERT_NE(after, texts.end());
  EXPECT_FALSE(after->background.isValid());  // line 4: even
  EXPECT_NEAR(report::LayoutToMm((after - 1)->frame.height()), 5, 0.01);
}

// "Página N de M": the count is known only once the last page is laid out.
TEST(ReportLayout, TotalPagesShowsTheCountOnEveryPage) {
  ListReport r;
  // Replaces the page number text of the header in the report's own definition; this has to happen
  // before Prepare, which lays the pages out from it.
  r.report.EditDefinition().bands[0].texts[0].text =
      QStringLiteral("Página [PAGE#] de [TOTALPAGES#]");
  r.Fill(120);
  const auto prepared = r.report.Prepare();
  ASSERT_GE(prepared->PageCount(), 2);
  for (int p = 0; p < prepared->PageCount(); ++p) {
    // Pages are indexed from 0 but numbered from 1.
    const QString esperado =
        QStringLiteral("Página %1 de %2").arg(p + 1).arg(prepared->PageCount());
    const auto& texts = prepared->PageAt(p).texts;
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [&](const report::PlacedText& t) {
      return t.text == esperado;
    })) << esperado.toStdString();
  }
}

// A small logo is drawn at its own size, not blown up to its frame; a large one still
// fits the frame.
TEST(ReportLayout, PictureThatMayNotEnlargeKeepsItsOwnSize) {
  auto png = [](int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::blue);
    // 96 dots per inch / 0.0254 m is about 3780 dots per metre, the unit QImage uses. This
    // resolution is what gives the picture a size of its own on paper.
    img.setDotsPerMeterX(3780);  // 96 dpi
    img.setDotsPerMeterY(3780);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    return bytes;
  };
  for (const bool enlarge : {true, false}) {
    ReportDefinition def;
    auto& header = def.AddBand(BandKind::PageHeader, 25);
    header.AddPicture(0, 0, 40, 25, QStringLiteral("Empresa"), QStringLiteral("BMP_REPO")).enlarge =
        enlarge;
    MemoryDataSource company(QStringLiteral("Empresa"), {QStringLiteral("BMP_REPO")});
    company.AddRow({png(48, 32)});
    Report r(def);
    r.SetDataSource(&company);
    // Rendered at the picture's own 96 dpi, so at its own size one picture pixel covers one page
    // pixel and the blue area can be counted.
    const QImage page = r.Prepare()->RenderPage(0, 96);
    int azules = 0;
    // The top left part of the page, about 72 x 70 mm, contains the whole frame, which ends at 50
    // mm across and 35 mm down.
    for (int y = 0; y < page.height() / 4; ++y)
      for (int x = 0; x < page.width() / 3; ++x)
        azules += page.pixelColor(x, y) == QColor(Qt::blue);
    if (enlarge) {
      // The frame is about 151 x 94 pixels here, so a picture fitted to it covers far more than
      // twice the original 1536.
      EXPECT_GT(azules, 48 * 32 * 2) << "scaled into the 40 x 25 mm frame";
    } else {
      // Just pure blue is counted. The tolerance of 84 pixels allows for about one row and one
      // column blended at the edges when the picture does not fall on whole pixels.
      EXPECT_NEAR(azules, 48 * 32, 48 + 32 + 4) << "its own 48 x 32 pixels at 96 dpi";
    }
  }
}

// Title, author and subject reach the PDF's document information.
TEST(ReportOutput, PdfCarriesTitleAuthorAndSubject) {
  if (!reporttest::HaveTool(QStringLiteral("pdfinfo"))) GTEST_SKIP() << "pdfinfo not installed";
  ListReport r;
  r.Fill(3);
  auto& info = r.report.EditDefinition().info;
  info.title = QStringLiteral("Reporte de Errores Plano Interfaz Contable Tessora");
  info.author = QStringLiteral("ana");
  info.subject = QStringLiteral("Industrias Andinas S.A. (Nº 1)");
  const QString pdf = WritePdf(*r.report.Prepare(), QStringLiteral("pdfinfo"));
  const QString out = reporttest::RunTool(QStringLiteral("pdfinfo"), {pdf});
  // pdfinfo pads its labels to a column, so the blanks after them are matched by pattern.
  EXPECT_TRUE(out.contains(QRegularExpression(
      QStringLiteral("Title:\\s+Reporte de Errores Plano Interfaz Contable Tessora\n"))))
      << out.toStdString();
  EXPECT_TRUE(out.contains(QRegularExpression(QStringLiteral("Author:\\s+ana\n"))))
      << out.toStdString();
  // Parentheses delimit strings inside a PDF and the º is outside ASCII, so this value shows that
  // both are encoded properly. It is searched as plain text because parentheses would be special
  // in a pattern.
  EXPECT_TRUE(out.contains(QStringLiteral("Industrias Andinas S.A. (Nº 1)"))) << out.toStdString();
  EXPECT_TRUE(out.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\n"))))
      << out.toStdString();
  // The text is still there as written.
  EXPECT_TRUE(reporttest::PdfPages(pdf).join(QString()).contains(Entry(3)));
}
