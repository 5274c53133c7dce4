// The detail record of a movement, written by one field list into either of two outputs:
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
  if (r.centroCosto) {
    r.relacion = reglas.CodigoRelacionCentroCosto(mov.COD_EMPR, mov.COD_CONT, mov.COD_CCOS);
    // A comma or a line break in the code would make fields or records of its own.
    if (!CampoValido(r.relacion)) {
      throw rtl::Exception(
          QStringLiteral("El código de relación del centro de costo (COD_CREL) tiene un "
                         "carácter no permitido en el archivo plano: centro de costo %1")
              .arg(mov.COD_CCOS));
    }
  }
  return r;
}

// Texts, formatted by the general pattern engines in the locale.
struct SalidaTexto {
  QString& t;
  const rtl::FormatSettings& fs;

  qsizetype Posicion() const { return t.size(); }
  void Coma() { t += QLatin1Char(','); }
  void Texto(const QString& s) { t += s; }
  void Ascii(const char* s) { t += QLatin1String(s); }
  void Periodo(rtl::TDateTime d) { t += rtl::FormatDateTime(QStringLiteral("mm/yyyy"), d, fs); }
  // The amount and its cents as the text reads; false when the file cannot carry it.
  bool Importe(double v, std::int64_t& centavos) {
    const qsizetype desde = t.size();
    t += FormatearValorPlano(v, fs);
    return CentavosDeTexto(QStringView(t).sliced(desde), centavos);
  }
  void Entero(double v) { t += rtl::FormatFloat(QStringLiteral("0"), v, fs); }
  // The amount rounded to cents, as a number and as its text.
  bool ImporteRedondeado(double v, double& redondeado, std::int64_t& centavos) {
    redondeado = Redondea(v, fs);
    return Importe(redondeado, centavos);
  }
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
  // The room a record needs at most: its texts, three numbers and the fixed fields.
  static qsizetype Espacio(const TMovimiento& mov, const TRespuestas& r) {
    const qsizetype textos = r.relacion.size() + mov.COD_CUEN.size() + mov.NAT_TRAN.size() +
                             NombreTipoContabilizacion(mov.TIP_CONT).size();
    return kPorUnidad * textos + 3 * static_cast<qsizetype>(rtl::kFastNumberMax) +
           rtl::kFastDateMax + 32;
  }

  qsizetype Posicion() const { return p - base; }
  void Coma() { *p++ = ','; }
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
    const QByteArray bytes = rtl::EncodeText(s, codePage);
    if (bytes.size() > kPorUnidad * s.size())
      throw rtl::Exception(QStringLiteral("El texto no cabe en el registro: ") + s);
    std::memcpy(p, bytes.constData(), static_cast<std::size_t>(bytes.size()));
    p += bytes.size();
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
  // The flat file's amounts always carry a point, whatever the locale. The cents come with
  // the rounding where it knows them, else from the bytes written.
  bool Importe(double v, std::int64_t& centavos) {
    const rtl::FastFixed importe(v, 2);
    char* const desde = p;
    p = importe.Write(p, '.');
    return importe.Escalado(centavos) ||
           CentavosDeBytes(QByteArrayView(desde, p - desde), centavos);
  }
  void Entero(double v) { p = rtl::WriteFloat0(p, v); }
  // Rounded from its exact value, the rounded amount writes as the very same text: one
  // rounding serves for both. Otherwise as the text path does it, in two steps.
  bool ImporteRedondeado(double v, double& redondeado, std::int64_t& centavos) {
    const rtl::FastFixed importe(v, 2);
    if (importe.Escalado(centavos)) {
      redondeado = importe.Value();
      p = importe.Write(p, '.');
      return true;
    }
    redondeado = rtl::RoundHundredths(v);
    return Importe(redondeado, centavos);
  }
};

bool Is(const QString& s, char16_t c) { return s.size() == 1 && s[0] == QChar(c); }

// The fields of the record, in their order, into either output.
template <class Salida>
void Escribir(Salida& out, TDetalle& d, const TMovimiento& mov, const TRespuestas& r,
              double valorDolar) {
  if (r.centroCosto)
    out.Texto(r.relacion);
  else
    out.Ascii("00.00.000");
  out.Coma();
  out.Texto(mov.COD_CUEN);
  out.Coma();
  // The locale's date separator here, unlike the header's hyphens.
  out.Periodo(mov.FEC_PROC);
  out.Coma();
  out.Texto(NombreTipoContabilizacion(mov.TIP_CONT));
  out.Coma();
  // An amount the file cannot carry (not a number, or past 15 digits) is no record.
  if (!out.Importe(mov.VAL_TRAN, d.CentavosPesos))
    throw rtl::Exception(QStringLiteral("Valor Transacción (VAL_TRAN) fuera de rango: %1")
                             .arg(mov.VAL_TRAN, 0, 'g', 17));
  out.Coma();

  d.PosicionDolares = out.Posicion();
  double dolares = 0;
  const bool dolaresValidos =
      out.ImporteRedondeado(rtl::Divide(mov.VAL_TRAN, valorDolar), dolares, d.CentavosDolares);
  d.LongitudDolares = out.Posicion() - d.PosicionDolares;
  if (!dolaresValidos)
    throw rtl::Exception(
        QStringLiteral("El valor en dólares está fuera de rango: %1").arg(dolares, 0, 'g', 17));
  d.Debito = Is(mov.NAT_TRAN, u'D');
  d.Credito = Is(mov.NAT_TRAN, u'C');

  out.Coma();
  out.Ascii("0");
  out.Coma();
  out.Texto(mov.NAT_TRAN);
  out.Coma();
  if (r.tercero) {
    out.Coma();
    out.Entero(mov.COD_TERC);
  } else {
    out.Ascii("ND");
  }
}

}  // namespace

TDetalle ConstruirDetalle(const TMovimiento& mov, IReglasCuenta& reglas, double valorDolar,
                          const rtl::FormatSettings& fs) {
  // Both rules first: a question that fails leaves nothing half counted.
  const TRespuestas r = Preguntar(mov, reglas);
  TDetalle d;
  d.Texto.reserve(96);
  SalidaTexto out{d.Texto, fs};
  Escribir(out, d, mov, r, valorDolar);
  return d;
}

TDetalle AgregarDetalleBytes(QByteArray& destino, const TMovimiento& mov, IReglasCuenta& reglas,
                             double valorDolar, const rtl::FastSeparators& separadores,
                             const QString& codePage) {
  const TRespuestas r = Preguntar(mov, reglas);
  TDetalle d;
  const qsizetype inicio = destino.size();
  // The room first (a resize keeps the capacity it grew to), the record at a cursor in it,
  // then the size cut to what was written.
  destino.resize(inicio + SalidaBytes::Espacio(mov, r));
  SalidaBytes out{destino.data() + inicio, destino.data() + inicio, separadores, codePage};
  try {
    Escribir(out, d, mov, r, valorDolar);
  } catch (...) {
    destino.truncate(inicio);
    throw;
  }
  destino.truncate(inicio + out.Posicion());
  return d;
}

}  // namespace generator
