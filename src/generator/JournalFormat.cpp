#include "generator/JournalFormat.h"

#include "platform/rtl/CodePage.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/FastFormat.h"

#include <charconv>

namespace generator {

QString CodePageArchivos() { return rtl::CurrentCodePage(); }

double Redondea(double valor) { return rtl::RoundHundredths(valor); }

TImporte ImporteDe(double valor) {
  TImporte i;
  const rtl::FastFixed importe(valor, 2);
  // Most amounts are rounded from their exact value; the rest are read from their digits.
  if (importe.Escalado(i.Centavos)) {
    i.Valido = true;
    return i;
  }
  char texto[rtl::kFastNumberMax];
  const char* fin = importe.Write(texto, '.');
  i.Valido = CentavosDeBytes(QByteArrayView(texto, fin - texto), i.Centavos);
  return i;
}

TImporte DolaresDe(double pesos, double valorDolar) {
  const double dolares = rtl::Divide(pesos, valorDolar);
  TImporte i;
  const rtl::FastFixed importe(dolares, 2);
  if (importe.Escalado(i.Centavos)) {
    i.Valido = true;
    return i;
  }
  // Near a half or past 13 digits: rounded as a number first, then taken as an amount.
  return ImporteDe(Redondea(dolares));
}

char* EscribirImporte(char* out, std::int64_t centavos) {
  // Through unsigned so that the most negative value has a magnitude too.
  const std::uint64_t m = centavos < 0 ? 0 - static_cast<std::uint64_t>(centavos)
                                       : static_cast<std::uint64_t>(centavos);
  // A value that rounds to zero has no minus sign.
  if (centavos < 0) *out++ = '-';
  out = std::to_chars(out, out + 21, m / 100).ptr;
  const unsigned resto = static_cast<unsigned>(m % 100);
  *out++ = '.';
  *out++ = static_cast<char>('0' + resto / 10);
  *out++ = static_cast<char>('0' + resto % 10);
  return out;
}

QString TextoCentavos(std::int64_t centavos) {
  char texto[kImporteMax];
  const char* fin = EscribirImporte(texto, centavos);
  return QString::fromLatin1(texto, fin - texto);
}

bool CentavosDeBytes(QByteArrayView t, std::int64_t& centavos) {
  const bool negativo = !t.isEmpty() && t[0] == '-';
  const qsizetype desde = negativo ? 1 : 0;
  const qsizetype punto = t.size() - 3;
  // No amount of ours has more than 17 digits: the cents fit with room to add them up.
  if (punto <= desde || t[punto] != '.' || punto - desde > 15) return false;
  std::int64_t v = 0;
  for (qsizetype k = desde; k < t.size(); ++k) {
    if (k == punto) continue;
    const char c = t[k];
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  centavos = negativo ? -v : v;
  return true;
}

bool CentavosDeTexto(QStringView texto, std::int64_t& centavos) {
  char bytes[32];
  if (texto.size() > qsizetype(sizeof bytes)) return false;
  for (qsizetype i = 0; i < texto.size(); ++i) {
    if (texto[i].unicode() >= 0x80) return false;
    bytes[i] = static_cast<char>(texto[i].unicode());
  }
  return CentavosDeBytes(QByteArrayView(bytes, texto.size()), centavos);
}

}  // namespace generator
