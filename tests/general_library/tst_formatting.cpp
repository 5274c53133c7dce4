#include "general_library/UGnLibre.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/Patterns.h"
#include "platform/rtl/Variant.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using G = TDtmGnLibre;

// Puts the runtime's locale settings back after each test.
class Formatting : public ::testing::Test {
 protected:
  void SetUp() override { antes_ = rtl::CurrentFormatSettings(); }
  void TearDown() override { rtl::SetCurrentFormatSettings(antes_); }

  static rtl::FormatSettings Punto() {
    rtl::FormatSettings fs;
    fs.DecimalSeparator = u'.';
    fs.ThousandSeparator = u',';
    fs.DateSeparator = u'/';
    fs.TimeSeparator = u':';
    fs.ShortDatePattern = QStringLiteral("dd/mm/yyyy");
    return fs;
  }
  static rtl::FormatSettings Coma() {
    rtl::FormatSettings fs = Punto();
    fs.DecimalSeparator = u',';
    fs.ThousandSeparator = u'.';
    return fs;
  }

 private:
  rtl::FormatSettings antes_;
};

TEST_F(Formatting, CorregirLongitudFitsTheTextByItsCodes) {
  struct {
    int longitud;
    const char* texto;
    char trunc, relleno, just;
    const char* esperado;
  } casos[] = {
      {5, "ABC", 'D', '-', 'D', "--ABC"},
      {5, "ABC", 'D', '-', 'I', "ABC--"},
      {3, "ABCDE", 'D', '-', 'D', "ABC"},
      {3, "ABCDE", 'I', '-', 'D', "CDE"},
      // The generator's journal-entry number.
      {10, "1234567890123", 'I', '0', 'D', "4567890123"},
      {10, "987", 'I', '0', 'D', "0000000987"},
      {10, "0123456789", 'I', '0', 'D', "0123456789"},
      {4, "", 'D', ' ', 'I', "    "},
      // Only the code for the case at hand counts.
      {3, "ABCDE", 'I', '-', 'X', "CDE"},
      {5, "ABC", 'X', '-', 'D', "--ABC"},
      // Exactly long enough: unchanged whatever the codes.
      {3, "ABC", 'x', 'y', 'z', "ABC"},
      {0, "", 'x', 'y', 'z', ""},
      // Unrecognised codes, lower case included, give nothing.
      {5, "ABC", 'D', '-', 'd', ""},
      {5, "ABC", 'D', '-', ' ', ""},
      {3, "ABCDE", 'd', '-', 'D', ""},
      {3, "ABCDE", 'i', '-', 'D', ""},
      // No room at all.
      {0, "ABC", 'D', '-', 'D', ""},
      {0, "ABC", 'I', '-', 'D', ""},
      {-1, "ABC", 'I', '-', 'D', ""},
      {-5, "", 'D', '-', 'D', ""},
      {-32768, "A", 'D', '-', 'D', ""},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(
        G::CorregirLongitud(static_cast<std::int16_t>(c.longitud), QString::fromLatin1(c.texto),
                            QLatin1Char(c.trunc), QLatin1Char(c.relleno), QLatin1Char(c.just)),
        QString::fromLatin1(c.esperado))
        << c.longitud << " '" << c.texto << "' " << c.trunc << c.relleno << c.just;
  }
}

TEST_F(Formatting, CorregirLongitudCountsSixteenBitUnitsAndServesLongTexts) {
  const QString cara = QString::fromUtf8(
      "a\xF0\x9F\x98\x80"
      "b");  // a, one emoji, b
  ASSERT_EQ(cara.size(), 4);
  EXPECT_EQ(G::CorregirLongitud(4, cara, u'D', u'0', u'D'), cara);
  EXPECT_EQ(G::CorregirLongitud(6, cara, u'D', u'*', u'I'), cara + QStringLiteral("**"));
  EXPECT_EQ(G::CorregirLongitud(2, cara, u'I', u'0', u'D'), cara.right(2));
  EXPECT_EQ(G::CorregirLongitud(3, QString::fromUtf8("ñandú"), u'I', u'0', u'D'),
            QString::fromUtf8("ndú"));

  // The longest field there is, from texts longer than any 16-bit position.
  QString largo(40000, u'x');
  largo[0] = u'A';
  largo[largo.size() - 1] = u'Z';
  const QString finales = G::CorregirLongitud(32767, largo, u'I', u'0', u'D');
  EXPECT_EQ(finales.size(), 32767);
  EXPECT_EQ(finales.back(), u'Z');
  const QString iniciales = G::CorregirLongitud(32767, largo, u'D', u'0', u'D');
  EXPECT_EQ(iniciales.size(), 32767);
  EXPECT_EQ(iniciales.front(), u'A');
  const QString relleno = G::CorregirLongitud(32767, QStringLiteral("7"), u'I', u'0', u'D');
  EXPECT_EQ(relleno.size(), 32767);
  EXPECT_EQ(relleno.count(u'0'), 32766);
  EXPECT_EQ(relleno.back(), u'7');
}

