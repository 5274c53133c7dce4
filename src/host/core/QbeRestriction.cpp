/*
 * Turns conditions on columns into extra WHERE terms of a dataset's statement and reopens the
 * dataset on the narrower selection. Interpretar reads one condition from text, Agregar checks and
 * stores it, and Texto and Parametros render the list as SQL with named parameters and as the
 * values for them. AplicarRestriccionSql uses a small scanner to find where the terms fit into an
 * existing statement. TQbeAplicador ties this to a dataset: it remembers the unrestricted
 * statement and the one it last wrote, so a new restriction replaces the former one instead of
 * piling onto it. A destination has to be set before one is applied.
 */
#include "host/core/QbeRestriction.h"

#include "host/core/SClientDataSet.h"
#include "platform/data/DataSet.h"
#include "platform/data/Param.h"
#include "platform/data/sql/SQuery.h"
#include "platform/rtl/Conversions.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Text.h"

#include <QRegularExpression>

#include <algorithm>

namespace host {

namespace {

// One operator in its two spellings: texto is what OperadorDeTexto accepts, sql is what goes into
// the statement.
struct Palabra {
  TQbeOperador op;
  const char* texto;
  const char* sql;
};

// The order matters twice: Operadores hands it out as it stands, and DatosDe falls back on the
// first entry.
const Palabra kOperadores[] = {
    {TQbeOperador::Igual, "=", "="},
    {TQbeOperador::Distinto, "<>", "<>"},
    {TQbeOperador::Menor, "<", "<"},
    {TQbeOperador::MenorIgual, "<=", "<="},
    {TQbeOperador::Mayor, ">", ">"},
    {TQbeOperador::MayorIgual, ">=", ">="},
    {TQbeOperador::EmpiezaPor, "EMPIEZA", "LIKE"},
    {TQbeOperador::Contiene, "CONTIENE", "LIKE"},
    {TQbeOperador::Entre, "ENTRE", "BETWEEN"},
};

const Palabra& DatosDe(TQbeOperador op) {
  for (const Palabra& p : kOperadores)
    if (p.op == op) return p;
  return kOperadores[0];
}

// The LIKE escape character: neither a wildcard nor special in any dialect's literals.
constexpr QChar kEscape = QLatin1Char('!');

// Makes wildcards in a value count as plain characters: "50%_a!" becomes "50!%!_a!!". The escape
// character has to be escaped too, or it would swallow the character after it.
QString EscaparLike(const QString& s) {
  QString out;
  out.reserve(s.size() + 4);
  for (QChar c : s) {
    if (c == kEscape || c == QLatin1Char('%') || c == QLatin1Char('_')) out += kEscape;
    out += c;
  }
  return out;
}

// Parameter name of a condition, counted from 1; the upper bound of a range gets a suffix, so
// condition 2 ends in "2" and "2_B". Texto and Parametros both build their names here, which keeps
// them matched.
QString Nombre(int indice, bool segundo) {
  return QLatin1String(TQbeRestriccion::kPrefijoParametro) + QString::number(indice) +
         (segundo ? QStringLiteral("_B") : QString());
}

// Blanks outside the quotes go, those inside stay. Just one pair is removed, and only when both
// ends carry the same quote character.
QString Desentrecomillar(const QString& v) {
  const QString t = rtl::Trim(v);
  if (t.size() >= 2 && (t.front() == QLatin1Char('\'') || t.front() == QLatin1Char('"')) &&
      t.back() == t.front()) {
    return t.mid(1, t.size() - 2);
  }
  return t;
}

// The dot counts as part of a name so that a qualified column such as T.ORDER is not taken for a
// clause word.
bool EsLetraDeNombre(QChar c) {
  return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$') ||
         c == QLatin1Char('#') || c == QLatin1Char('.');
}

// Top-level positions of the clause words of a statement.
struct Clausulas {
  // Stays -1 when the statement has no WHERE at its top level.
  qsizetype where = -1;
  qsizetype fin = -1;  // end of the WHERE clause (or where it would go)
  // Just after the last character before `fin` that is neither blank nor comment: the
  // conditions go there, so that a line comment closing the clause cannot swallow them.
  qsizetype significativo = 0;
  bool compuesta = false;
};

// Matches a whole word at position i without regard to case: ORDER is found in "order by" but not
// in "ORDER_ID" or "REORDER".
bool PalabraEn(const QString& s, qsizetype i, const char* palabra) {
  const QLatin1String w(palabra);
  if (i + w.size() > s.size()) return false;
  if (QStringView(s).mid(i, w.size()).compare(w, Qt::CaseInsensitive) != 0) return false;
  if (i > 0 && EsLetraDeNombre(s.at(i - 1))) return false;
  const qsizetype j = i + w.size();
  return j >= s.size() || !EsLetraDeNombre(s.at(j));
}

// Scans once, stepping over literals, comments and anything in parentheses, so that only the outer
// statement's words count. For "SELECT A FROM T WHERE X=1 -- c", a newline and "ORDER BY A", where
// is 16, significativo 25 (just after the 1) and fin 31.
Clausulas Analizar(const QString& s) {
  Clausulas c;
  int profundidad = 0;
  const qsizetype n = s.size();
  // Frozen once fin is known: text of the later clauses must not move the insertion point.
  auto marcar = [&c](qsizetype hasta) {
    if (c.fin < 0) c.significativo = hasta;
  };
  for (qsizetype i = 0; i < n; ++i) {
    const QChar ch = s.at(i);
    if (ch == QLatin1Char('\'') || ch == QLatin1Char('"') || ch == QLatin1Char('[')) {
      const QChar cierre = ch == QLatin1Char('[') ? QLatin1Char(']') : ch;
      for (++i; i < n; ++i) {
        if (s.at(i) == cierre) {
          if (cierre != QLatin1Char(']') && i + 1 < n && s.at(i + 1) == cierre) {
            ++i;  // doubled quote inside the literal
            continue;
          }
          break;
        }
      }
      // An unclosed literal leaves i at n, hence the cap.
      marcar(std::min(i + 1, n));
      continue;
    }
    if (ch == QLatin1Char('-') && i + 1 < n && s.at(i + 1) == QLatin1Char('-')) {
      while (i < n && s.at(i) != QLatin1Char('\n')) ++i;
      // No marcar for comments: the insertion point has to stay in front of them.
      continue;
    }
    if (ch == QLatin1Char('/') && i + 1 < n && s.at(i + 1) == QLatin1Char('*')) {
      const qsizetype e = s.indexOf(QLatin1String("*/"), i + 2);
      // Stops on the closing slash, which the loop then steps past; an unclosed comment ends the
      // scan.
      i = e < 0 ? n : e + 1;
      continue;
    }
    if (ch == QLatin1Char('(')) {
      // Clause words at a depth other than 0 belong to a subquery and are ignored, but the
      // parentheses themselves still count as text of the outer clause.
      ++profundidad;
      marcar(i + 1);
      continue;
    }
    if (ch == QLatin1Char(')')) {
      --profundidad;
      marcar(i + 1);
      continue;
    }
    if (profundidad != 0 || !ch.isLetter()) {
      if (profundidad == 0 && ch == QLatin1Char(';')) {
        // A closing semicolon ends the clause like ORDER BY does, so the conditions land before
        // it.
        if (c.fin < 0) c.fin = i;
      } else if (!ch.isSpace() && ch.unicode() > 32) {
        // Control characters are blanks too: the clause is trimmed the runtime's way, and a
        // trimmed newline would let a line comment swallow the conditions.
        marcar(i + 1);
      }
      continue;
    }
    // The first top-level WHERE wins, and only while no later clause has begun.
    if (c.where < 0 && c.fin < 0 && PalabraEn(s, i, "WHERE")) {
      c.where = i;
    } else if (c.fin < 0 && (PalabraEn(s, i, "GROUP") || PalabraEn(s, i, "HAVING") ||
                             PalabraEn(s, i, "ORDER") || PalabraEn(s, i, "LIMIT") ||
                             PalabraEn(s, i, "OFFSET") || PalabraEn(s, i, "FETCH"))) {
      c.fin = i;
    }
    // Looked for even after fin is set, since a set operator can follow a GROUP BY. One inside
    // parentheses never gets here and does not make the statement compound.
    if (PalabraEn(s, i, "UNION") || PalabraEn(s, i, "INTERSECT") || PalabraEn(s, i, "EXCEPT") ||
        PalabraEn(s, i, "MINUS")) {
      c.compuesta = true;
    }
    // Skip the rest of the word so that its tail is not read as another word.
    while (i + 1 < n && EsLetraDeNombre(s.at(i + 1))) ++i;
    marcar(i + 1);
  }
  if (c.fin < 0) c.fin = n;
  return c;
}

// Returns false and leaves v alone when the text is none of the accepted words.
bool LeerBooleano(const QString& t, bool& v) {
  const QString u = rtl::UpperCaseAscii(rtl::Trim(t));
  if (u == QLatin1String("TRUE") || u == QLatin1String("VERDADERO") || u == QLatin1String("1")) {
    v = true;
    return true;
  }
  if (u == QLatin1String("FALSE") || u == QLatin1String("FALSO") || u == QLatin1String("0")) {
    v = false;
    return true;
  }
  return false;
}

}  // namespace

QString TextoOperador(TQbeOperador op) { return QLatin1String(DatosDe(op).texto); }

QString NombreOperador(TQbeOperador op) {
  switch (op) {
    case TQbeOperador::EmpiezaPor:
      return QStringLiteral("Empieza por");
    case TQbeOperador::Contiene:
      return QStringLiteral("Contiene");
    case TQbeOperador::Entre:
      return QStringLiteral("Entre");
    default:
      return TextoOperador(op);
  }
}

// With enFrase the operator is lower-cased to sit inside a sentence: "NOM empieza por AB" rather
// than "NOM Empieza por AB". A range reads "COD Entre 1 y 5".
QString DescribirCondicion(const TQbeCondicion& c, const QString& campo, bool enFrase) {
  QString op = NombreOperador(c.Operador);
  if (enFrase) op = op.toLower();
  QString s = campo + QLatin1Char(' ') + op + QLatin1Char(' ') + c.Valor.ToString();
  if (c.Operador == TQbeOperador::Entre) s += QStringLiteral(" y ") + c.Valor2.ToString();
  return s;
}

// Compares with the typed spelling, ignoring ASCII case and outer blanks. On failure op keeps its
// former value.
bool OperadorDeTexto(const QString& texto, TQbeOperador& op) {
  const QString t = rtl::UpperCaseAscii(rtl::Trim(texto));
  for (const Palabra& p : kOperadores) {
    if (t == QLatin1String(p.texto)) {
      op = p.op;
      return true;
    }
  }
  return false;
}

std::vector<TQbeOperador> Operadores() {
  std::vector<TQbeOperador> out;
  for (const Palabra& p : kOperadores) out.push_back(p.op);
  return out;
}

// A column name cannot be a parameter and goes into the SQL text itself, so its form is checked
// here. Qualified names such as "T.COD" are refused, as are names starting with a digit.
bool EsIdentificador(const QString& nombre) {
  static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
  return re.match(nombre).hasMatch();
}

// Converts typed text to the column's type, so that the parameter is compared as a number, date or
// boolean and not as text. Text that does not convert raises; types without a branch of their own
// keep the text exactly as typed, blanks included.
rtl::Variant ValorTipado(const QString& texto, data::TFieldType tipo) {
  using data::TFieldType;
  if (data::IsIntegerType(tipo)) return rtl::Variant(rtl::StrToInt64(rtl::Trim(texto)));
  if (tipo == TFieldType::Float || tipo == TFieldType::Currency)
    return rtl::Variant(rtl::StrToFloat(texto));
  if (tipo == TFieldType::Date) return rtl::Variant::FromDateTime(rtl::StrToDate(rtl::Trim(texto)));
  if (tipo == TFieldType::DateTime || tipo == TFieldType::Time)
    return rtl::Variant::FromDateTime(rtl::StrToDateTime(rtl::Trim(texto)));
  if (tipo == TFieldType::Boolean) {
    bool b = false;
    if (!LeerBooleano(texto, b))
      throw rtl::EConvertError(QStringLiteral("'%1' no es un valor lógico válido").arg(texto));
    return rtl::Variant(b);
  }
  if (tipo == TFieldType::Blob)
    throw rtl::EConvertError(QStringLiteral("Un campo binario no admite condiciones"));
  return rtl::Variant(texto);
}

// Checks come before the insertion, so a refused condition leaves the list as it was. Texto and
// Parametros do not check again.
void TQbeRestriccion::Agregar(const TQbeCondicion& c) {
  if (!EsIdentificador(c.Campo))
    throw rtl::Exception(QStringLiteral("Nombre de columna no válido: '%1'").arg(c.Campo));
  // In SQL a comparison with null is never true, so a missing value would silently select nothing.
  // Valor2 is required for a range alone.
  if (c.Valor.IsEmptyOrNull() || (c.Operador == TQbeOperador::Entre && c.Valor2.IsEmptyOrNull()))
    throw rtl::Exception(QStringLiteral("Falta el valor de la condición sobre %1").arg(c.Campo));
  // LIKE patterns are built from text; a value already converted to a number or date is turned
  // away here.
  if ((c.Operador == TQbeOperador::EmpiezaPor || c.Operador == TQbeOperador::Contiene) &&
      !c.Valor.IsString())
    throw rtl::Exception(
        QStringLiteral("La columna %1 no es de texto: use otro operador").arg(c.Campo));
  condiciones_.push_back(c);
}

void TQbeRestriccion::ValidarCampos(const QStringList& campos) const {
  for (const TQbeCondicion& c : condiciones_) {
    if (!campos.contains(c.Campo, Qt::CaseInsensitive))
      throw rtl::Exception(QStringLiteral("La columna %1 no existe en la consulta").arg(c.Campo));
  }
}

// Joins the conditions with AND, each in its own parentheses. A prefix condition on NOM and a
// range on COD give, with P for the parameter prefix, "(NOM LIKE :P1 ESCAPE '!') AND (COD BETWEEN
// :P2 AND :P2_B)". The numbering must stay in step with Parametros.
QString TQbeRestriccion::Texto() const {
  QStringList partes;
  int i = 0;
  for (const TQbeCondicion& c : condiciones_) {
    ++i;
    const QString p = QLatin1Char(':') + Nombre(i, false);
    switch (c.Operador) {
      case TQbeOperador::EmpiezaPor:
      case TQbeOperador::Contiene:
        // The character named in ESCAPE has to be the same as kEscape, which EscaparLike puts into
        // the value.
        partes << QStringLiteral("(%1 LIKE %2 ESCAPE '!')").arg(c.Campo, p);
        break;
      case TQbeOperador::Entre:
        partes << QStringLiteral("(%1 BETWEEN %2 AND :%3)").arg(c.Campo, p, Nombre(i, true));
        break;
      default:
        partes
            << QStringLiteral("(%1 %2 %3)").arg(c.Campo, QLatin1String(DatosDe(c.Operador).sql), p);
    }
  }
  return partes.join(QStringLiteral(" AND "));
}

// Values under the names Texto wrote, a range giving two. The wildcards are added after escaping,
// so they stay active while the user's own do not: containing "10%" becomes "%10!%%".
std::vector<std::pair<QString, rtl::Variant>> TQbeRestriccion::Parametros() const {
  std::vector<std::pair<QString, rtl::Variant>> out;
  int i = 0;
  for (const TQbeCondicion& c : condiciones_) {
    ++i;
    switch (c.Operador) {
      case TQbeOperador::EmpiezaPor:
        out.emplace_back(Nombre(i, false),
                         rtl::Variant(EscaparLike(c.Valor.ToString()) + QLatin1Char('%')));
        break;
      case TQbeOperador::Contiene:
        out.emplace_back(
            Nombre(i, false),
            rtl::Variant(QLatin1Char('%') + EscaparLike(c.Valor.ToString()) + QLatin1Char('%')));
        break;
      case TQbeOperador::Entre:
        out.emplace_back(Nombre(i, false), c.Valor);
        out.emplace_back(Nombre(i, true), c.Valor2);
        break;
      default:
        out.emplace_back(Nombre(i, false), c.Valor);
    }
  }
  return out;
}

// Reads column, operator and value in that order, for example "COD ENTRE 1 Y 5". The values come
// back as text; nothing here knows the column's type.
TQbeCondicion TQbeRestriccion::Interpretar(const QString& texto) {
  const QString t = rtl::Trim(texto);
  qsizetype i = 0;
  while (i < t.size() && (t.at(i).isLetterOrNumber() || t.at(i) == QLatin1Char('_'))) ++i;
  TQbeCondicion c;
  c.Campo = t.left(i);
  if (!EsIdentificador(c.Campo))
    throw rtl::Exception(
        QStringLiteral("La condición '%1' no empieza con un nombre de columna").arg(texto));
  while (i < t.size() && t.at(i) == QLatin1Char(' ')) ++i;
  QString op;
  // Two-character operators are tried first; otherwise "<=5" would be read as "<" with the value
  // "=5".
  for (const char* s : {"<=", ">=", "<>", "=", "<", ">"}) {
    if (QStringView(t).mid(i).startsWith(QLatin1String(s))) {
      op = QLatin1String(s);
      break;
    }
  }
  // Without a symbol, the operator is the word up to the next blank. If nothing is left it stays
  // empty and OperadorDeTexto rejects it.
  if (op.isEmpty()) {
    qsizetype j = i;
    while (j < t.size() && t.at(j) != QLatin1Char(' ')) ++j;
    op = t.mid(i, j - i);
  }
  if (!OperadorDeTexto(op, c.Operador))
    throw rtl::Exception(QStringLiteral("Operador no válido en '%1': use = <> < <= > >= "
                                        "EMPIEZA CONTIENE ENTRE")
                             .arg(texto));
  const QString valor = t.mid(i + op.size());
  if (c.Operador != TQbeOperador::Entre) {
    c.Valor = rtl::Variant(Desentrecomillar(valor));
    return c;
  }
  // The separator of the two bounds, outside quotes.
  QChar comilla;
  // A null comilla means outside quotes. In "'A Y B' Y 'C'" the first Y is skipped and the bounds
  // are "A Y B" and "C". The first separator outside quotes decides, so "1 Y 2 Y 3" gives "1" and
  // "2 Y 3".
  for (qsizetype k = 0; k < valor.size(); ++k) {
    const QChar ch = valor.at(k);
    if (!comilla.isNull()) {
      if (ch == comilla) comilla = QChar();
      continue;
    }
    if (ch == QLatin1Char('\'') || ch == QLatin1Char('"')) {
      comilla = ch;
      continue;
    }
    for (const char* sep : {" Y ", " AND "}) {
      const QLatin1String s(sep);
      if (QStringView(valor).mid(k).startsWith(s, Qt::CaseInsensitive)) {
        c.Valor = rtl::Variant(Desentrecomillar(valor.left(k)));
        c.Valor2 = rtl::Variant(Desentrecomillar(valor.mid(k + s.size())));
        return c;
      }
    }
  }
  throw rtl::Exception(
      QStringLiteral("La condición '%1' necesita dos valores: ENTRE a Y b").arg(texto));
}

// Adds the conditions at the end of the top-level WHERE, or makes one. "WHERE X=1 OR Y=2 ORDER BY
// A" becomes "WHERE (X=1 OR Y=2) AND (...) ORDER BY A"; without the parentheses around the
// original, AND would bind to Y=2 alone.
QString AplicarRestriccionSql(const QString& sentencia, const TQbeRestriccion& r) {
  if (r.Vacia()) return sentencia;
  const Clausulas c = Analizar(sentencia);
  // Conditions added at one spot would restrict just one of the joined selects.
  if (c.compuesta)
    throw rtl::Exception(
        QStringLiteral("Una consulta compuesta (UNION) no admite condiciones de consulta"));
  const QString cond = r.Texto();
  // What follows the clause: comments that closed it, then the rest of the statement.
  QString resto = sentencia.mid(c.significativo);
  qsizetype blancos = 0;
  while (blancos < resto.size() && resto.at(blancos).isSpace()) ++blancos;
  resto.remove(0, blancos);
  if (c.where >= 0) {
    // 5 is the length of the word WHERE.
    const qsizetype cuerpo = c.where + 5;
    const QString original = rtl::Trim(sentencia.mid(cuerpo, c.significativo - cuerpo));
    return sentencia.left(cuerpo) + QStringLiteral(" (") + original + QStringLiteral(") AND ") +
           cond + QLatin1Char(' ') + resto;
  }
  return sentencia.left(c.significativo) + QStringLiteral(" WHERE ") + cond +
         (resto.isEmpty() ? QString() : QLatin1Char(' ') + resto);
}

// The functions hold a reference to the query, which must outlive the destination. Params hands
// out the query's own list, so changes to it take effect there.
TQbeDestino TQbeDestino::De(SQuery& q) {
  TQbeDestino d;
  d.DataSet = &q;
  d.LeerSentencia = [&q] { return q.SQLText(); };
  d.EscribirSentencia = [&q](const QString& s) { q.SetSQL(s); };
  d.Params = [&q]() -> data::TParams& { return q.Params(); };
  return d;
}

TQbeDestino TQbeDestino::De(SClientDataSet& c) {
  TQbeDestino d;
  d.DataSet = &c;
  d.LeerSentencia = [&c] { return c.CommandText(); };
  d.EscribirSentencia = [&c](const QString& s) { c.SetCommandText(s); };
  d.Params = [&c]() -> data::TParams& { return c.Params(); };
  return d;
}

// A dataset of another class gets no statement or parameter functions, though its fields can still
// be listed through Campos.
TQbeDestino TQbeDestino::Para(data::TDataSet* ds) {
  if (auto* q = dynamic_cast<SQuery*>(ds)) return De(*q);
  if (auto* c = dynamic_cast<SClientDataSet*>(ds)) return De(*c);
  TQbeDestino d;
  d.DataSet = ds;
  return d;
}

// The former dataset keeps whatever statement it has. Clearing tieneBase_ makes the next TomarBase
// read the new dataset's statement, whatever producida_ still holds.
void TQbeAplicador::SetDestino(TQbeDestino destino) {
  destino_ = std::move(destino);
  tieneBase_ = false;
  restriccion_.Limpiar();
}

// Takes the existing fields, or the field definitions when there are none. Only data fields
// qualify: calculated and look-up fields are no columns the database could filter on.
QStringList TQbeAplicador::Campos() const {
  QStringList out;
  if (!destino_.DataSet) return out;
  data::TDataSet& ds = *destino_.DataSet;
  if (ds.FieldCount() > 0) {
    for (int i = 0; i < ds.FieldCount(); ++i) {
      if (ds.Fields(i).FieldKind() == data::TFieldKind::Data) out << ds.Fields(i).FieldName();
    }
  } else {
    for (const data::TFieldDef& d : ds.FieldDefs().Items()) {
      if (d.Kind == data::TFieldKind::Data) out << d.Name;
    }
  }
  return out;
}

data::TFieldType TQbeAplicador::TipoCampo(const QString& campo) const {
  if (!destino_.DataSet) return data::TFieldType::Unknown;
  if (const data::TField* f = destino_.DataSet->FindField(campo)) return f->DataType();
  const int i = destino_.DataSet->FieldDefs().IndexOf(campo);
  return i >= 0 ? destino_.DataSet->FieldDefs()[i].DataType : data::TFieldType::Unknown;
}

// A statement equal to the one last written is our own, so the stored base stands. Anything else
// was set from outside and becomes the new base. Without this test a second restriction would be
// added on top of the first.
void TQbeAplicador::TomarBase() {
  const QString actual = destino_.LeerSentencia();
  if (!tieneBase_ || actual != producida_) {
    base_ = actual;
    tieneBase_ = true;
  }
}

// Column names are checked before the dataset is touched. With no known fields the check is
// skipped, and an unknown column shows only when the statement is opened. An empty restriction
// brings back the base statement.
void TQbeAplicador::Aplicar(const TQbeRestriccion& r) {
  if (!destino_.Valido())
    throw rtl::Exception(QStringLiteral("La consulta por ejemplo no tiene conjunto de datos"));
  const QStringList campos = Campos();
  if (!campos.isEmpty()) r.ValidarCampos(campos);
  TomarBase();
  const QString nueva = AplicarRestriccionSql(base_, r);
  Cambiar(nueva, r.Parametros(), r);
}

void TQbeAplicador::Limpiar() {
  if (!destino_.Valido()) return;
  TomarBase();
  Cambiar(base_, {}, TQbeRestriccion());
}

// Swaps statement, parameter values and restriction together and opens the dataset, even if it was
// closed before. On failure all of them go back, the dataset is reopened only if it was open, and
// the first error is passed on.
void TQbeAplicador::Cambiar(const QString& sentencia,
                            const std::vector<std::pair<QString, rtl::Variant>>& valores,
                            const TQbeRestriccion& r) {
  // What the dataset had, to put back when the new selection does not open: the user
  // keeps the rows he was looking at.
  const QString anterior = destino_.LeerSentencia();
  // A copy, not a reference: the dataset's own list is changed below.
  const data::TParams parametrosAnteriores = destino_.Params();
  const QString producidaAnterior = producida_;
  const TQbeRestriccion restriccionAnterior = restriccion_;
  const bool estabaAbierto = destino_.DataSet->Active();
  destino_.DataSet->Close();
  try {
    destino_.EscribirSentencia(sentencia);
    // Read back rather than taken from sentencia, because TomarBase compares with what the dataset
    // returns.
    producida_ = destino_.LeerSentencia();
    data::TParams& params = destino_.Params();
    for (const auto& [nombre, valor] : valores) params.AddParam(nombre).SetValue(valor);
    // The new restriction is the current one already while the reopened rows are shown.
    restriccion_ = r;
    Reabrir();
  } catch (...) {
    destino_.DataSet->Close();
    destino_.EscribirSentencia(anterior);
    destino_.Params().AssignValues(parametrosAnteriores);
    // Restored with the statement: if that one was already restricted, TomarBase must still
    // recognise it as ours and not take it for a base.
    producida_ = producidaAnterior;
    restriccion_ = restriccionAnterior;
    if (estabaAbierto) {
      try {
        Reabrir();
      } catch (...) {
        // The error that matters is the new selection's.
      }
    }
    throw;
  }
}

void TQbeAplicador::Reabrir() { destino_.DataSet->Open(); }

}  // namespace host
