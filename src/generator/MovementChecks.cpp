// Whether a movement can be written as the database holds it, and the error entry when not.
#include "generator/MovementChecks.h"

#include "generator/DNmDelvo.h"
#include "generator/JournalFormat.h"
#include "generator/RunText.h"
#include "platform/rtl/CodePage.h"

namespace generator {

QString CausaDeCampo(const char* clase, TColumnaMovimiento columna) {
  return QString::fromUtf8(clase) +
         QStringLiteral("%1 (%2)").arg(EtiquetaColumnaMovimiento(columna),
                                       NombreColumnaMovimiento(columna));
}

bool MasDeDosDecimales(double valor, std::int64_t centavos) {
  return static_cast<double>(centavos) / 100 != valor;
}

bool MasDeDosDecimales(double valor) {
  const TImporte i = ImporteDe(valor);
  return i.Valido && MasDeDosDecimales(valor, i.Centavos);
}

QString FallaDeAncho(TColumnaMovimiento columna, const QString& texto) {
  const int ancho = ColumnaMovimiento(columna).ancho;
  if (ancho <= 0 || texto.size() <= ancho) return {};
  return QStringLiteral("; %1 caracteres, la columna admite %2").arg(texto.size()).arg(ancho);
}

QString FallaDePagina(const QString& texto, const QString& codePage) {
  const qsizetype en = rtl::FirstUnencodable(texto, codePage);
  if (en < 0) return {};
  return QStringLiteral("; %1 no existe en la página de códigos %2")
      .arg(rtl::CharacterName(texto, en), codePage);
}

}  // namespace generator

QString TDtmNmDelvo::DescripcionMovimiento() const {
  auto texto = [](const data::TField* f) {
    return f->IsNull() ? QStringLiteral("(nulo)") : generator::TextoVisible(f->AsString());
  };
  return QStringLiteral(
             "empresa %1, contabilización %2, cuenta %3, fecha %4, valor %5, "
             "naturaleza %6")
      .arg(texto(campos_.COD_EMPR), texto(campos_.COD_CONT), texto(campos_.COD_CUEN),
           texto(campos_.FEC_PROC), texto(campos_.VAL_TRAN), texto(campos_.NAT_TRAN));
}

QString TDtmNmDelvo::FallaDelMovimiento(const generator::TMovimiento& m, QString& causa) const {
  using C = generator::TColumnaMovimiento;
  QString detalle;
  const auto falla = [&](const char* clase, C columna, const QString& d = QString()) {
    causa = generator::CausaDeCampo(clase, columna);
    detalle = d;
    return true;
  };
  const auto ancho = [&](C columna, const QString& texto) {
    if (texto.size() <= generator::ColumnaMovimiento(columna).ancho) return false;
    const QString d = generator::FallaDeAncho(columna, texto);
    return !d.isEmpty() && falla(generator::kMasLargoQueSuColumna, columna, d);
  };
  // Plain ASCII, which every code page of the files holds, asks no more.
  bool cuentaAscii = true;
  bool naturalezaAscii = true;
  const auto pagina = [&](C columna, const QString& texto, bool ascii) {
    if (ascii) return false;
    const QString d = generator::FallaDePagina(texto, corrida_.CodePage);
    return !d.isEmpty() && falla(generator::kFueraDeLaPagina, columna, d);
  };
  const auto rango = [&](C columna, std::int16_t valor, bool negativo) {
    if (m.Cabe(columna) && !(negativo && valor < 0)) return false;
    const data::TField* f = CampoMovimiento(columna);
    return falla(generator::kFueraDeRango, columna, QStringLiteral("; %1").arg(f->AsString()));
  };
  // A value the database holds that the field's type cannot take reads as null: the
  // database's own text is kept and named.
  const auto noConvertido = [&]() {
    for (const generator::TDefColumnaMovimiento& d : generator::kColumnasMovimiento) {
      if (!m.Nulo(d.columna)) continue;
      QString valor;
      const data::TField* f = CampoMovimiento(d.columna);
      if (f->ValorNoConvertido(&valor))
        return falla(
            generator::kNoConvertido, d.columna,
            QStringLiteral("; la base de datos tiene \"%1\"").arg(generator::TextoVisible(valor)));
    }
    return false;
  };
  using generator::kCaracterNoPermitido;
  using generator::kFaltaCampo;
  // What the database holds in a form its field cannot take first, then what is missing, then
  // what the file could not carry as it is: a separator or a
  // line break would make fields or records of its own, a longer text would not be the
  // database's, a character of no code page would become another.
  const bool hay = (hayNoConvertidos_ && m.Nulos && noConvertido()) ||
                   (m.Nulo(C::FEC_PROC) && falla(kFaltaCampo, C::FEC_PROC)) ||
                   (m.COD_CUEN.isEmpty() && falla(kFaltaCampo, C::COD_CUEN)) ||
                   (m.Nulo(C::VAL_TRAN) && falla(kFaltaCampo, C::VAL_TRAN)) ||
                   (m.NAT_TRAN.isEmpty() && falla(kFaltaCampo, C::NAT_TRAN)) ||
                   (!generator::CampoValido(m.COD_CUEN, &cuentaAscii) &&
                    falla(kCaracterNoPermitido, C::COD_CUEN)) ||
                   (!generator::CampoValido(m.NAT_TRAN, &naturalezaAscii) &&
                    falla(kCaracterNoPermitido, C::NAT_TRAN)) ||
                   (m.Nulo(C::COD_EMPR) && falla(kFaltaCampo, C::COD_EMPR)) ||
                   (m.Nulo(C::COD_CONT) && falla(kFaltaCampo, C::COD_CONT)) ||
                   rango(C::COD_EMPR, m.COD_EMPR, true) || rango(C::COD_CONT, m.COD_CONT, true) ||
                   rango(C::COD_CCOS, m.COD_CCOS, false) || ancho(C::COD_CUEN, m.COD_CUEN) ||
                   ancho(C::NAT_TRAN, m.NAT_TRAN) || pagina(C::COD_CUEN, m.COD_CUEN, cuentaAscii) ||
                   pagina(C::NAT_TRAN, m.NAT_TRAN, naturalezaAscii);
  if (!hay) return {};
  return causa + QStringLiteral(": ") + DescripcionMovimiento() + detalle;
}