TEST_F(Formatting, FormatearNumeroWritesWholePartSeparatorAndFixedDecimals) {
  struct {
    long double numero;
    const char* separador;
    int decimales;
    const char* esperado;
  } casos[] = {
      {12.05L, ",", 2, "12,05"},
      {12.05, ",", 2, "12,05"},  // the double nearest 12.05, a little above it
      {7, ".", 3, "7.000"},
      {12.5, "", 1, "125"},
      {3.5, ",", 2, "3,50"},
      {3.5, "", 2, "350"},
      {0.05, ",", 2, "0,05"},
      {0, ",", 2, "0,00"},
      {0.5, " y ", 1, "0 y 5"},
      {123456789012.34, ",", 2, "123456789012,34"},
      {1e20, ",", 2, "100000000000000000000,00"},
      {2.675, ",", 2, "2,67"},  // stored as 2.67499999999999982...
      {1.005, ",", 2, "1,00"},  // stored as 1.00499999999999989...
      // Rounding that reaches a whole unit carries into the whole part (our choice).
      {0.999, ",", 2, "1,00"},
      {9.996, ",", 2, "10,00"},
      {0.995, ",", 2, "1,00"},
      {0.9999999, ".", 4, "1.0000"},
      // Negative values: one minus in front of the whole number (our choice) ...
      {-3.5, ",", 2, "-3,50"},
      {-0.5, ",", 2, "-0,50"},
      {-12.05, "", 2, "-1205"},
      {-0.999, ",", 2, "-1,00"},
      {-0.005, ",", 2, "-0,01"},
      // ... but none for a value that is written as all zeros.
      {-0.001, ",", 2, "0,00"},
      {-0.0, ",", 2, "0,00"},
      // No decimals: the separator still closes the number; with 0 the fraction rounds into
      // the whole part (the carry above), with fewer its power of ten leaves nothing of it.
      {3.7, ",", 0, "4,"},
      {3.2, ",", 0, "3,"},
      {-2.5, ",", 0, "-3,"},
      {3.7, "", 0, "4"},
      {3.7, ",", -2, "3,"},
      {-3.7, ",", -1, "-3,"},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(G::FormatearNumero(c.numero, QString::fromLatin1(c.separador),
                                 static_cast<std::int16_t>(c.decimales)),
              QString::fromLatin1(c.esperado))
        << static_cast<double>(c.numero) << " '" << c.separador << "' " << c.decimales;
  }
}

TEST_F(Formatting, FormatearNumeroIgnoresTheLocale) {
  rtl::SetCurrentFormatSettings(Coma());
  EXPECT_EQ(G::FormatearNumero(1234567.25, QStringLiteral("."), 2), QStringLiteral("1234567.25"));
  rtl::SetCurrentFormatSettings(Punto());
  EXPECT_EQ(G::FormatearNumero(1234567.25, QStringLiteral(","), 2), QStringLiteral("1234567,25"));
}

