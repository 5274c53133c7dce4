#pragma once

#include "platform/data/FieldTypes.h"
#include "platform/rtl/Variant.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <utility>
#include <vector>

class SClientDataSet;
class SQuery;
namespace data {
class TDataSet;
class TParams;
}  // namespace data

// The query-by-example restriction: conditions on columns of a dataset, joined by AND,
// each with one operator of a fixed set and its value(s). The restriction reaches the
// statement as text made only of checked column names, operators and parameter markers;
// the values travel as bound parameters and never become SQL text. The button's dialog
// builds one, and the command line builds one from "COLUMN OP VALUE" texts.
namespace host {

enum class TQbeOperador {
  Igual,       // =
  Distinto,    // <>
  Menor,       // <
  MenorIgual,  // <=
  Mayor,       // >
  MayorIgual,  // >=
  EmpiezaPor,  // begins with (text columns)
  Contiene,    // contains (text columns)
  Entre,       // between two values, both included
};

// The operator's word in the dialog and on the command line: "=", "<>", …, "EMPIEZA",
// "CONTIENE", "ENTRE".
QString TextoOperador(TQbeOperador op);
// Parses that word (case-insensitive); false when it is none of them.
bool OperadorDeTexto(const QString& texto, TQbeOperador& op);
// The operators in the order the dialog lists them.
std::vector<TQbeOperador> Operadores();

struct TQbeCondicion {
  QString Campo;
  TQbeOperador Operador = TQbeOperador::Igual;
  rtl::Variant Valor;
  rtl::Variant Valor2;  // upper bound of Entre
};

// Names must be plain identifiers to go into SQL text.
bool EsIdentificador(const QString& nombre);

// A value typed for a column: integers, numbers in the locale's format, dates and
// date-times in the locale's short date pattern, Booleans as True/False/1/0 (also
// Verdadero/Falso), texts as written. Raises rtl::EConvertError for a text that does not
// read as the column's type.
rtl::Variant ValorTipado(const QString& texto, data::TFieldType tipo);

// The operator as the dialog names it: "Empieza por", "Contiene", "Entre", the symbol
// otherwise.
QString NombreOperador(TQbeOperador op);
// A condition in words: the column (or the name given for it), its NombreOperador (in
// lower case inside a sentence) and the
// value or values: "COD_CUEN Empieza por 51", "Fecha entre 1/1/2021 y 31/1/2021".
QString DescribirCondicion(const TQbeCondicion& c, const QString& campo, bool enFrase = false);

class TQbeRestriccion {
 public:
  // Raises rtl::Exception for a column that is not a plain identifier, for EmpiezaPor or
  // Contiene with a value that is not text, and for a null value.
  void Agregar(const TQbeCondicion& condicion);
  void Limpiar() { condiciones_.clear(); }
  bool Vacia() const { return condiciones_.empty(); }
  const std::vector<TQbeCondicion>& Condiciones() const { return condiciones_; }

  // Every column named must be among `campos` (ignoring case); raises otherwise.
  void ValidarCampos(const QStringList& campos) const;

  // "(COD_CUEN = :PQBE_1) AND (NOM_X LIKE :PQBE_2 ESCAPE '!')": empty when there is no
  // condition.
  QString Texto() const;
  // The parameters of Texto() in order, with their values (the LIKE patterns made up,
  // their wildcards escaped so the value is matched as written).
  std::vector<std::pair<QString, rtl::Variant>> Parametros() const;

  // Reads "COLUMN OP VALUE": OP one of the operator words; for ENTRE the value is
  // "LOW Y HIGH" (or "LOW AND HIGH"). A value in single or double quotes loses them, so it
  // may begin or end with blanks. The values stay texts: ValorTipado types them once the
  // column's type is known. Raises rtl::Exception naming what is wrong.
  static TQbeCondicion Interpretar(const QString& texto);

  static constexpr const char* kPrefijoParametro = "PQBE_";

 private:
  std::vector<TQbeCondicion> condiciones_;
};

// The statement with the restriction added to its outermost WHERE (the original
// condition kept in parentheses), or a WHERE added before its GROUP BY / HAVING / ORDER BY,
// or at its end. Quoted literals, quoted names, comments and sub-queries are skipped when
// looking for those words.
QString AplicarRestriccionSql(const QString& sentencia, const TQbeRestriccion& restriccion);

// A dataset whose statement the restriction rewrites: how to read and write its
// statement and reach its parameters.
struct TQbeDestino {
  data::TDataSet* DataSet = nullptr;
  std::function<QString()> LeerSentencia;
  std::function<void(const QString&)> EscribirSentencia;
  std::function<data::TParams&()> Params;

  bool Valido() const { return DataSet && LeerSentencia && EscribirSentencia && Params; }
  static TQbeDestino De(SQuery& query);
  static TQbeDestino De(SClientDataSet& dataSet);
  // The kinds of dataset that carry a statement; an invalid target for any other (and
  // for null).
  static TQbeDestino Para(data::TDataSet* dataSet);
};

// Applies restrictions to one dataset: remembers the statement it found as the base, so
// that a new restriction replaces the previous one and Limpiar brings the base back. A
// statement changed by someone else in between becomes the new base.
class TQbeAplicador {
 public:
  TQbeAplicador() = default;
  explicit TQbeAplicador(TQbeDestino destino) : destino_(std::move(destino)) {}

  const TQbeDestino& Destino() const { return destino_; }
  void SetDestino(TQbeDestino destino);

  // Columns the restriction may use: the dataset's data fields (its field definitions
  // when it is closed); empty when neither is known yet.
  QStringList Campos() const;
  data::TFieldType TipoCampo(const QString& campo) const;

  // Rewrites the statement, binds the values and reopens the dataset. A restriction that
  // names an unknown column is refused before anything changes; one whose selection does
  // not open leaves the previous statement, values and rows in place and raises.
  void Aplicar(const TQbeRestriccion& restriccion);
  // The base statement back, without conditions, and the dataset reopened.
  void Limpiar();
  const TQbeRestriccion& Restriccion() const { return restriccion_; }

 private:
  void TomarBase();
  void Reabrir();
  void Cambiar(const QString& sentencia,
               const std::vector<std::pair<QString, rtl::Variant>>& valores,
               const TQbeRestriccion& r);

  TQbeDestino destino_;
  QString base_;
  QString producida_;
  bool tieneBase_ = false;
  TQbeRestriccion restriccion_;
};

}  // namespace host