QString TDtmNmDelvo::FallaDeLasReglas(const generator::TMovimiento& m, QString& causa) {
  using C = generator::TColumnaMovimiento;
  // Only a null third party asks (the answer is the run's cached one): a zero would be
  // written in its place.
  if (!m.Nulo(C::COD_TERC) || !ManejaTercero(m.COD_EMPR, m.COD_CONT, m.COD_CUEN)) return {};
  causa = generator::CausaDeCampo(generator::kFaltaCampo, C::COD_TERC) +
          QStringLiteral(" en una cuenta que maneja terceros");
  return causa + QStringLiteral(": ") + DescripcionMovimiento();
}

namespace {

using generator::TClaseAdvertencia;

const QString& CausaDeAdvertencia(TClaseAdvertencia clase) {
  static const QString naturaleza =
      QStringLiteral("Naturaleza distinta de D y C en ") +
      generator::CausaDeCampo("", generator::TColumnaMovimiento::NAT_TRAN);
  static const QString sinConfiguracion =
      QStringLiteral("Cuenta que la configuración contable (NM_NCMCO) no tiene");
  static const QString sinRelacion =
      QStringLiteral("Cuenta con centro de costo sin relación (NM_NCRCO)");
  static const QString otraEmpresa = QStringLiteral("Movimiento de otra empresa");
  static const QString terceroConDecimales =
      QStringLiteral("Código de Tercero (COD_TERC) con decimales, escrito redondeado");
  switch (clase) {
    case TClaseAdvertencia::Naturaleza:
      return naturaleza;
    case TClaseAdvertencia::CuentaSinConfiguracion:
      return sinConfiguracion;
    case TClaseAdvertencia::SinRelacion:
      return sinRelacion;
    case TClaseAdvertencia::OtraEmpresa:
      return otraEmpresa;
    case TClaseAdvertencia::TerceroConDecimales:
      return terceroConDecimales;
    case TClaseAdvertencia::Decimales:
      break;
  }
  return generator::kMasDeDosDecimales;
}

}  // namespace

unsigned TDtmNmDelvo::AdvertenciasDelMovimiento(const generator::TMovimiento& m) {
  using C = generator::TColumnaMovimiento;
  // Asked of every movement: no text is made here, only which warnings hold.
  unsigned clases = 0;
  const auto marcar = [&clases](TClaseAdvertencia c) { clases |= 1u << static_cast<unsigned>(c); };
  if (m.NAT_TRAN.size() != 1 || (m.NAT_TRAN[0] != u'D' && m.NAT_TRAN[0] != u'C'))
    marcar(TClaseAdvertencia::Naturaleza);
  const TReglas& reglas = ReglasDeCuenta(m.COD_EMPR, m.COD_CONT, m.COD_CUEN);
  if (!reglas.Conocida)
    marcar(TClaseAdvertencia::CuentaSinConfiguracion);
  else if (reglas.ManejaCCosto &&
           CodigoRelacionCentroCosto(m.COD_EMPR, m.COD_CONT, m.COD_CCOS).isEmpty())
    marcar(TClaseAdvertencia::SinRelacion);
  if (m.COD_EMPR != corrida_.CodigoEmpresa) marcar(TClaseAdvertencia::OtraEmpresa);
  // The file writes a third party as a whole number: a fraction is rounded away.
  if (reglas.ManejaTercero && !m.Nulo(C::COD_TERC) && m.COD_TERC > -1e15 && m.COD_TERC < 1e15 &&
      static_cast<double>(static_cast<std::int64_t>(m.COD_TERC)) != m.COD_TERC)
    marcar(TClaseAdvertencia::TerceroConDecimales);
  // In a strict run a rounded amount is a movement's own fault; otherwise the run states the
  // rounding per account at the end of the type.
  if (estricto_ && generator::MasDeDosDecimales(m.VAL_TRAN)) marcar(TClaseAdvertencia::Decimales);
  return clases;
}

