#include "generator/JournalRecords.h"

#include "general_library/UGnLibre.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Conversions.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Patterns.h"
#include "platform/rtl/TextFile.h"

namespace generator {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

bool Is(const QString& s, char16_t c) { return s.size() == 1 && s[0] == QChar(c); }

bool IsIgnoringCase(const QString& s, char16_t upper) {
  return s.size() == 1 && (s[0] == QChar(upper) || s[0] == QChar(upper + 0x20));
}

}  // namespace

QString NombreTipoContabilizacion(const QString& tipo) {
  if (IsIgnoringCase(tipo, u'A')) return QStringLiteral("PARAFISCALES");
  if (IsIgnoringCase(tipo, u'S')) return QStringLiteral("SEGURIDAD SOCIAL");
  if (IsIgnoringCase(tipo, u'P')) return QStringLiteral("PROVISIONES");
  if (IsIgnoringCase(tipo, u'N')) return QStringLiteral("NOMINA");
  return {};
}

QString CodigoContableTipo(const QString& tipo) {
  if (Is(tipo, u'N')) return QStringLiteral("71");
  if (Is(tipo, u'A')) return QStringLiteral("72");
  if (Is(tipo, u'S')) return QStringLiteral("72");
  if (Is(tipo, u'P')) return QStringLiteral("73");
  return {};
}

QString NombreArchivoDeTipo(const QString& tipo) {
  if (IsIgnoringCase(tipo, u'A') || IsIgnoringCase(tipo, u'S'))
    return QStringLiteral("ParafiscalesYSeguridadSocial");
  if (IsIgnoringCase(tipo, u'P')) return QStringLiteral("Provisiones");
  if (IsIgnoringCase(tipo, u'N')) return QStringLiteral("Nomina");
  return {};
}

QString FormatearValorPlano(double valor, const rtl::FormatSettings& fs) {
  QString text = rtl::FormatFloat(QStringLiteral("0.00"), valor, fs);
  if (fs.DecimalSeparator != QLatin1Char('.')) text.replace(fs.DecimalSeparator, QLatin1Char('.'));
  return text;
}

double Redondea(double pDoNumero, const rtl::FormatSettings& fs) {
  return rtl::StrToFloat(rtl::FormatFloat(QStringLiteral("0.00"), pDoNumero, fs), fs);
}

void AgregarCampo(QString& registro, const QString& campo) {
  registro += QLatin1Char(',');
  registro += campo;
}

QString EncabezadoAsiento(std::int32_t codigoAsiento, const QString& tipoActual,
                          rtl::TDateTime fecProc, const rtl::FormatSettings& fs) {
  QString text = QStringLiteral("*ASIENTO*") + kCrLf;
  text += TDtmGnLibre::CorregirLongitud(10, QString::number(codigoAsiento), u'I', u'0', u'D');
  text += QLatin1Char(',');
  text += CodigoContableTipo(tipoActual);
  // The hyphens are literal: the header date does not follow the locale.
  AgregarCampo(text, rtl::FormatDateTime(QStringLiteral("yyyy-mm-dd"), fecProc, fs));
  AgregarCampo(text, QStringLiteral("A"));
  return text;
}

QString DetalleMovimiento(const TMovimiento& mov, IReglasCuenta& reglas, TEstadoTipo& estado,
                          double valorDolar, const rtl::FormatSettings& fs) {
  QString text;
  text.reserve(96);
  if (reglas.ManejaCentroDeCosto(mov.COD_EMPR, mov.COD_CONT, mov.COD_CUEN)) {
    text = reglas.CodigoRelacionCentroCosto(mov.COD_EMPR, mov.COD_CONT, mov.COD_CCOS);
  } else {
    text = QStringLiteral("00.00.000");
  }
  AgregarCampo(text, mov.COD_CUEN);
  // "/" is the locale's date separator here, unlike the header's hyphens.
  AgregarCampo(text, rtl::FormatDateTime(QStringLiteral("mm/yyyy"), mov.FEC_PROC, fs));
  AgregarCampo(text, NombreTipoContabilizacion(mov.TIP_CONT));
  AgregarCampo(text, FormatearValorPlano(mov.VAL_TRAN, fs));

  const double cociente = rtl::Divide(mov.VAL_TRAN, valorDolar);
  double q = Redondea(cociente, fs);
  const bool debito = Is(mov.NAT_TRAN, u'D');
  const bool credito = Is(mov.NAT_TRAN, u'C');
  if (debito) estado.TotalDebitoDolar += q;
  if (credito) estado.TotalCreditoDolar += q;

  // The type's last line takes up the whole difference of its dollar credits and debits;
  // the totals themselves stay as they were.
  if (estado.MovimientosIniciados == estado.RegistrosTipo) {
    const double d = Redondea(estado.TotalCreditoDolar - estado.TotalDebitoDolar, fs);
    if (d != 0.0) {
      if (debito) q = q + d;
      if (credito) q = q - d;
    }
  }

  AgregarCampo(text, FormatearValorPlano(q, fs));
  AgregarCampo(text, QStringLiteral("0"));
  AgregarCampo(text, mov.NAT_TRAN);
  text += QLatin1Char(',');
  if (reglas.ManejaTercero(mov.COD_EMPR, mov.COD_CONT, mov.COD_CUEN)) {
    AgregarCampo(text, rtl::FormatFloat(QStringLiteral("0"), mov.COD_TERC, fs));
  } else {
    text += QStringLiteral("ND");
  }
  return text;
}

TListaRegistros::TListaRegistros(const QString& codePage)
    : codePage_(codePage.isEmpty() ? rtl::CurrentCodePage() : codePage) {
  cp1252_ = codePage_.compare(QLatin1String("windows-1252"), Qt::CaseInsensitive) == 0 ||
            codePage_.compare(QLatin1String("cp1252"), Qt::CaseInsensitive) == 0 ||
            codePage_ == QLatin1String("1252");
  // An unknown code page fails here, before the type's records are built.
  if (!cp1252_) rtl::EncodeText(QString(), codePage_);
}

void TListaRegistros::Add(const QString& registro) {
  ++count_;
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
      const qsizetype at = bytes_.size();
      bytes_.resize(at + registro.size() + 2);
      char* out = bytes_.data() + at;
      for (const QChar c : registro) *out++ = static_cast<char>(c.unicode());
      *out++ = '\r';
      *out = '\n';
      return;
    }
  }
  bytes_ += rtl::EncodeText(registro, codePage_);
  bytes_ += "\r\n";
}

void TListaRegistros::Clear() {
  bytes_.clear();
  count_ = 0;
}

void GrabarRegistros(const QString& path, const TListaRegistros& lista) {
  rtl::TextFileWriter file =
      rtl::FileExists(path)
          ? rtl::TextFileWriter::OpenExisting(path, rtl::ShareMode::DenyWrite, lista.CodePage())
          : rtl::TextFileWriter::Create(path, rtl::ShareMode::DenyWrite, lista.CodePage());
  // On a failed write the writer closes the file as it leaves scope.
  file.WriteBytes(lista.Bytes());
  file.Close();
}

}  // namespace generator
