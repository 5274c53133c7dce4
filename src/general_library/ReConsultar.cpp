/*
 * Runs parameterised queries again only when their values changed, and edits the ordering of a
 * query's SQL. The ReConsultar overloads all end in one template, which asks ParametrosIguales
 * whether a rerun is needed, then closes the dataset, fills its parameters by position and opens
 * it. The parameters themselves are the memory of the last run: new values are compared with what
 * they still hold.
 */
#include "general_library/UGnLibre.h"

#include "host/core/SClientDataSet.h"
#include "platform/data/Param.h"
#include "platform/data/sql/SQuery.h"
#include "platform/rtl/Exception.h"

namespace {

using data::TFieldType;
using rtl::VarType;

// The value goes in by the parameter's declared type; where that type decides nothing, by
// the value's own type.
void AsignarParametro(data::TParam& param, const rtl::Variant& value) {
  switch (param.DataType()) {
    case TFieldType::String:
      param.SetAsString(value.ToString());
      return;
    case TFieldType::SmallInt:
      // A key beyond 16 bits is refused rather than cut: wrapped, it would find another row.
      param.SetAsSmallInt(value.ToInt16());
      return;
    case TFieldType::Integer:
    case TFieldType::Word:
    case TFieldType::ShortInt:
      param.SetAsInteger(value.ToInt32());
      return;
    case TFieldType::Float:
    case TFieldType::Currency:
      param.SetAsFloat(value.ToDouble());
      return;
    case TFieldType::Date:
      param.SetAsDate(value.ToDateTime());
      return;
    case TFieldType::DateTime:
      param.SetAsDateTime(value.ToDateTime());
      return;
    default:
      break;
  }
  // Reached only for a declared type not handled above. A Double 2.5 goes in as a float, and a
  // kind of value not listed here is handed over as it is.
  switch (value.Type()) {
    case VarType::SmallInt:
      param.SetAsSmallInt(value.ToInt16());
      return;
    case VarType::Integer:
    case VarType::ShortInt:
    case VarType::Byte:
    case VarType::Word:
    case VarType::LongWord:
    case VarType::UInt64:
      param.SetAsInteger(value.ToInt32());
      return;
    case VarType::Single:
    case VarType::Double:
    case VarType::Currency:
      param.SetAsFloat(value.ToDouble());
      return;
    case VarType::Date:
      param.SetAsDateTime(value.ToDateTime());
      return;
    case VarType::String:
      param.SetAsString(value.ToString());
      return;
    default:
      param.SetValue(value);
      return;
  }
}

// The test comes in as a function pointer because ParametrosIguales is private to TDtmGnLibre, so
// this free function cannot name it.
template <typename DataSet>
void ReConsultarDataSet(DataSet& dataSet, data::TParams& params, const rtl::VariantArray& values,
                        bool force,
                        bool (*iguales)(const data::TParams&, const rtl::VariantArray&)) {
  // The order matters: the values are compared only when the rerun is not forced and the dataset
  // is open.
  if (force || !dataSet.Active() || !iguales(params, values)) {
    dataSet.Close();
    for (std::size_t i = 0; i < values.size(); ++i) {
      // With parameters holding (5, 7) and values (null, 9), the query runs with (5, 9).
      if (values[i].IsEmptyOrNull()) continue;
      AsignarParametro(params[static_cast<int>(i)], values[i]);
    }
    // Checks every parameter, also those past the last value given, before the query can run with
    // a gap.
    for (int i = 0; i < params.Count(); ++i) {
      const data::TParam& param = params[i];
      if (param.ParamType() == data::TParamType::Input && param.IsNull())
        throw rtl::Exception(QStringLiteral("No se ha asignado el parámetro %1 de la consulta %2")
                                 .arg(i + 1)
                                 .arg(dataSet.Name()));
    }
    dataSet.Open();
  }
  // Also done when nothing was rerun, so the caller finds the same starting row either way.
  if (dataSet.Active() && !dataSet.IsEmpty()) dataSet.First();
}

}  // namespace

bool TDtmGnLibre::ParametrosIguales(const data::TParams& pParams,
                                    const rtl::VariantArray& pVaValores) {
  // A call without values therefore runs the query each time.
  if (pVaValores.empty()) return false;
  for (std::size_t i = 0; i < pVaValores.size(); ++i) {
    const rtl::Variant& value = pVaValores[i];
    if (value.IsEmptyOrNull()) return false;
    // This lookup stands outside the try, so an index error for a surplus value reaches the
    // caller.
    const rtl::Variant& current = pParams[static_cast<int>(i)].Value();
    // Values that cannot be compared (a text that is no number against a number) count as
    // different: running the query again is always right, failing the lookup is not.
    try {
      if (!value.Equals(current)) return false;
    } catch (const rtl::EVariantError&) {
      return false;
    }
  }
  return true;
}

void TDtmGnLibre::ReConsultar(SClientDataSet& pQry, const rtl::VariantArray& pVaValores) {
  ReConsultar(pQry, pVaValores, false);
}

void TDtmGnLibre::ReConsultar(SQuery& pQry, const rtl::VariantArray& pVaValores) {
  ReConsultar(pQry, pVaValores, false);
}

void TDtmGnLibre::ReConsultar(SClientDataSet& pQry, const rtl::VariantArray& pVaValores,
                              bool pBoForzar) {
  ReConsultarDataSet(pQry, pQry.Params(), pVaValores, pBoForzar, &ParametrosIguales);
}

void TDtmGnLibre::ReConsultar(SQuery& pQry, const rtl::VariantArray& pVaValores, bool pBoForzar) {
  ReConsultarDataSet(pQry, pQry.Params(), pVaValores, pBoForzar, &ParametrosIguales);
}

QString TDtmGnLibre::SentenciaWhere(SClientDataSet& pQry) {
  return SentenciaWhereTexto(pQry.CommandText());
}

void TDtmGnLibre::VerOrden(SQuery& pQuery, const QString& pStFiltro) {
  pQuery.Close();
  const std::vector<QString>& lines = pQuery.SQL().Items();
  // With the one line "SELECT A FROM T ORDER BY A" and the filter "B", the query gets "SELECT A
  // FROM T " and " ORDER BY B".
  pQuery.SetSQL(VerOrdenTexto(QStringList(lines.begin(), lines.end()), pStFiltro));
  pQuery.Open();
}
