#include "progress/core/InfoP50Logic.h"

#include "platform/rtl/Patterns.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace progress {

namespace {

const QString kDe = QStringLiteral(" de ");

int Byte(double component) {
  if (!std::isfinite(component)) return 0;
  double low = std::fmod(std::trunc(component), 256.0);
  if (low < 0) low += 256.0;
  return static_cast<int>(low);
}

}  // namespace

TInfoP50Logic::TInfoP50Logic(Clock clock) : clock_(std::move(clock)) {
  if (!clock_) clock_ = [] { return rtl::Now(); };
  FormCreate(nullptr);
}

TInfoP50Logic::~TInfoP50Logic() {
  // The view reads this model while it goes; let it go first.
  view_.reset();
}

void TInfoP50Logic::AttachView(const InfoP50ViewFactory& factory) {
  SetView(factory ? factory(*this) : nullptr);
}

void TInfoP50Logic::SetView(std::unique_ptr<IInfoP50View> view) {
  view_.reset();
  view_ = std::move(view);
}

int TInfoP50Logic::ColorDe(double rojo, double verde, double azul) {
  return Byte(rojo) | (Byte(verde) << 8) | (Byte(azul) << 16);
}

int TInfoP50Logic::GaugePercentDone() const {
  const long long range = static_cast<long long>(gaugeMax_) - gaugeMin_;
  if (range <= 0) return 0;
  return static_cast<int>((static_cast<long long>(gaugeProgress_) - gaugeMin_) * 100 / range);
}

void TInfoP50Logic::Notify(unsigned parts, bool repaintNow) {
  if (view_) view_->Changed(parts, repaintNow);
}

void TInfoP50Logic::FormCreate(QObject*) { FVerDetalles = true; }

void TInfoP50Logic::AsignarItemActual(int n) {
  FItemActual = n;
  lItemActual_ = QString::number(n) + kDe + QString::number(FItemsAProcesar);
  Notify(kInfoP50Labels, true);
}

void TInfoP50Logic::AsignarNumeroDeErrores(int n) {
  FNumeroDeErroresProducidos = n;
  lNumeroDeErroresProducidos_ = QString::number(n);
  Notify(kInfoP50Labels, true);
}

void TInfoP50Logic::MostrarUltimoTiempo() {
  const rtl::TimeParts t = rtl::DecodeTime(std::max(0.0, Ahora() - FHoraDeInicioItem));
  lUltimoTiempo_ = QString::number(t.minute) + QStringLiteral("m:") + QString::number(t.second) +
                   QStringLiteral("s:") + QString::number(t.msec) + QStringLiteral("ms");
  Notify(kInfoP50Labels, true);
}

void TInfoP50Logic::MostrarTiempoTranscurrido() {
  static const QString kPatron = QStringLiteral("h\"h\":nn\"m\":ss\"s\"");
  lTiempoTranscurrido_ =
      rtl::FormatDateTime(kPatron, std::max(0.0, Ahora() - FHoraDeInicioTrans));
  Notify(kInfoP50Labels, true);
}

void TInfoP50Logic::Inicializar(int pCantidadDeRegistros, bool pResetAll) {
  const int cantidad = std::max(0, pCantidadDeRegistros);
  NombreItemActual(QString());
  FItemsAProcesar = cantidad;
  AsignarItemActual(0);
  if (pResetAll) {
    AsignarNumeroDeErrores(0);
    UltimoError(QString());
    lUltimoTiempo_ = QStringLiteral("00m:00s:00ms");
    lTiempoTranscurrido_ = QStringLiteral("0h:00m:00s");
    bSalirEnabled_ = false;
    bDetenerProcesoEnabled_ = true;
    FHoraDeInicioTransAsignada = false;
    FContinuarProceso = true;
    Notify(kInfoP50Labels | kInfoP50Buttons, true);
  }
  MensajeDelProceso(QString());
  gaugeMax_ = cantidad;  // never below the minimum 0
  gaugeProgress_ = 0;
  FColorRojo = 0;
  FColorVerde = 255;
  barColor_ = ColorDe(0, 255, 0);
  // Halved in floating point first; no step at all for an empty run.
  FPasosDeColor = cantidad == 0 ? 0.0 : 255.0 / (cantidad / 2.0);
  shown_ = true;
  Notify(kInfoP50Gauge | kInfoP50Color | kInfoP50Visible | kInfoP50RunStarted, true);
  if (view_) view_->ProcessMessages(true);
}

