// The query-by-example conditions ("COLUMN OP VALUE", as --where and the dialog give them)
// and the statement they are added to. Whatever the input, the restriction's SQL text is
// made only of checked column names, the fixed operators and parameter markers: no
// character of a value reaches it. Added to a statement, the conditions stand in code
// (not inside a literal or a comment) and the statement's own text is kept.

#include "FuzzLocales.h"
#include "FuzzSupport.h"

#include "host/core/QbeRestriction.h"
#include "platform/rtl/Exception.h"

#include <QRegularExpression>

namespace {

data::TFieldType TipoDe(const QString& campo) {
  using data::TFieldType;
  const QString c = campo.toUpper();
  if (c.startsWith(QLatin1String("VAL_"))) return TFieldType::Float;
  if (c.startsWith(QLatin1String("FEC_"))) return TFieldType::DateTime;
  if (c.startsWith(QLatin1String("DIA_"))) return TFieldType::Date;
  if (c.startsWith(QLatin1String("NUM_"))) return TFieldType::Integer;
  if (c.startsWith(QLatin1String("IND_"))) return TFieldType::Boolean;
  if (c.startsWith(QLatin1String("BMP_"))) return TFieldType::Blob;
  return TFieldType::String;
}

// Checks the shape of Texto(): one "(NAME OP :PQBE_i[...])" per condition, joined by AND.
void CheckTexto(const host::TQbeRestriccion& r) {
  const QString texto = r.Texto();
  const auto& conds = r.Condiciones();
  QStringList esperadas;
  int i = 0;
  for (const host::TQbeCondicion& c : conds) {
    ++i;
    FUZZ_CHECK(host::EsIdentificador(c.Campo), c.Campo);
    const QString p = QStringLiteral(":PQBE_%1").arg(i);
    switch (c.Operador) {
      case host::TQbeOperador::EmpiezaPor:
      case host::TQbeOperador::Contiene:
        esperadas << QStringLiteral("(%1 LIKE %2 ESCAPE '!')").arg(c.Campo, p);
        break;
      case host::TQbeOperador::Entre:
        esperadas << QStringLiteral("(%1 BETWEEN %2 AND %2_B)").arg(c.Campo, p);
        break;
      default:
        esperadas << QStringLiteral("(%1 %2 %3)").arg(c.Campo, host::TextoOperador(c.Operador), p);
    }
  }
  FUZZ_CHECK(texto == esperadas.join(QStringLiteral(" AND ")), texto);
  static const QRegularExpression soloSql(
      QStringLiteral("^[A-Za-z0-9_ ():!'<>=]*$"));  // names, operators, markers, ESCAPE '!'
  FUZZ_CHECK(soloSql.match(texto).hasMatch(), texto);
  // Every marker has its value, and only those.
  const auto params = r.Parametros();
  qsizetype marcas = texto.count(QLatin1Char(':'));
  FUZZ_CHECK(static_cast<qsizetype>(params.size()) == marcas, texto);
  for (const auto& [nombre, valor] : params) {
    FUZZ_CHECK(texto.contains(QLatin1Char(':') + nombre + QLatin1Char(' ')) ||
                   texto.contains(QLatin1Char(':') + nombre + QLatin1Char(')')),
               nombre + QStringLiteral(" in ") + texto);
    FUZZ_CHECK(!valor.IsEmptyOrNull(), nombre);
  }
}

// The statement's lexical state: where code is, as SQL reads it (quotes doubled inside
// literals, [names], -- and /* */ comments). False when a literal or comment is left open.
bool CodigoEn(const QString& s, std::vector<bool>& codigo, std::vector<int>& nivel) {
  codigo.assign(static_cast<size_t>(s.size()) + 1, true);
  nivel.assign(static_cast<size_t>(s.size()) + 1, 0);
  int depth = 0;
  for (qsizetype i = 0; i < s.size(); ++i) {
    const QChar ch = s.at(i);
    nivel[static_cast<size_t>(i)] = depth;
    auto tapar = [&](qsizetype desde, qsizetype hasta) {
      for (qsizetype k = desde; k <= hasta && k < s.size(); ++k) {
        codigo[static_cast<size_t>(k)] = false;
        nivel[static_cast<size_t>(k)] = depth;
      }
    };
    if (ch == u'\'' || ch == u'"' || ch == u'[') {
      const QChar cierre = ch == u'[' ? QChar(u']') : ch;
      qsizetype j = i + 1;
      for (; j < s.size(); ++j) {
        if (s.at(j) == cierre) {
          if (cierre != u']' && j + 1 < s.size() && s.at(j + 1) == cierre) {
            ++j;
            continue;
          }
          break;
        }
      }
      if (j >= s.size()) return false;
      tapar(i, j);
      i = j;
    } else if (ch == u'-' && i + 1 < s.size() && s.at(i + 1) == u'-') {
      qsizetype j = s.indexOf(QLatin1Char('\n'), i);
      if (j < 0) j = s.size();
      tapar(i, j - 1);
      i = j - 1;
    } else if (ch == u'/' && i + 1 < s.size() && s.at(i + 1) == u'*') {
      const qsizetype j = s.indexOf(QLatin1String("*/"), i + 2);
      if (j < 0) return false;
      tapar(i, j + 1);
      i = j + 1;
    } else if (ch == u'(') {
      ++depth;
    } else if (ch == u')') {
      if (--depth < 0) return false;
    }
  }
  nivel[static_cast<size_t>(s.size())] = depth;
  return depth == 0;
}

void CheckSentencia(const QString& sentencia, const host::TQbeRestriccion& r) {
  QString hecha;
  try {
    hecha = host::AplicarRestriccionSql(sentencia, r);
  } catch (const rtl::Exception& e) {
    FUZZ_CHECK(e.Message().contains(QLatin1String("UNION")), e.Message());
    return;
  }
  if (r.Vacia()) {
    FUZZ_CHECK(hecha == sentencia, hecha);
    return;
  }
  std::vector<bool> codigo;
  std::vector<int> nivel;
  if (!CodigoEn(sentencia, codigo, nivel)) return;  // a broken statement: nothing to hold
  const QString texto = r.Texto();
  const qsizetype at = hecha.lastIndexOf(texto);
  FUZZ_CHECK(at >= 0, hecha);
  std::vector<bool> codigoHecha;
  std::vector<int> nivelHecha;
  FUZZ_CHECK(CodigoEn(hecha, codigoHecha, nivelHecha), hecha);
  FUZZ_CHECK(codigoHecha[static_cast<size_t>(at)] && nivelHecha[static_cast<size_t>(at)] == 0,
             QStringLiteral("conditions out of the statement's code: ") + hecha);
  // Nothing of the statement is lost: its characters are all still there.
  QString resto = hecha;
  resto.remove(at, texto.size());
  // Blanks are moved, not kept: both the runtime's Trim and Qt's spaces go.
  auto sinBlancos = [](QString s) {
    s.removeIf([](QChar c) { return c.unicode() <= 32 || c.isSpace(); });
    return s;
  };
  QString a = sinBlancos(sentencia), b = sinBlancos(resto);
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  // What the restriction added besides its conditions: " WHERE " or " (...) AND ".
  for (const char* extra : {"WHERE", "()AND"}) {
    QString w = QLatin1String(extra);
    std::sort(w.begin(), w.end());
    QString merged = a + w;
    std::sort(merged.begin(), merged.end());
    if (merged == b) return;
  }
  FUZZ_CHECK(false,
             QStringLiteral("statement changed: ") + sentencia + QStringLiteral(" -> ") + hecha);
}

}  // namespace

