// The load's parameter texts: the extra-parameter text split by SepararParametros, the
// "version;date" text, and the width and height texts of CambiarTamanoW. Every text gives
// a list and ends; no entry left in the list begins with AND, the AND entry kept is the
// earliest, and no entry holds a double quote or blanks at its ends.

#include "FuzzSupport.h"

#include "boundary/SepararParametros.h"
#include "platform/rtl/Conversions.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Text.h"

namespace {

bool EmpiezaConAnd(const QString& s) {
  return rtl::UpperCaseAscii(s.left(3)) == QLatin1String("AND");
}

void CheckEntero(const QString& texto) {
  std::int32_t v = 0;
  const bool ok = rtl::TryStrToInt(texto, v);
  try {
    FUZZ_CHECK(rtl::StrToInt(texto) == v && ok, texto);
  } catch (const rtl::EConvertError& e) {
    FUZZ_CHECK(!ok, texto);
    FUZZ_CHECK(e.Message().contains(texto), e.Message());
  }
}

}  // namespace

// Input: the extra-parameter text, a NUL byte, then the version text (also read as the
// two numbers of a resize, split at its ';').
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto [extra, version] = fuzz::TwoTexts(data, size);
  if (extra.size() > boundary::kMaxParametro) return 0;

  QString texto = extra;
  rtl::StringList lista;
  boundary::SepararParametros(texto, lista);
  FUZZ_CHECK(texto.isEmpty() || EmpiezaConAnd(texto), texto);
  for (qsizetype i = 0; i < lista.Count(); ++i) {
    const QString& e = lista[i];
    FUZZ_CHECK(!EmpiezaConAnd(e), e);
    FUZZ_CHECK(!e.contains(QLatin1Char('"')), e);
    FUZZ_CHECK(rtl::Trim(e) == e, e);
  }
  // Only the first pass can meet a blank before any word: at most one empty entry, first.
  for (qsizetype i = 1; i < lista.Count(); ++i)
    if (lista[i].isEmpty())
      FUZZ_CHECK(extra.contains(QLatin1Char('"')), QStringLiteral("empty entry %1").arg(i));
  // The AND entry kept is the earliest in the text: it stands where it was found.
  if (!texto.isEmpty()) FUZZ_CHECK(extra.contains(texto), texto);

  QString v, f;
  boundary::SepararVersion(version, v, f);
  if (version.contains(QLatin1Char(';')))
    FUZZ_CHECK(v + QLatin1Char(';') + f == version && !v.contains(QLatin1Char(';')), version);
  else
    FUZZ_CHECK(v == version && f.isEmpty(), version);
  CheckEntero(v);
  CheckEntero(f);
  return 0;
}
