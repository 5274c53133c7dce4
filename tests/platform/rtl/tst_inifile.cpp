// INI files read the platform's way: names without regard to case, defaults for what is
// missing, Windows-1252 text.

#include "platform/rtl/Exception.h"
#include "platform/rtl/IniFile.h"

#include "RtlTest.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>

#include <cstdint>
#include <limits>

namespace {

// The shared fixture is only read; a test that writes works on a copy.
QString Fixture() { return testsupport::FixturePath(QStringLiteral("rtl/Textos.ini")); }

TEST(IniFile, SectionsAndKeysIgnoreCaseAndValuesAreTrimmed) {
  const rtl::IniFile ini(Fixture(), QStringLiteral("windows-1252"));
  EXPECT_EQ(ini.FileName(), Fixture());
  // Names are trimmed and matched without case, both in the request and in the file. A value runs
  // from the first equals sign, so "a=b=c" stays whole, and one pair of quotes is taken off to
  // protect the blanks inside. A key with nothing after it gives an empty text, not the default.
  const struct {
    const char *section, *key, *expected;
  } cases[] = {
      {"Version", "Empresa", "Compañía Añil S.A."},
      {"version", "EMPRESA", "Compañía Añil S.A."},
      {" VERSION ", " empresa ", "Compañía Añil S.A."},
      {"Version", "Ruta", "C:\\Zelmar\\Zuzo\\nm\\wrk\\"},
      {"Version", "Moneda", "€"},
      {"Version", "Vacio", ""},
      {"Version", "Citado", "  con blancos  "},
      {"Version", "Simple", "x"},
      {"Version", "Igual", "a=b=c"},
      {"Version", "Numero", "-42"},  // the first of two keys of the same name
      {"Textos", "titulo", "Interfaz contable"},
      {"último", "clave", "ñ"},
      // Missing keys, keys of a later section of the same name, and lines that are no keys.
      {"Version", "Otra", "<def>"},
      {"Version", "Falta", "<def>"},
      {"Version", "sin igual", "<def>"},
      {"Version", "", "<def>"},
      {"Version", "orphan", "<def>"},
      {"", "orphan", "<def>"},
      {"Nada", "Empresa", "<def>"},
  };
  // The default is a text that no entry is expected to hold, so a lookup that missed cannot pass
  // for one that found something.
  for (const auto& c : cases)
    EXPECT_EQ(ini.ReadString(QString::fromUtf8(c.section), QString::fromUtf8(c.key),
                             QStringLiteral("<def>")),
              QString::fromUtf8(c.expected))
        << c.section << "/" << c.key;
}

TEST(IniFile, IntegersAndBooleansFallBackToTheDefault) {
  const rtl::IniFile ini(Fixture(), QStringLiteral("windows-1252"));
  EXPECT_EQ(ini.ReadInteger(QStringLiteral("Version"), QStringLiteral("Numero"), 7), -42);
  // Hexadecimal values are accepted as well, in more than one notation and with negative results,
  // down to -2147483648, whose size is one more than the largest positive 32-bit integer.
  EXPECT_EQ(ini.ReadInteger(QStringLiteral("Version"), QStringLiteral("Hex"), 7), 31);
  EXPECT_EQ(ini.ReadInteger(QStringLiteral("Version"), QStringLiteral("Hex0x"), 7), 16);
  EXPECT_EQ(ini.ReadInteger(QStringLiteral("Version"), QStringLiteral("HexNeg"), 7), -16);
  EXPECT_EQ(ini.ReadInteger(QStringLiteral("Version"), QStringLiteral("HexMin"), 7),
            std::numeric_limits<std::int32_t>::min());
  // Text that is no number, an empty value and a missing key all give the default. For an integer
  // an empty value counts as absent, unlike for a string.
  EXPECT_EQ(ini.ReadInteger(QStringLiteral("Version"), QStringLiteral("Malo"), 7), 7);
  EXPECT_EQ(ini.ReadInteger(QStringLiteral("Version"), QStringLiteral("Vacio"), 7), 7);
  EXPECT_EQ(ini.ReadInteger(QStringLiteral("Version"), QStringLiteral("Falta"), 7), 7);
  EXPECT_EQ(ini.ReadInteger(QStringLiteral("Version"), QStringLiteral("Empresa"), -1), -1);
  EXPECT_TRUE(ini.ReadBool(QStringLiteral("Version"), QStringLiteral("Activo"), false));
  EXPECT_FALSE(ini.ReadBool(QStringLiteral("Version"), QStringLiteral("Inactivo"), true));
  // This value is not understood as a boolean. Asking with both defaults proves that the answer is
  // the default and not a fixed result.
  EXPECT_TRUE(ini.ReadBool(QStringLiteral("Version"), QStringLiteral("Si"), true));
  EXPECT_FALSE(ini.ReadBool(QStringLiteral("Version"), QStringLiteral("Si"), false));
  EXPECT_TRUE(ini.ReadBool(QStringLiteral("Nada"), QStringLiteral("x"), true));
}

TEST(IniFile, ListsSectionsAndKeysOnce) {
  const rtl::IniFile ini(Fixture(), QStringLiteral("windows-1252"));
  // Sections are listed in file order with the spelling of their first header, and a repeated name
  // does not appear again.
  EXPECT_EQ(ini.ReadSections(), QStringList({QStringLiteral("Version"), QStringLiteral("Textos"),
                                             QStringLiteral("Último")}));
  const QStringList keys = ini.ReadSection(QStringLiteral("VERSION"));
  EXPECT_EQ(keys.first(), QStringLiteral("Empresa"));
  // The file holds this key twice in different spellings. QStringList compares with case, so the
  // two checks together show that the first spelling was kept and the second dropped.
  EXPECT_EQ(keys.count(QStringLiteral("Numero")), 1);
  EXPECT_FALSE(keys.contains(QStringLiteral("numero")));
  EXPECT_TRUE(ini.ReadSection(QStringLiteral("Nada")).isEmpty());
  EXPECT_TRUE(ini.SectionExists(QStringLiteral("textos")));
  EXPECT_FALSE(ini.SectionExists(QStringLiteral("Nada")));
  // This is how to tell an empty value from a missing key; a read with an empty default gives the
  // same text for both.
  EXPECT_TRUE(ini.ValueExists(QStringLiteral("version"), QStringLiteral("vacio")));
  EXPECT_FALSE(ini.ValueExists(QStringLiteral("version"), QStringLiteral("falta")));
}

TEST(IniFile, MissingFilesAndOtherEncodings) {
  const QString dir = testsupport::ScratchDir(QStringLiteral("inifile"));
  // A file that does not exist behaves as an empty one: construction does not raise and each read
  // gives its default. The same goes for a path that names a directory.
  const rtl::IniFile missing(dir + QStringLiteral("/none.ini"));
  EXPECT_EQ(missing.ReadString(QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("d")),
            QStringLiteral("d"));
  EXPECT_EQ(missing.ReadInteger(QStringLiteral("a"), QStringLiteral("b"), 3), 3);
  EXPECT_TRUE(missing.ReadSections().isEmpty());
  const rtl::IniFile folder(dir);
  EXPECT_FALSE(folder.SectionExists(QStringLiteral("a")));
  // A UTF-8 byte-order mark says how the file is written.
  const rtl::IniFile bom(testsupport::FixturePath(QStringLiteral("rtl/Utf8Bom.ini")));
  EXPECT_EQ(bom.ReadString(QStringLiteral("sección"), QStringLiteral("clave"), QString()),
            QStringLiteral("año"));
  // Read as UTF-8, a Windows-1252 file would lose its accents: the code page matters.
  const rtl::IniFile wrong(Fixture(), QStringLiteral("UTF-8"));
  EXPECT_NE(wrong.ReadString(QStringLiteral("Version"), QStringLiteral("Empresa"), QString()),
            QStringLiteral("Compañía Añil S.A."));
}

TEST(IniFile, WrittenValuesAreSavedInTheCodePage) {
  const QString path =
      testsupport::ScratchDir(QStringLiteral("inifile-write")) + QStringLiteral("/w.ini");
  // QFile::copy does not overwrite, so the scratch directory must not hold a file of this name
  // yet.
  QFile::copy(Fixture(), path);
  {
    rtl::IniFile ini(path, QStringLiteral("windows-1252"));
    // The names are given in another case than in the file. The existing line must be found and
    // changed, keeping its own spelling, with no second key added.
    ini.WriteString(QStringLiteral("version"), QStringLiteral("empresa"), QStringLiteral("Niño €"));
    ini.WriteString(QStringLiteral("Nueva"), QStringLiteral("Clave"), QStringLiteral("1"));
    // A written value can be read back at once, before the file on disk has been touched.
    EXPECT_EQ(ini.ReadString(QStringLiteral("Version"), QStringLiteral("Empresa"), QString()),
              QStringLiteral("Niño €"));
    // This call carries the changes to disk.
    ini.UpdateFile();
  }
  const QByteArray bytes = testsupport::ReadAll(path);
  // The bytes are checked directly, since reading back with the same class could hide a matching
  // mistake in both directions: ñ is F1 and € is 80 in this code page.
  EXPECT_TRUE(bytes.contains("Empresa=Ni\xF1o \x80\r\n")) << bytes.toStdString();
  // Comments and lines that are no keys survive the writing.
  EXPECT_TRUE(
      bytes.startsWith("; Installation settings of the suite\r\norphan=before any section\r\n"));
  EXPECT_TRUE(bytes.contains("\r\n   ; indented comment\r\nsin igual\r\n=sin clave\r\n"));
  EXPECT_TRUE(bytes.contains("[ Textos ]  ; trailing note\r\n"));
  // A section that did not exist goes to the end of the file, set off by a blank line.
  EXPECT_TRUE(bytes.endsWith("Clave=\xF1\r\n\r\n[Nueva]\r\nClave=1\r\n")) << bytes.toStdString();
  EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF"));
  const rtl::IniFile again(path, QStringLiteral("windows-1252"));
  EXPECT_EQ(again.ReadString(QStringLiteral("VERSION"), QStringLiteral("EMPRESA"), QString()),
            QStringLiteral("Niño €"));
  EXPECT_EQ(again.ReadInteger(QStringLiteral("nueva"), QStringLiteral("clave"), 0), 1);
  EXPECT_EQ(again.ReadString(QStringLiteral("Version"), QStringLiteral("Citado"), QString()),
            QStringLiteral("  con blancos  "));
  EXPECT_EQ(again.ReadString(QStringLiteral("Textos"), QStringLiteral("Titulo"), QString()),
            QStringLiteral("Interfaz contable"));
  // Changing a value must not add, drop or reorder the keys, so the list has to equal that of the
  // original fixture.
  EXPECT_EQ(again.ReadSection(QStringLiteral("Version")),
            rtl::IniFile(Fixture(), QStringLiteral("windows-1252"))
                .ReadSection(QStringLiteral("Version")));

  // A new key of an existing section goes after its last key.
  rtl::IniFile more(path, QStringLiteral("windows-1252"));
  // Reading takes off one pair of quotes, so a value that has its own is stored inside a second
  // pair: "q" is written as ""q"" and comes back as "q".
  more.WriteString(QStringLiteral("Textos"), QStringLiteral("Nuevo"), QStringLiteral("\"q\""));
  // A write with an empty key name does nothing; the text checked below has no line for it.
  more.WriteString(QStringLiteral("Textos"), QString(), QStringLiteral("ignored"));
  more.UpdateFile();
  // The match runs on into the next header, which proves that the new line went to the end of its
  // section and not to the end of the file.
  EXPECT_TRUE(testsupport::ReadAll(path).contains(
      "Titulo=Interfaz contable\r\nNuevo=\"\"q\"\"\r\n[VERSION]"));
  EXPECT_EQ(rtl::IniFile(path, QStringLiteral("windows-1252"))
                .ReadString(QStringLiteral("textos"), QStringLiteral("nuevo"), QString()),
            QStringLiteral("\"q\""));
}

TEST(IniFile, UtfEightFileIsWrittenBackAsUtfEight) {
  // Found by fuzzing: a file with the UTF-8 byte-order mark was written back in
  // Windows-1252, and every character that code page lacks became "?", in untouched lines too.
  const QString path =
      testsupport::ScratchDir(QStringLiteral("inifile-utf8")) + QStringLiteral("/u.ini");
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // The bytes C4 B0 are İ, a letter that Windows-1252 does not have, while the euro sign after it
  // exists in both encodings.
  f.write("\xEF\xBB\xBF[Ciudades]\r\nIstanbul=\xC4\xB0stanbul \xE2\x82\xAC\r\n");
  // Closing flushes the data, which must be on disk before the file is read below.
  f.close();
  {
    // With no encoding named, the mark in the file must settle both how it is read and how it is
    // saved.
    rtl::IniFile ini(path);
    ini.WriteString(QStringLiteral("Ciudades"), QStringLiteral("Kyiv"), QStringLiteral("Київ"));
    ini.UpdateFile();
  }
  const QByteArray bytes = testsupport::ReadAll(path);
  // The mark and the untouched line have to come back byte for byte, though another key was added.
  EXPECT_TRUE(
      bytes.startsWith("\xEF\xBB\xBF[Ciudades]\r\nIstanbul=\xC4\xB0stanbul \xE2\x82\xAC\r\n"))
      << bytes.toStdString();
  const rtl::IniFile again(path);
  EXPECT_EQ(again.ReadString(QStringLiteral("ciudades"), QStringLiteral("istanbul"), QString()),
            QStringLiteral("İstanbul €"));
  EXPECT_EQ(again.ReadString(QStringLiteral("ciudades"), QStringLiteral("kyiv"), QString()),
            QStringLiteral("Київ"));
}

TEST(IniFile, UnwritableFileRaises) {
  // Neither the constructor nor the write below may raise, as both work in memory. The missing
  // directory matters only when the file is saved.
  rtl::IniFile nowhere(testsupport::ScratchDir(QStringLiteral("inifile-bad")) +
                       QStringLiteral("/no/such/dir/x.ini"));
  nowhere.WriteString(QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"));
  EXPECT_THROW(nowhere.UpdateFile(), rtl::EInOutError);
}

}  // namespace