TEST_F(Formatting, FormatearNumeroTakesItsPowerOfTenAsA32BitFloat) {
  // 10^11 as a float is 99999997952: the decimals show it.
  EXPECT_EQ(G::FormatearNumero(0.5, QStringLiteral(","), 11), QStringLiteral("0,49999998976"));
  EXPECT_EQ(G::FormatearNumero(0.25, QStringLiteral(","), 10), QStringLiteral("0,2500000000"));
  const QString treinta = G::FormatearNumero(0.5, QStringLiteral(","), 38);
  EXPECT_EQ(treinta.size(), 2 + 38);
  EXPECT_TRUE(treinta.startsWith(QStringLiteral("0,4999999")));
  // 10^39 does not exist as a float; nor do infinite values have digits.
  EXPECT_THROW(G::FormatearNumero(0.5, QStringLiteral(","), 39), rtl::EMathError);
  EXPECT_THROW(
      G::FormatearNumero(std::numeric_limits<long double>::infinity(), QStringLiteral(","), 2),
      rtl::EMathError);
  EXPECT_THROW(G::FormatearNumero(std::nanl(""), QStringLiteral(","), 2), rtl::EMathError);
}

TEST_F(Formatting, FStFormatearFlotanteAlwaysWritesADecimalPoint) {
  struct {
    double valor;
    const char* esperado;
  } casos[] = {
      {1234.5, "1234.5"}, {3, "3"},       {-2.25, "-2.25"},
      {0.1 + 0.2, "0.3"}, {1e-5, "1E-5"}, {1234567890123456789.0, "1.23456789012346E18"},
  };
  rtl::FormatSettings arabe = Punto();
  arabe.DecimalSeparator = QChar(0x066B);
  arabe.ThousandSeparator = QChar(0x066C);
  for (const rtl::FormatSettings& fs : {Punto(), Coma(), arabe}) {
    rtl::SetCurrentFormatSettings(fs);
    for (const auto& c : casos)
      EXPECT_EQ(G::FStFormatearFlotante(c.valor), QString::fromLatin1(c.esperado))
          << c.valor << " with " << QString(fs.DecimalSeparator).toStdString();
  }
}

TEST_F(Formatting, FormatearFloatCutsToThePatternsPrecision) {
  for (const rtl::FormatSettings& fs : {Punto(), Coma()}) {
    rtl::SetCurrentFormatSettings(fs);
    EXPECT_DOUBLE_EQ(static_cast<double>(G::FormatearFloat(QStringLiteral("0.00"), 2.345)), 2.35);
    EXPECT_DOUBLE_EQ(static_cast<double>(G::FormatearFloat(QStringLiteral("0.00"), -2.345)), -2.35);
    EXPECT_DOUBLE_EQ(static_cast<double>(G::FormatearFloat(QStringLiteral("0"), 7.5)), 8.0);
    EXPECT_DOUBLE_EQ(static_cast<double>(G::FormatearFloat(QStringLiteral("0.####"), 1.0 / 3)),
                     0.3333);
    EXPECT_DOUBLE_EQ(static_cast<double>(G::FormatearFloat(QStringLiteral("#,##0"), 999)), 999.0);
    // A text that does not read back as a number: grouping, literal text.
    EXPECT_THROW(G::FormatearFloat(QStringLiteral("#,##0.00"), 1234.5), rtl::EConvertError);
    EXPECT_THROW(G::FormatearFloat(QStringLiteral("0.00 \"kg\""), 1), rtl::EConvertError);
  }
}

TEST_F(Formatting, FormatFloatDefFallsBackToTheDefaultForNonNumbers) {
  struct {
    rtl::Variant valor;
    double defecto;
    const char* punto;
    const char* coma;
  } casos[] = {
      {rtl::Variant("abc"), 1, "1.00", "1,00"},
      {rtl::Variant::Null(), 7, "7.00", "7,00"},
      {rtl::Variant(2.5), 1, "2.50", "2,50"},
      {rtl::Variant(std::int32_t(-4)), 1, "-4.00", "-4,00"},
      {rtl::Variant(true), 1, "-1.00", "-1,00"},  // a true Boolean counts -1
      {rtl::Variant(), 1, "0.00", "0,00"},        // empty converts to 0
      {rtl::Variant(rtl::VariantArray{}), 3, "3.00", "3,00"},
  };
  for (const auto& c : casos) {
    rtl::SetCurrentFormatSettings(Punto());
    EXPECT_EQ(G::FormatFloatDef(QStringLiteral("0.00"), c.valor, c.defecto),
              QString::fromLatin1(c.punto));
    rtl::SetCurrentFormatSettings(Coma());
    EXPECT_EQ(G::FormatFloatDef(QStringLiteral("0.00"), c.valor, c.defecto),
              QString::fromLatin1(c.coma));
  }
  // A text is read in the locale's notation.
  EXPECT_EQ(G::FormatFloatDef(QStringLiteral("0.00"), rtl::Variant("3,5"), 1),
            QStringLiteral("3,50"));
}

