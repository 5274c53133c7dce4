#pragma once

#include <QLatin1String>
#include <QString>

#include <span>

// The accounting types the flat files know, in one table: a new type is a new row here, and
// the records, the reader, the output set, the run record and the progress captions follow.
namespace generator {

struct TTipoContabilizacion {
  char16_t Letra;                // TIP_CONT of its movements, upper case
  QLatin1String NombreTipo;      // type name of its detail records: "NOMINA"
  QLatin1String CodigoContable;  // accounting code of its entry headers: "71"
  QLatin1String NombreArchivo;   // in its file's name: "ZNmDelvo - Nomina.txt"
  const char* Etiqueta;          // what the progress window shows (UTF-8): "Nómina"
};

// Every type of the files, each letter once.
std::span<const TTipoContabilizacion> TiposContabilizacion();

// The type of a TIP_CONT text: one letter of the table, compared exactly (the entry headers'
// code) or without regard to case (type names, file names); null for any other text.
const TTipoContabilizacion* TipoExacto(const QString& tipo);
const TTipoContabilizacion* TipoSinCaso(const QString& tipo);

}  // namespace generator
