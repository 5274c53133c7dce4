// The detail record of a movement, written field by field from the format's list into either
// texts in any locale and code page, or the file's bytes straight away for the usual case
// (windows-1252 or UTF-8, ASCII separators), without a text per field.
#include "generator/JournalRecords.h"

#include "platform/rtl/CodePage.h"
#include "platform/rtl/Conversions.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/FastFormat.h"
#include "platform/rtl/Patterns.h"

#include <cstring>
#include <limits>
#include <utility>

namespace generator {

namespace {

// What the account rules answer for a movement, asked before anything is written.
struct TRespuestas {
  bool centroCosto = false;
  bool tercero = false;
  QString relacion;
};

TRespuestas Preguntar(const TMovimiento& mov, IReglasCuenta& reglas) {
  TRespuestas r;
  r.centroCosto = reglas.ManejaCentroDeCosto(mov.COD_EMPR, mov.COD_CONT, mov.COD_CUEN);
  r.tercero = reglas.ManejaTercero(mov.COD_EMPR, mov.COD_CONT, mov.COD_CUEN);
  // A null third party would be written as 0: the record is not the database's.
  if (r.tercero && mov.Nulo(TColumnaMovimiento::COD_TERC))
    throw rtl::Exception(
        QStringLiteral("La cuenta %1 maneja terceros y el movimiento no tiene Código de Tercero "
                       "(COD_TERC)")
            .arg(mov.COD_CUEN));
  if (r.centroCosto) {
    r.relacion = reglas.CodigoRelacionCentroCosto(mov.COD_EMPR, mov.COD_CONT, mov.COD_CCOS);
    // A comma or a line break in the code would make fields or records of its own.
    if (!CampoValido(r.relacion)) {
      throw rtl::Exception(
          QStringLiteral("El código de relación del centro de costo (COD_CREL) tiene un "
                         "carácter no permitido en el archivo plano: centro de costo %1")
              .arg(mov.COD_CCOS));
    }
    // A longer code is not the suite's: it would reach the file as no relation the
    // accounting system knows.
    if (r.relacion.size() > kAnchoCodigoRelacion) {
      throw rtl::Exception(
          QStringLiteral("El código de relación del centro de costo (COD_CREL) es más largo que "
                         "su columna (%1 caracteres, la columna admite %2): centro de costo %3")
              .arg(r.relacion.size())
              .arg(kAnchoCodigoRelacion)
              .arg(mov.COD_CCOS));
    }
  }
  return r;
}

// Texts: the period and the third party formatted by the general pattern engines in the
// locale, the amounts from their cents.
struct SalidaTexto {
  QString& t;
  const rtl::FormatSettings& fs;

  qsizetype Posicion() const { return t.size(); }
  void Coma() { t += QLatin1Char(kSeparador); }
  void Texto(const QString& s) { t += s; }
  void Texto(QLatin1String s) { t += s; }
  void Ascii(const char* s) { t += QLatin1String(s); }
  void Periodo(rtl::TDateTime d) { t += rtl::FormatDateTime(QStringLiteral("mm/yyyy"), d, fs); }
  void Importe(std::int64_t centavos) { t += TextoCentavos(centavos); }
  void Entero(double v) { t += rtl::FormatFloat(QStringLiteral("0"), v, fs); }
};

// The file's bytes, through the fixed-pattern writers, at a cursor in room made beforehand
// (Espacio): no field grows a buffer of its own.
struct SalidaBytes {
  char* base;  // where the record starts
  char* p;     // where its next byte goes
  const rtl::FastSeparators& sep;
  const QString& codePage;

  // Bytes a text takes at most: every code page written here takes up to four per unit.
  static constexpr qsizetype kPorUnidad = 4;
  // The room a record needs at most: its texts, two amounts, the third party and the fixed
  // fields.
  static qsizetype Espacio(const TMovimiento& mov, const TRespuestas& r, QLatin1String tipo) {
    const qsizetype textos = r.relacion.size() + mov.COD_CUEN.size() + mov.NAT_TRAN.size();
    return kPorUnidad * textos + tipo.size() + 2 * static_cast<qsizetype>(kImporteMax) +
           static_cast<qsizetype>(rtl::kFastNumberMax) + rtl::kFastDateMax + 32;
  }

