#pragma once

#include "platform/data/FieldTypes.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstddef>

// The columns of NM_NCMOV the module reads, in the order its statement selects them. The
// statement, the labels of the grid and of the error texts, the run's reading of a movement
// and the columns a restriction may name all come from this one table.
namespace generator {

enum class TColumnaMovimiento : std::size_t {
  COD_EMPR,
  COD_CONT,
  TIP_CONT,
  FEC_PROC,
  COD_CUEN,
  VAL_TRAN,
  NAT_TRAN,
  COD_TERC,
  COD_CCOS,
};

struct TDefColumnaMovimiento {
  TColumnaMovimiento columna;
  const char* nombre;    // as the suite's database names it
  const char* etiqueta;  // UTF-8, as the module always labelled it
  data::TFieldType tipo;
  int ancho;  // declared width of a text column (VARCHAR(n)); 0 for the others
};

inline constexpr std::array<TDefColumnaMovimiento, 9> kColumnasMovimiento = {{
    {TColumnaMovimiento::COD_EMPR, "COD_EMPR", "Código de Empresa", data::TFieldType::SmallInt, 0},
    {TColumnaMovimiento::COD_CONT, "COD_CONT", "Codigo de Contabilización",
     data::TFieldType::SmallInt, 0},
    {TColumnaMovimiento::TIP_CONT, "TIP_CONT", "Tipo de Contabilización", data::TFieldType::String,
     1},
    {TColumnaMovimiento::FEC_PROC, "FEC_PROC", "Fecha de Proceso", data::TFieldType::DateTime, 0},
    {TColumnaMovimiento::COD_CUEN, "COD_CUEN", "Código de Cuenta", data::TFieldType::String, 30},
    {TColumnaMovimiento::VAL_TRAN, "VAL_TRAN", "Valor Transacción", data::TFieldType::Float, 0},
    {TColumnaMovimiento::NAT_TRAN, "NAT_TRAN", "Naturaleza de la Transacción",
     data::TFieldType::String, 1},
    {TColumnaMovimiento::COD_TERC, "COD_TERC", "Código de Tercero", data::TFieldType::Float, 0},
    {TColumnaMovimiento::COD_CCOS, "COD_CCOS", "Código Centro Costo", data::TFieldType::SmallInt,
     0},
}};

inline constexpr std::size_t kCantidadColumnasMovimiento = kColumnasMovimiento.size();

constexpr std::size_t Indice(TColumnaMovimiento c) { return static_cast<std::size_t>(c); }

constexpr const TDefColumnaMovimiento& ColumnaMovimiento(TColumnaMovimiento c) {
  return kColumnasMovimiento[Indice(c)];
}

namespace detalle {
constexpr bool CadaColumnaEnSuIndice() {
  for (std::size_t i = 0; i < kCantidadColumnasMovimiento; ++i)
    if (Indice(kColumnasMovimiento[i].columna) != i) return false;
  return true;
}
}  // namespace detalle
// Code that names one column by its index reads that column's row.
static_assert(detalle::CadaColumnaEnSuIndice(), "the rows follow the order of TColumnaMovimiento");

// The column's name and label as texts.
QString NombreColumnaMovimiento(TColumnaMovimiento c);
QString EtiquetaColumnaMovimiento(TColumnaMovimiento c);

// The row of a column named without regard to case; nullptr when it is not a movement column.
const TDefColumnaMovimiento* BuscarColumnaMovimiento(const QString& nombre);
// The label of a movement column; another name is its own label.
QString EtiquetaColumnaMovimiento(const QString& nombre);

// The names in the table's order, and as one select list ("COD_EMPR, COD_CONT, ...").
QStringList NombresColumnasMovimiento();
QString ListaColumnasMovimiento();

// The lines of the run's movement selection, as the module has always sent them.
QStringList SentenciaMovimientos();

}  // namespace generator