TEST_F(Formatting, FormatearFechaLowersTheWholePattern) {
  rtl::SetCurrentFormatSettings(Punto());
  const rtl::TDateTime t = rtl::EncodeDateTime(2026, 3, 4, 9, 5, 7, 0);
  struct {
    const char* patron;
    const char* esperado;
  } casos[] = {
      {"DD/MM/YYYY", "04/03/2026"}, {"dd/mm/yyyy", "04/03/2026"},
      {"D/M/YY", "4/3/26"},         {"YYYY-MM-DD HH:NN:SS", "2026-03-04 09:05:07"},
      {"HH:MM", "09:05"},        // m after h is the minute
      {"\"DIA\" DD", "dia 04"},  // quoted text is lowered as well
  };
  for (const auto& c : casos)
    EXPECT_EQ(G::FormatearFecha(t, QString::fromLatin1(c.patron)), QString::fromLatin1(c.esperado))
        << c.patron;
  // No pattern: the runtime's general date-time form, as FormatDateTime gives it.
  EXPECT_EQ(G::FormatearFecha(t, QString()), rtl::FormatDateTime(QString(), t));
  rtl::FormatSettings fs = Punto();
  fs.DateSeparator = u'-';
  fs.TimeSeparator = u'.';
  rtl::SetCurrentFormatSettings(fs);
  EXPECT_EQ(G::FormatearFecha(t, QStringLiteral("DD/MM/YYYY HH:NN")),
            QStringLiteral("04-03-2026 09.05"));
}

TEST_F(Formatting, EsNumeroAndEsFechaFollowTheVariantRules) {
  rtl::SetCurrentFormatSettings(Punto());
  struct {
    rtl::Variant valor;
    bool numero;
    bool fecha;
  } casos[] = {
      {rtl::Variant::Null(), false, false},
      {rtl::Variant("12x"), false, false},
      {rtl::Variant("abc"), false, false},
      {rtl::Variant(""), false, false},
      {rtl::Variant("12"), true, false},
      {rtl::Variant("12.5"), true, false},
      {rtl::Variant("04/03/2026"), false, true},
      {rtl::Variant(std::int32_t(46000)), true, true},
      {rtl::Variant(46000.5), true, true},
      {rtl::Variant::FromDateTime(rtl::EncodeDate(2026, 3, 4)), true, true},
      {rtl::Variant::FromCurrency(12.34), true, true},
      {rtl::Variant(rtl::VariantArray{rtl::Variant(1)}), false, false},
      // An infinite number is a number, but as a date it overflows.
      {rtl::Variant(std::numeric_limits<double>::infinity()), true, false},
      // Numbers are dates only within 01/01/0001 .. 31/12/9999, where the formatter can
      // show them.
      {rtl::Variant(-693593.0), true, true},
      {rtl::Variant(2958465.5), true, true},
      {rtl::Variant(-700000.0), true, false},
      {rtl::Variant(3000000.0), true, false},
      {rtl::Variant(1E10), true, false},
      {rtl::Variant::FromDateTime(2958466.0), true, false},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(G::EsNumero(c.valor), c.numero)
        << rtl::Variant::TypeName(c.valor.Type()).toStdString();
    EXPECT_EQ(G::EsFecha(c.valor), c.fecha) << rtl::Variant::TypeName(c.valor.Type()).toStdString();
    // A number EsFecha takes for a date the formatter shows; one it refuses, the formatter
    // refuses too.
    if (c.fecha)
      EXPECT_NO_THROW(G::FormatearFecha(c.valor.ToDateTime(), QStringLiteral("DD/MM/YYYY")));
    else if (c.numero && c.valor.Type() != rtl::VarType::String)
      EXPECT_ANY_THROW(G::FormatearFecha(c.valor.ToDouble(), QStringLiteral("DD/MM/YYYY")));
  }
  rtl::SetCurrentFormatSettings(Coma());
  EXPECT_TRUE(G::EsNumero(rtl::Variant("12,5")));
  EXPECT_FALSE(G::EsNumero(rtl::Variant("12.5.1")));
}

}  // namespace