// Input: the statement, a NUL byte, then one condition per line; the first byte of the
// conditions chooses the locale their values are typed in.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 4096) return 0;
  auto [sentencia, resto] = fuzz::TwoTexts(data, size);
  if (resto.isEmpty()) {
    resto = sentencia;
    sentencia = QStringLiteral("SELECT * FROM NM_NCMOV WHERE TIP_CONT <> 'R' ORDER BY FEC_PROC");
  }
  if (resto.isEmpty()) return 0;
  rtl::SetCurrentFormatSettings(fuzz::Locale(static_cast<std::uint8_t>(resto.at(0).unicode())));
  host::TQbeRestriccion r;
  for (const QString& linea : resto.mid(1).split(QLatin1Char('\n'))) {
    host::TQbeCondicion c;
    try {
      c = host::TQbeRestriccion::Interpretar(linea);
    } catch (const rtl::Exception& e) {
      FUZZ_CHECK(!e.Message().isEmpty(), linea);
      continue;
    }
    FUZZ_CHECK(host::EsIdentificador(c.Campo), linea);
    try {
      const data::TFieldType tipo = TipoDe(c.Campo);
      if (!c.Valor.IsEmptyOrNull()) c.Valor = host::ValorTipado(c.Valor.ToString(), tipo);
      if (!c.Valor2.IsEmptyOrNull()) c.Valor2 = host::ValorTipado(c.Valor2.ToString(), tipo);
      r.Agregar(c);
    } catch (const rtl::Exception& e) {
      FUZZ_CHECK(!e.Message().isEmpty(), linea);
    }
  }
  CheckTexto(r);
  CheckSentencia(sentencia, r);
  return 0;
}