void TInfoP50Logic::NombreItemActual(const QString& Value) {
  NombreItemActual(Value, FItemActual + 1);
}

void TInfoP50Logic::NombreItemActual(const QString& Value, int pInRegActu) {
  lNombreItemActual_ = Value;
  AsignarItemActual(pInRegActu);
  const rtl::TDateTime ahora = Ahora();
  if (!FHoraDeInicioTransAsignada) {
    FHoraDeInicioTrans = ahora;
    FHoraDeInicioTransAsignada = true;
  }
  FHoraDeInicioItem = ahora;
  if (view_) view_->ProcessMessages(false);
}

void TInfoP50Logic::EmpleadoActual(double pIdentificacion, const QString& pNombre) {
  NombreItemActual(rtl::FormatFloat(QStringLiteral("0"), pIdentificacion) +
                   QStringLiteral("   ") + pNombre);
}

void TInfoP50Logic::EmpleadoActual(double pIdentificacion, const QString& pNombre,
                                   int pInRegActu) {
  NombreItemActual(
      rtl::FormatFloat(QStringLiteral("0"), pIdentificacion) + QStringLiteral("   ") + pNombre,
      pInRegActu);
}

void TInfoP50Logic::SetGaugeProgress(long long value) {
  gaugeProgress_ = static_cast<int>(std::clamp<long long>(value, gaugeMin_, gaugeMax_));
}

void TInfoP50Logic::PasoDeColor() {
  const double ratio =
      gaugeMax_ == 0 ? 0.0 : static_cast<double>(gaugeProgress_) / static_cast<double>(gaugeMax_);
  if (ratio > 0.5) {
    FColorVerde = FColorVerde - FPasosDeColor;
    if (!(FColorVerde >= 0)) FColorVerde = 0;
  } else {
    FColorRojo = FColorRojo + FPasosDeColor;
    if (FColorRojo > 255) FColorRojo = 255;
  }
  barColor_ = ColorDe(FColorRojo, FColorVerde, 0);
}

void TInfoP50Logic::TerminarItem(long long nuevoProgreso) {
  MostrarUltimoTiempo();
  MostrarTiempoTranscurrido();
  SetGaugeProgress(nuevoProgreso);
  PasoDeColor();
  Notify(kInfoP50Gauge | kInfoP50Color, false);
}

void TInfoP50Logic::ItemActualTerminado() {
  TerminarItem(static_cast<long long>(gaugeProgress_) + 1);
}

void TInfoP50Logic::EmpleadoActualTerminado() { ItemActualTerminado(); }

void TInfoP50Logic::EmpleadoActualTerminado(int pInRegActu) { TerminarItem(pInRegActu); }

void TInfoP50Logic::MensajeDelProceso(const QString& Value) {
  if (!FContinuarProceso) return;
  lMensajeDelProceso_ = Value;
  Notify(kInfoP50Labels, true);
}

void TInfoP50Logic::UltimoError(const QString& Value) {
  if (Value.isEmpty()) {
    lUltimoError_.clear();
    Notify(kInfoP50Labels, true);
    return;
  }
  lUltimoError_ = lNombreItemActual_ + QStringLiteral(": ") + Value;
  Notify(kInfoP50Labels, true);
  AsignarNumeroDeErrores(FNumeroDeErroresProducidos + 1);
}

void TInfoP50Logic::Finalizar() {
  MostrarTiempoTranscurrido();
  MensajeDelProceso(QStringLiteral("PROCESO TERMINADO"));
  bSalirEnabled_ = true;
  bDetenerProcesoEnabled_ = false;
  barColor_ = ColorDe(0, 0, 255);
  Notify(kInfoP50Buttons | kInfoP50Color | kInfoP50RunEnded, true);
}

void TInfoP50Logic::BDetenerProcesoClick(QObject*) {
  MensajeDelProceso(QStringLiteral("DETENIENDO EL PROCESO..."));
  FContinuarProceso = false;
  if (OnStopRequested) OnStopRequested();
}

void TInfoP50Logic::BSalirClick(QObject*) {
  if (!shown_) return;
  shown_ = false;
  Notify(kInfoP50Visible, true);
}

void TInfoP50Logic::SBVerDetallesClick(QObject*) {
  FVerDetalles = !FVerDetalles;
  const int sign = FVerDetalles ? 1 : -1;
  clientHeight_ += sign * (kPSuperiorHeight + kPSuperior1Height);
  gbTiemposHeight_ += sign * kPSuperior1Height;
  Notify(kInfoP50Layout, true);
}

}  // namespace progress
