/*
 * Builds the lines of the flat files, keeps their bytes in memory and names the files after their
 * accounting type. A caller adds an entry's header and then its movements through TRegistrosTipo,
 * which sums debits and credits as it goes and appends each record to a TListaRegistros; once the
 * type's last movement is in, Balancear rewrites the dollars of one line already stored. That
 * rewrite relies on the byte offset the list returned for the record and on the field position the
 * detail writer noted, so both must stay valid until then.
 */
#include "generator/JournalRecords.h"

#include "general_library/UGnLibre.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Conversions.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Patterns.h"

namespace generator {

QString NombreTipoContabilizacion(const QString& tipo) {
  const TTipoContabilizacion* t = TipoSinCaso(tipo);
  return t ? QString(t->NombreTipo) : QString();
}

// An unknown type gives an empty code, which leaves the header's field empty; the reader accepts
// that.
QString CodigoContableTipo(const QString& tipo) {
  const TTipoContabilizacion* t = TipoExacto(tipo);
  return t ? QString(t->CodigoContable) : QString();
}

QString NombreArchivoDeTipo(const QString& tipo) {
  const TTipoContabilizacion* t = TipoSinCaso(tipo);
  return t ? QString(t->NombreArchivo) : QString();
}

namespace {

// Building, recognising and searching for file names share these two, so a change here moves all
// three together.
const QString kPrefijoPlano = QStringLiteral("ZNmDelvo - ");
const QString kSufijoPlano = QStringLiteral(".txt");

}  // namespace

QString NombreArchivoPlano(const QString& tipo) {
  return kPrefijoPlano + NombreArchivoDeTipo(tipo) + kSufijoPlano;
}

// The comparison heeds case, and a name with nothing between prefix and suffix passes, as
// NombreArchivoPlano gives for an unknown type.
bool TieneNombreDeArchivoPlano(const QString& nombre) {
  return nombre.size() >= kPrefijoPlano.size() + kSufijoPlano.size() &&
         nombre.startsWith(kPrefijoPlano) && nombre.endsWith(kSufijoPlano);
}

QString PatronArchivosPlanos() { return kPrefijoPlano + u'*' + kSufijoPlano; }

QStringList NombresArchivosPlanos() {
  QStringList nombres;
  for (const TTipoContabilizacion& t : TiposContabilizacion()) {
    const QString nombre = NombreArchivoPlano(QString(QChar(t.Letra)));
    // Types may share a file; its name is kept once, at its first place.
    if (!nombres.contains(nombre)) nombres << nombre;
  }
  return nombres;
}

void AgregarCampo(QString& registro, const QString& campo) {
  registro += QLatin1Char(kSeparador);
  registro += campo;
}

// Gives two lines as one record: the marker with its own line end, then the header fields, whose
// line end Encode adds.
QString EncabezadoAsiento(std::int32_t codigoAsiento, const QString& tipoActual,
                          rtl::TDateTime fecProc, const rtl::FormatSettings& fs) {
  QString text = QLatin1String(kMarcaAsiento) + QLatin1String(kFinDeLinea);
  bool primero = true;
  for (const TDefCampo& campo : kCamposEncabezado) {
    if (!primero) text += QLatin1Char(kSeparador);
    primero = false;
    switch (campo.Campo) {
      case TCampo::NumeroAsiento:
        // The reader wants exactly kDigitosAsiento digits, so entry 7 has to read 0000000007.
        text += TDtmGnLibre::CorregirLongitud(kDigitosAsiento, QString::number(codigoAsiento), u'I',
                                              u'0', u'D');
        break;
      case TCampo::CodigoContable:
        text += CodigoContableTipo(tipoActual);
        break;
      case TCampo::FechaAsiento:
        // The hyphens are literal: the header date does not follow the locale.
        text += rtl::FormatDateTime(QStringLiteral("yyyy-mm-dd"), fecProc, fs);
        break;
      case TCampo::Constante:
        text += QLatin1String(campo.Texto);
        break;
      // A field added to kCamposEncabezado without a case here fails only when a header is
      // written, whereas the detail writer refuses to compile.
      default:
        throw rtl::Exception(QStringLiteral("Campo sin escritor en el encabezado de asiento"));
    }
  }
  return text;
}

// Refuses the separator and the control characters, 0x7F to 0x9F among them; an empty text is
// valid. `ascii` is set only when the answer is true.
bool CampoValido(const QString& campo, bool* ascii) {
  char16_t alto = 0;
  for (const QChar c : campo) {
    if (c == QLatin1Char(',') || c.unicode() < 0x20 || c.unicode() == 0x7F ||
        (c.unicode() >= 0x80 && c.unicode() < 0xA0))
      return false;
    // The OR of all units is below 0x80 only if each of them is: 'A' (0x41) with 'ñ' (0xF1) gives
    // 0xF1, not ASCII.
    alto |= c.unicode();
  }
  if (ascii) *ascii = alto < 0x80;
  return true;
}

// The output mode is settled once here, because the positions kept for Balancear count bytes in
// one mode and characters in the other. bytes_ reads separadores_, which the class must therefore
// declare first.
TRegistrosTipo::TRegistrosTipo(const QString& tipo, TListaRegistros& lista,
                               const rtl::FormatSettings& fs)
    : lista_(lista),
      fs_(fs),
      separadores_(rtl::FastSeparators::From(fs)),
      bytes_(separadores_.usable && lista.AsciiEnUnByte()) {
  resumen_.Tipo = tipo;
}

void TRegistrosTipo::AgregarEncabezado(std::int32_t codigoAsiento, rtl::TDateTime fecProc) {
  lista_.Add(EncabezadoAsiento(codigoAsiento, resumen_.Tipo, fecProc, fs_));
  ++resumen_.Asientos;
}

std::int64_t TRegistrosTipo::AgregarDetalle(const TMovimiento& mov, IReglasCuenta& reglas,
                                            double valorDolar) {
  // The totals first: a movement whose amount would not fit them is not written.
  if (bytes_) {
    TDetalle d;
    const qsizetype inicio = lista_.AddBytesInPlace([&](QByteArray& bytes) {
      d = AgregarDetalleBytes(bytes, mov, reglas, valorDolar, separadores_, lista_.CodePage());
      // Summed inside the callback, so a total that overflows throws before Agregado counts the
      // line.
      SumarTotales(d);
    });
    const std::int64_t centavos = d.CentavosPesos;
    Agregado(std::move(d), inicio);
    return centavos;
  }
  TDetalle d = ConstruirDetalle(mov, reglas, valorDolar, fs_);
  SumarTotales(d);
  const qsizetype inicio = lista_.Add(d.Texto);
  const std::int64_t centavos = d.CentavosPesos;
  Agregado(std::move(d), inicio);
  return centavos;
}

// Works on copies and stores them only when both sums fit, so a failure leaves pesos and dollars
// as they were. A nature other than D or C adds to neither.
void TRegistrosTipo::SumarTotales(const TDetalle& d) {
  if (!d.Debito && !d.Credito) return;
  TTotales pesos = resumen_.Pesos;
  TTotales dolares = resumen_.Dolares;
  if (!pesos.Sumar(d.Debito, d.CentavosPesos) || !dolares.Sumar(d.Debito, d.CentavosDolares))
    throw rtl::Exception(
        QStringLiteral("Los totales del tipo de contabilización no caben con este valor: %1")
            .arg(TextoCentavos(d.CentavosPesos)));
  resumen_.Pesos = pesos;
  resumen_.Dolares = dolares;
}

void TRegistrosTipo::Agregado(TDetalle&& d, qsizetype inicio) {
  ++resumen_.Detalles;
  // Only a debit or credit line can take the balancing, so a later line of another nature leaves
  // the earlier candidate in place.
  if (d.Debito || d.Credito) {
    ultimo_ = std::move(d);
    ultimoInicio_ = inicio;
  }
}

// Makes dollar debits and credits equal by changing the last debit or credit line. With debits
// 10000 and credits 9999 cents, diferencia is -1: a last credit of 5000 becomes 5001, a last debit
// 4999.
void TRegistrosTipo::Balancear() {
  std::int64_t diferencia = 0;
  std::int64_t ajustado = 0;
  // A debit line gets the difference added, a credit line taken away.
  if (__builtin_sub_overflow(resumen_.Dolares.Credito, resumen_.Dolares.Debito, &diferencia) ||
      (ultimo_.Debito ? __builtin_add_overflow(ultimo_.CentavosDolares, diferencia, &ajustado)
                      : __builtin_sub_overflow(ultimo_.CentavosDolares, diferencia, &ajustado)))
    throw rtl::Exception(
        QStringLiteral("La diferencia de dólares del tipo de contabilización no cabe"));
  if (diferencia == 0 || ultimoInicio_ < 0) return;
  const QString importe = TextoCentavos(ajustado);
  if (bytes_) {
    lista_.ReemplazarBytes(ultimoInicio_ + ultimo_.PosicionDolares, ultimo_.LongitudDolares,
                           importe.toLatin1());
  } else {
    // The position counts characters here, not bytes, so the amount is changed in the text and the
    // whole record encoded again.
    QString texto = ultimo_.Texto;
    texto.replace(ultimo_.PosicionDolares, ultimo_.LongitudDolares, importe);
    lista_.Reemplazar(ultimoInicio_, texto);
  }
  if (ultimo_.Debito)
    resumen_.Dolares.Debito += diferencia;
  else
    resumen_.Dolares.Credito -= diferencia;
  resumen_.Ajuste = diferencia;
  // The kept amount and length no longer match the stored line, so it must not be adjusted again.
  ultimoInicio_ = -1;
}

void RaiseUnencodable(QStringView texto, qsizetype en, const QString& codePage) {
  throw rtl::Exception(QStringLiteral("La página de códigos %1 no tiene el carácter %2 de \"%3\"")
                           .arg(codePage, rtl::CharacterName(texto, en), texto.toString()));
}

TListaRegistros::TListaRegistros(const QString& codePage)
    : codePage_(codePage.isEmpty() ? CodePageArchivos() : codePage) {
  cp1252_ = codePage_.compare(QLatin1String("windows-1252"), Qt::CaseInsensitive) == 0 ||
            codePage_.compare(QLatin1String("cp1252"), Qt::CaseInsensitive) == 0 ||
            codePage_ == QLatin1String("1252");
  utf8_ = codePage_.compare(QLatin1String("utf-8"), Qt::CaseInsensitive) == 0 ||
          codePage_.compare(QLatin1String("utf8"), Qt::CaseInsensitive) == 0;
  // An unknown code page fails here, before the type's records are built.
  if (!cp1252_) rtl::EncodeText(QString(), codePage_);
}

// Appends the record and its line end. The character check comes before the general path appends,
// so a refused record leaves `out` untouched.
void TListaRegistros::Encode(const QString& registro, QByteArray& out) const {
  // Most records are plain ASCII, which every code page we write keeps byte for byte.
  if (cp1252_) {
    bool ascii = true;
    for (const QChar c : registro) {
      if (c.unicode() >= 0x80) {
        ascii = false;
        break;
      }
    }
    if (ascii) {
      const qsizetype at = out.size();
      out.resize(at + registro.size() + 2);
      char* p = out.data() + at;
      for (const QChar c : registro) *p++ = static_cast<char>(c.unicode());
      *p++ = '\r';
      *p = '\n';
      return;
    }
  }
  // A character the code page lacks would be written as another: the record is refused.
  const qsizetype falta = rtl::FirstUnencodable(registro, codePage_);
  if (falta >= 0) RaiseUnencodable(registro, falta, codePage_);
  out += rtl::EncodeText(registro, codePage_);
  out += kFinDeLinea;
}

void TListaRegistros::ReemplazarBytes(qsizetype desde, qsizetype longitud,
                                      const QByteArray& bytes) {
  bytes_.replace(desde, longitud, bytes);
}

// The offset returned is where the record starts in the buffer; it holds while nothing before it
// changes length.
qsizetype TListaRegistros::Add(const QString& registro) {
  ++count_;
  const qsizetype inicio = bytes_.size();
  Encode(registro, bytes_);
  return inicio;
}

// Replaces up to the first CR LF after `inicio`, so it suits records of one line, not a header
// with its marker. The new bytes are encoded apart first: a refused text leaves the stored record
// whole.
void TListaRegistros::Reemplazar(qsizetype inicio, const QString& registro) {
  const qsizetype fin = bytes_.indexOf("\r\n", inicio);
  QByteArray nuevo;
  Encode(registro, nuevo);
  bytes_.replace(inicio, fin + 2 - inicio, nuevo);
}

// Offsets handed out by Add mean nothing after this; the code page stays.
void TListaRegistros::Clear() {
  bytes_.clear();
  count_ = 0;
}

}  // namespace generator
