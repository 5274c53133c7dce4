#include "generator/RunText.h"

#include "platform/rtl/Exception.h"
#include "platform/rtl/Text.h"

namespace generator {

QString SentenciaEnUnaLinea(const QStringList& lineas) {
  QString texto;
  for (const QString& linea : lineas) {
    texto += linea;
    texto += QStringLiteral("\r\n");
  }
  texto.replace(QLatin1Char('\r'), QLatin1Char(' '));
  texto.replace(QLatin1Char('\n'), QLatin1Char(' '));
  return texto;
}

QStringList SentenciaMovPorTipo(const QStringList& sentenciaMovimientos) {
  const QString texto = SentenciaEnUnaLinea(sentenciaMovimientos);
  // Only ASCII letters are raised: the copy keeps the positions of the original text.
  const qsizetype pos = rtl::UpperCaseAscii(texto).indexOf(QLatin1String("FROM "));
  if (pos < 0) {
    throw rtl::Exception(QStringLiteral("No fue posible encontrar la sentencia ") +
                         QLatin1Char('"') + QStringLiteral("FROM ") + QLatin1Char('"') +
                         QStringLiteral(" en la sentencia SQL ") + texto);
  }
  // The types in a fixed order, whatever way the database groups them: the shared file of
  // "A" and "S" then has the same bytes on every backend and in every run.
  return {QStringLiteral("SELECT TIP_CONT"), texto.mid(pos), QStringLiteral("GROUP BY TIP_CONT"),
          QStringLiteral("ORDER BY TIP_CONT")};
}

QString SentenciaReglasCuenta() {
  return QStringLiteral(
      "SELECT MAN_CCOS, MAN_TERC FROM NM_NCMCO WHERE COD_EMPR = :PSM_COD_EMPR "
      "AND COD_CONT = :PSM_COD_CONT AND COD_CUEN = :PST_COD_CUEN");
}

QString TextoVisible(const QString& texto) {
  constexpr qsizetype kMostrados = 60;
  QString out;
  for (const QChar c : QStringView(texto).left(kMostrados)) {
    if (c.unicode() < 0x20 || c.unicode() == 0x7F)
      out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
    else
      out += c;
  }
  if (texto.size() > kMostrados) out += QStringLiteral("… (%1 caracteres)").arg(texto.size());
  return out;
}

}  // namespace generator
