#include "generator/AccountingTypes.h"

#include <iterator>

namespace generator {

namespace {

// Parafiscal contributions and social security share one file; each keeps its own name in
// the records. The order is the order of the files wherever they are listed.
constexpr TTipoContabilizacion kTipos[] = {
    {u'N', QLatin1String("NOMINA"), QLatin1String("71"), QLatin1String("Nomina"), "Nómina"},
    {u'P', QLatin1String("PROVISIONES"), QLatin1String("73"), QLatin1String("Provisiones"),
     "Provisiones"},
    {u'A', QLatin1String("PARAFISCALES"), QLatin1String("72"),
     QLatin1String("ParafiscalesYSeguridadSocial"), "Parafiscales"},
    {u'S', QLatin1String("SEGURIDAD SOCIAL"), QLatin1String("72"),
     QLatin1String("ParafiscalesYSeguridadSocial"), "Seguridad Social"},
};

char16_t Mayuscula(char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - 0x20) : c; }

const TTipoContabilizacion* Buscar(const QString& tipo, bool sinCaso) {
  if (tipo.size() != 1) return nullptr;
  const char16_t c = sinCaso ? Mayuscula(tipo[0].unicode()) : tipo[0].unicode();
  for (const TTipoContabilizacion& t : kTipos) {
    if (t.Letra == c) return &t;
  }
  return nullptr;
}

}  // namespace

std::span<const TTipoContabilizacion> TiposContabilizacion() { return kTipos; }

const TTipoContabilizacion* TipoExacto(const QString& tipo) { return Buscar(tipo, false); }
const TTipoContabilizacion* TipoSinCaso(const QString& tipo) { return Buscar(tipo, true); }

}  // namespace generator