QString TDtmNmDelvo::TextoAdvertencia(TClaseAdvertencia clase,
                                      const generator::TMovimiento& m) const {
  QString detalle;
  if (clase == TClaseAdvertencia::SinRelacion)
    detalle =
        QStringLiteral("; centro de costo %1")
            .arg(m.Nulo(generator::TColumnaMovimiento::COD_CCOS) ? QStringLiteral("(nulo)")
                                                                 : QString::number(m.COD_CCOS));
  else if (clase == TClaseAdvertencia::TerceroConDecimales)
    detalle = QStringLiteral("; tercero %1").arg(m.COD_TERC, 0, 'g', 17);
  else if (clase == TClaseAdvertencia::OtraEmpresa)
    detalle = QStringLiteral("; la sesión es de la empresa %1").arg(corrida_.CodigoEmpresa);
  return CausaDeAdvertencia(clase) + QStringLiteral(": ") + DescripcionMovimiento() + detalle;
}

const QString& TDtmNmDelvo::CausaAdvertencia(TClaseAdvertencia clase) {
  return CausaDeAdvertencia(clase);
}

// Every warning is counted; the first of each cause are kept with their movement, enough to
// find the rest, however many movements a cause takes.
void TDtmNmDelvo::RegistrarAdvertencia(const QString& tipo, const QString& causa,
                                       const QString& mensaje) {
  if (++advertenciasPorCausa_[causa] <= kTextosPorCausa) GuardarAdvertencia(tipo, mensaje);
}

void TDtmNmDelvo::RegistrarAdvertencia(const QString& tipo, TClaseAdvertencia clase,
                                       const generator::TMovimiento& m) {
  // Counted by class while the run goes, by cause at its end: a warning of every movement
  // costs no look-up by text, and its text is made only when it is kept.
  if (++advertenciasPorClase_[static_cast<unsigned>(clase)] <= kTextosPorCausa)
    GuardarAdvertencia(tipo, TextoAdvertencia(clase, m));
}

void TDtmNmDelvo::GuardarAdvertencia(const QString& tipo, const QString& mensaje) {
  textosAdvertencia_ << QStringLiteral("Tipo: ") + tipo + QStringLiteral(": ") + mensaje;
}

void TDtmNmDelvo::SumarAdvertenciasPorClase() {
  for (unsigned k = 0; k < generator::kClasesAdvertencia; ++k) {
    if (advertenciasPorClase_[k] > 0)
      advertenciasPorCausa_[CausaAdvertencia(static_cast<TClaseAdvertencia>(k))] +=
          advertenciasPorClase_[k];
    advertenciasPorClase_[k] = 0;
  }
}

void TDtmNmDelvo::AdvertirRedondeos(const QString& tipo,
                                    const std::map<QString, TRedondeoCuenta>& cuentas) {
  for (const auto& entrada : cuentas) {
    const QString& cuenta = entrada.first;
    const TRedondeoCuenta& r = entrada.second;
    RegistrarAdvertencia(
        tipo, generator::kMasDeDosDecimales,
        generator::kMasDeDosDecimales +
            QStringLiteral(": cuenta %1, %2 movimientos, diferencia de redondeo %3")
                .arg(generator::TextoVisible(cuenta))
                .arg(r.Movimientos)
                .arg(static_cast<double>(r.Diferencia), 0, 'f', 6));
  }
}

void TDtmNmDelvo::AdvertirDescuadre(const QString& tipo, const generator::TResumenTipo& resumen) {
  const generator::TTotales& p = resumen.Pesos;
  if (p.Debito == p.Credito) return;
  const QString causa = QStringLiteral("Débitos y créditos en pesos del tipo no cuadran");
  const QString mensaje =
      causa + QStringLiteral(": débito %1, crédito %2, diferencia %3")
                  .arg(generator::TextoCentavos(p.Debito), generator::TextoCentavos(p.Credito),
                       generator::TextoCentavos(p.Debito - p.Credito));
  // A strict run writes no type that does not balance.
  if (estricto_) throw rtl::Exception(mensaje);
  RegistrarAdvertencia(tipo, causa, mensaje);
}