  qsizetype Posicion() const { return p - base; }
  void Coma() { *p++ = kSeparador; }
  void Texto(const QString& s) {
    // constData, not utf16: a literal's utf16() makes a terminated copy of it. ASCII is
    // copied as it is met; a text with anything else is encoded whole instead.
    const QChar* u = s.constData();
    char* const desde = p;
    char16_t alto = 0;
    for (qsizetype i = 0; i < s.size(); ++i) {
      alto |= u[i].unicode();
      *p++ = static_cast<char>(u[i].unicode());
    }
    if (alto < 0x80) return;
    p = desde;
    const qsizetype falta = rtl::FirstUnencodable(s, codePage);
    if (falta >= 0) RaiseUnencodable(s, falta, codePage);
    const QByteArray bytes = rtl::EncodeText(s, codePage);
    if (bytes.size() > kPorUnidad * s.size())
      throw rtl::Exception(QStringLiteral("El texto no cabe en el registro: ") + s);
    std::memcpy(p, bytes.constData(), static_cast<std::size_t>(bytes.size()));
    p += bytes.size();
  }
  // The type tables' texts, ASCII all of them.
  void Texto(QLatin1String s) {
    if (s.isEmpty()) return;  // an empty text may have no data at all
    std::memcpy(p, s.data(), static_cast<std::size_t>(s.size()));
    p += s.size();
  }
  void Ascii(const char* s) {
    const std::size_t n = std::strlen(s);
    std::memcpy(p, s, n);
    p += n;
  }
  void Periodo(rtl::TDateTime d) {
    // A type's movements share a few dates: the last one's text is kept, per thread.
    struct TVisto {
      rtl::TDateTime fecha = std::numeric_limits<double>::quiet_NaN();
      char separador = 0;
      std::size_t largo = 0;
      char texto[rtl::kFastDateMax];
    };
    thread_local TVisto visto;
    if (!(d == visto.fecha && sep.date == visto.separador)) {
      const char* fin = rtl::WriteMonthYear(visto.texto, d, sep.date);
      visto.largo = static_cast<std::size_t>(fin - visto.texto);
      visto.fecha = d;
      visto.separador = sep.date;
    }
    std::memcpy(p, visto.texto, visto.largo);
    p += visto.largo;
  }
  void Importe(std::int64_t centavos) { p = EscribirImporte(p, centavos); }
  void Entero(double v) { p = rtl::WriteFloat0(p, v); }
};

bool Is(const QString& s, char16_t c) { return s.size() == 1 && s[0] == QChar(c); }

// What one record is written from.
struct TFuente {
  const TMovimiento& mov;
  const TRespuestas& r;
  QLatin1String tipo;  // the type's name in the records, empty for a type of no file
  double valorDolar;
};

QLatin1String NombreEnRegistros(const TMovimiento& mov) {
  const TTipoContabilizacion* t = TipoSinCaso(mov.TIP_CONT);
  return t ? t->NombreTipo : QLatin1String();
}

// One field of the detail record; false when the record ends with it.
template <std::size_t I, class Salida>
bool EscribirCampo(Salida& out, TDetalle& d, const TFuente& f) {
  constexpr TDefCampo campo = kCamposDetalle[I];
  if constexpr (I > 0) out.Coma();
  if constexpr (campo.Campo == TCampo::Relacion) {
    if (f.r.centroCosto)
      out.Texto(f.r.relacion);
    else
      out.Ascii(kSinRelacion);
  } else if constexpr (campo.Campo == TCampo::Cuenta) {
    out.Texto(f.mov.COD_CUEN);
  } else if constexpr (campo.Campo == TCampo::Periodo) {
    // The locale's date separator here, unlike the header's hyphens.
    out.Periodo(f.mov.FEC_PROC);
  } else if constexpr (campo.Campo == TCampo::NombreTipo) {
    out.Texto(f.tipo);
  } else if constexpr (campo.Campo == TCampo::Pesos) {
    // An amount the file cannot carry (not a number, or past 15 digits) is no record.
    const TImporte pesos = ImporteDe(f.mov.VAL_TRAN);
    if (!pesos.Valido)
      throw rtl::Exception(QStringLiteral("Valor Transacción (VAL_TRAN) fuera de rango: %1")
                               .arg(f.mov.VAL_TRAN, 0, 'g', 17));
    d.CentavosPesos = pesos.Centavos;
    out.Importe(pesos.Centavos);
  } else if constexpr (campo.Campo == TCampo::Dolares) {
    const TImporte dolares = DolaresDe(f.mov.VAL_TRAN, f.valorDolar);
    if (!dolares.Valido)
      throw rtl::Exception(
          QStringLiteral("El valor en dólares está fuera de rango: %1")
              .arg(Redondea(rtl::Divide(f.mov.VAL_TRAN, f.valorDolar)), 0, 'g', 17));
    d.CentavosDolares = dolares.Centavos;
    d.PosicionDolares = out.Posicion();
    out.Importe(dolares.Centavos);
    d.LongitudDolares = out.Posicion() - d.PosicionDolares;
    d.Debito = Is(f.mov.NAT_TRAN, u'D');
    d.Credito = Is(f.mov.NAT_TRAN, u'C');
  } else if constexpr (campo.Campo == TCampo::Constante) {
    out.Ascii(campo.Texto);
  } else if constexpr (campo.Campo == TCampo::Naturaleza) {
    out.Texto(f.mov.NAT_TRAN);
  } else if constexpr (campo.Campo == TCampo::MarcaTercero) {
    if (!f.r.tercero) {
      out.Ascii(kSinTercero);
      return false;
    }
  } else if constexpr (campo.Campo == TCampo::Tercero) {
    out.Entero(f.mov.COD_TERC);
  } else {
    static_assert(sizeof(Salida) == 0, "a field of the detail record without a writer");
  }
  return true;
}

// The fields of the record, in the format's order, into either output.
template <class Salida>
void Escribir(Salida& out, TDetalle& d, const TFuente& f) {
  [&]<std::size_t... I>(std::index_sequence<I...>) { (EscribirCampo<I>(out, d, f) && ...); }
  (std::make_index_sequence<std::size(kCamposDetalle)>{});
}

}  // namespace

TDetalle ConstruirDetalle(const TMovimiento& mov, IReglasCuenta& reglas, double valorDolar,
                          const rtl::FormatSettings& fs) {
  // Both rules first: a question that fails leaves nothing half counted.
  const TRespuestas r = Preguntar(mov, reglas);
  TDetalle d;
  d.Texto.reserve(96);
  SalidaTexto out{d.Texto, fs};
  Escribir(out, d, {mov, r, NombreEnRegistros(mov), valorDolar});
  return d;
}

TDetalle AgregarDetalleBytes(QByteArray& destino, const TMovimiento& mov, IReglasCuenta& reglas,
                             double valorDolar, const rtl::FastSeparators& separadores,
                             const QString& codePage) {
  const TRespuestas r = Preguntar(mov, reglas);
  const TFuente fuente{mov, r, NombreEnRegistros(mov), valorDolar};
  TDetalle d;
  const qsizetype inicio = destino.size();
  // The room first (a resize keeps the capacity it grew to), the record at a cursor in it,
  // then the size cut to what was written.
  destino.resize(inicio + SalidaBytes::Espacio(mov, r, fuente.tipo));
  SalidaBytes out{destino.data() + inicio, destino.data() + inicio, separadores, codePage};
  try {
    Escribir(out, d, fuente);
  } catch (...) {
    destino.truncate(inicio);
    throw;
  }
  destino.truncate(inicio + out.Posicion());
  return d;
}

}  // namespace generator
