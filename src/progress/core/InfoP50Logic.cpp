/*
 * Keeps the counters, clocks, colours and texts of a progress display and reports what changed to
 * at most one view, as a mask of parts. A run goes from Inicializar, through a start and an end
 * for each item, to Finalizar. Operations store raw values and mark parts in pendiente_; a Lote
 * guard delays the delivery until the outermost operation ends, unless a pump delivers earlier.
 * The counter and clock texts are built in the const getters, so whatever changes their values
 * must also set their pending flag. Item starts pump the view's messages, so button handlers can
 * run in the middle of a run.
 */
#include "progress/core/InfoP50Logic.h"

#include "platform/rtl/Patterns.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace progress {

namespace {

const QString kDe = QStringLiteral(" de ");
const QString kTresBlancos = QStringLiteral("   ");

// Keeps the low 8 bits of the truncated value: 300.7 gives 44 and -1 gives 255.
int Byte(double component) {
  // A component of a colour step is within a byte already: cut, nothing to wrap.
  if (component >= 0 && component < 256.0) return static_cast<int>(component);
  // Must come before the arithmetic below: fmod of an infinity is NaN, and converting NaN to int
  // is undefined.
  if (!std::isfinite(component)) return 0;
  double low = std::fmod(std::trunc(component), 256.0);
  // fmod keeps the sign of its first operand, so a negative remainder is moved up into 0..255.
  if (low < 0) low += 256.0;
  return static_cast<int>(low);
}

}  // namespace

// Scope guard that counts nested operations in lote_. Inicializar calls UltimoError, for example,
// and both hold a guard, but only the outer one delivers on leaving. Being a destructor, the
// delivery also happens on early returns.
class TInfoP50Logic::Lote {
 public:
  explicit Lote(TInfoP50Logic& m) : m_(m) { ++m_.lote_; }
  ~Lote() {
    if (--m_.lote_ == 0) m_.Entregar();
  }
  Lote(const Lote&) = delete;
  Lote& operator=(const Lote&) = delete;

 private:
  TInfoP50Logic& m_;
};

TInfoP50Logic::TInfoP50Logic(Clock clock) : clock_(std::move(clock)) {
  if (!clock_) {
    clock_ = [] { return rtl::Now(); };
    relojLocal_ = true;
  }
  FormCreate(nullptr);
}

// With the local clock, a reading taken at coarse time 1000 answers a call at 1010 with that
// reading plus 10 ms as a fraction of a day; at 1025 the clock is read again. The negative checks
// cover the first call and a coarse clock that went back.
rtl::TDateTime TInfoP50Logic::Ahora() const {
  if (!relojLocal_) return clock_();
  constexpr double kMsPorDia = 86400000.0;
  const std::int64_t ms = rtl::MonotonicCoarseMs();
  const std::int64_t desde = ms - lecturaMs_;
  if (lecturaMs_ < 0 || desde < 0 || desde >= kIntervaloReloj) {
    lectura_ = clock_();
    lecturaMs_ = ms;
    return lectura_;
  }
  return lectura_ + static_cast<double>(desde) / kMsPorDia;
}

// view_ is cleared before the owned view is destroyed, so a call back into this model from the
// view's destructor finds nobody to deliver to.
TInfoP50Logic::~TInfoP50Logic() {
  // The view reads this model while it goes; let it go first.
  view_ = nullptr;
  ownedView_.reset();
}

// The factory runs while the previous view is still attached; SetView drops that one afterwards.
// Attaching does not trigger a Changed call.
void TInfoP50Logic::AttachView(const InfoP50ViewFactory& factory) {
  SetView(factory ? factory(*this) : nullptr);
}

void TInfoP50Logic::SetView(std::unique_ptr<IInfoP50View> view) {
  view_ = nullptr;
  ownedView_.reset();
  ownedView_ = std::move(view);
  view_ = ownedView_.get();
}

void TInfoP50Logic::SetUnownedView(IInfoP50View* view) {
  view_ = nullptr;
  ownedView_.reset();
  view_ = view;
}

int TInfoP50Logic::ColorDe(double rojo, double verde, double azul) {
  return Byte(rojo) | (Byte(verde) << 8) | (Byte(azul) << 16);
}

// Rounds down: 3 of 8 gives 37. The 64-bit product keeps large counts from overflowing when
// multiplied by 100.
int TInfoP50Logic::GaugePercentDone() const {
  const long long range = static_cast<long long>(gaugeMax_) - gaugeMin_;
  if (range <= 0) return 0;
  return static_cast<int>((static_cast<long long>(gaugeProgress_) - gaugeMin_) * 100 / range);
}

// The mask is emptied before the call, so parts marked by the view while it handles Changed stay
// for the next delivery. Without a view the marks are dropped.
void TInfoP50Logic::Entregar() {
  const unsigned parts = pendiente_;
  pendiente_ = 0;
  if (parts && view_) view_->Changed(parts, true);
}

// Delivers even inside a Lote, so the view is up to date before it handles messages.
void TInfoP50Logic::Bombear(bool force) {
  Entregar();
  if (view_) view_->ProcessMessages(force);
}

void TInfoP50Logic::FormCreate(QObject*) { FVerDetalles = true; }

void TInfoP50Logic::AsignarItemActual(int n) {
  FItemActual = n;
  itemPendiente_ = true;
  Notify(kInfoP50LItemActual);
}

const QString& TInfoP50Logic::LItemActual() const {
  if (itemPendiente_) {
    lItemActual_ = QString::number(FItemActual) + kDe + QString::number(FItemsAProcesar);
    itemPendiente_ = false;
  }
  return lItemActual_;
}

// Identification 123 with name "ANA" and no prefix reads "123   ANA". A text given through
// NombreItemActual has no pending flag and is returned as it is.
const QString& TInfoP50Logic::LNombreItemActual() const {
  if (nombrePendiente_) {
    lNombreItemActual_ =
        rtl::FormatFloat(QStringLiteral("0"), idItem_) + kTresBlancos + prefijoItem_ + nombreItem_;
    nombrePendiente_ = false;
  }
  return lNombreItemActual_;
}

// The numbers are not padded: 1 minute 5.25 seconds reads "1m:5s:250ms".
const QString& TInfoP50Logic::LUltimoTiempo() const {
  if (ultimoPendiente_) {
    ultimoPendiente_ = false;
    if (ultimoSpan_ < 0) {
      lUltimoTiempo_ = QStringLiteral("00m:00s:00ms");
    } else {
      const rtl::TimeParts t = rtl::DecodeTime(ultimoSpan_);
      lUltimoTiempo_ = QString::number(t.minute) + QStringLiteral("m:") +
                       QString::number(t.second) + QStringLiteral("s:") + QString::number(t.msec) +
                       QStringLiteral("ms");
    }
  }
  return lUltimoTiempo_;
}

const QString& TInfoP50Logic::LTiempoTranscurrido() const {
  if (transcurridoPendiente_) {
    transcurridoPendiente_ = false;
    static const QString kPatron = QStringLiteral("h\"h\":nn\"m\":ss\"s\"");
    lTiempoTranscurrido_ = transcurridoSpan_ < 0 ? QStringLiteral("0h:00m:00s")
                                                 : rtl::FormatDateTime(kPatron, transcurridoSpan_);
  }
  return lTiempoTranscurrido_;
}

void TInfoP50Logic::AsignarNumeroDeErrores(int n) {
  FNumeroDeErroresProducidos = n;
  lNumeroDeErroresProducidos_ = QString::number(n);
  Notify(kInfoP50LNumeroDeErrores);
}

void TInfoP50Logic::MostrarUltimoTiempo(rtl::TDateTime ahora) {
  // The texts wait for a view; a span that comes out negative is shown as zero.
  ultimoSpan_ = std::max(0.0, ahora - FHoraDeInicioItem);
  ultimoPendiente_ = true;
  Notify(kInfoP50LUltimoTiempo);
}

void TInfoP50Logic::MostrarTiempoTranscurrido(rtl::TDateTime ahora) {
  transcurridoSpan_ = std::max(0.0, ahora - FHoraDeInicioTrans);
  transcurridoPendiente_ = true;
  Notify(kInfoP50LTiempoTranscurrido);
}

// Without pResetAll the error count, the run's start time, the buttons and the stop flag carry
// over from before; the item counter, the gauge and the colour start again in both cases.
void TInfoP50Logic::Inicializar(int pCantidadDeRegistros, bool pResetAll) {
  Lote lote(*this);
  const int cantidad = std::max(0, pCantidadDeRegistros);
  // This goes through IniciarItem, which advances the item number and may stamp the run's start.
  // The counter is therefore set to 0 afterwards, and a full reset clears the stamp so that the
  // first real item sets it.
  NombreItemActual(QString());
  // Set before AsignarItemActual, whose pending flag makes the "0 de N" text pick up the new
  // total.
  FItemsAProcesar = cantidad;
  AsignarItemActual(0);
  if (pResetAll) {
    AsignarNumeroDeErrores(0);
    UltimoError(QString());
    ultimoSpan_ = -1;
    transcurridoSpan_ = -1;
    ultimoPendiente_ = true;
    transcurridoPendiente_ = true;
    bSalirEnabled_ = false;
    bDetenerProcesoEnabled_ = true;
    FHoraDeInicioTransAsignada = false;
    // Has to precede the MensajeDelProceso call below, which ignores its text while the flag is
    // false.
    FContinuarProceso = true;
    Notify(kInfoP50LUltimoTiempo | kInfoP50LTiempoTranscurrido | kInfoP50Buttons);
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
  Notify(kInfoP50Gauge | kInfoP50Color | kInfoP50Visible | kInfoP50RunStarted);
  Bombear(true);
}

int TInfoP50Logic::SiguienteItem() const {
  // Wraps like the original's unchecked 32-bit arithmetic instead of overflowing.
  return static_cast<int>(static_cast<unsigned>(FItemActual) + 1u);
}

void TInfoP50Logic::NombreItemActual(const QString& Value) {
  NombreItemActual(Value, SiguienteItem());
}

// Clearing the pending flag keeps the getter from replacing this text with an earlier employee's.
void TInfoP50Logic::NombreItemActual(const QString& Value, int pInRegActu) {
  lNombreItemActual_ = Value;
  nombrePendiente_ = false;
  IniciarItem(pInRegActu);
}

void TInfoP50Logic::IniciarItem(int pInRegActu) {
  Lote lote(*this);
  Notify(kInfoP50LNombreItemActual);
  AsignarItemActual(pInRegActu);
  const rtl::TDateTime ahora = Ahora();
  // The run's clock starts at the first item after a full reset, not at the reset itself, so
  // preparation between the two is not counted.
  if (!FHoraDeInicioTransAsignada) {
    FHoraDeInicioTrans = ahora;
    FHoraDeInicioTransAsignada = true;
  }
  FHoraDeInicioItem = ahora;
  // A click on Stop may be handled here; the caller learns of it through ContinuarProceso.
  Bombear(false);
}

void TInfoP50Logic::EmpleadoActual(double pIdentificacion, const QString& pNombre) {
  AsignarEmpleado(pIdentificacion, QString(), pNombre, SiguienteItem());
}

void TInfoP50Logic::EmpleadoActual(double pIdentificacion, const QString& pNombre, int pInRegActu) {
  AsignarEmpleado(pIdentificacion, QString(), pNombre, pInRegActu);
}

void TInfoP50Logic::EmpleadoActual(double pIdentificacion, const QString& pPrefijo,
                                   const QString& pNombre) {
  AsignarEmpleado(pIdentificacion, pPrefijo, pNombre, SiguienteItem());
}

void TInfoP50Logic::AsignarEmpleado(double pIdentificacion, const QString& pPrefijo,
                                    const QString& pNombre, int pInRegActu) {
  // The identification and the name are joined when a view reads the text. Items repeat
  // the same few texts: what is already held is not taken again.
  idItem_ = pIdentificacion;
  if (!prefijoItem_.isSharedWith(pPrefijo)) prefijoItem_ = pPrefijo;
  if (!nombreItem_.isSharedWith(pNombre)) nombreItem_ = pNombre;
  nombrePendiente_ = true;
  IniciarItem(pInRegActu);
}

// Ending more items than announced leaves the gauge at its maximum. The 64-bit parameter lets
// callers add 1 without overflow.
void TInfoP50Logic::SetGaugeProgress(long long value) {
  gaugeProgress_ = static_cast<int>(std::clamp<long long>(value, gaugeMin_, gaugeMax_));
}

// Needs the new progress already set. With 10 items the step is 51: items 1 to 5 raise red from 0
// to 255, and items 6 to 10 lower green from 255 to 0. Each call moves one step, however far the
// gauge jumped.
void TInfoP50Logic::PasoDeColor() {
  // An empty gauge (no items announced) counts as not past the half.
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
  Lote lote(*this);
  // One reading of the clock serves both texts: the local clock is not cheap to read.
  const rtl::TDateTime ahora = Ahora();
  MostrarUltimoTiempo(ahora);
  MostrarTiempoTranscurrido(ahora);
  SetGaugeProgress(nuevoProgreso);
  PasoDeColor();
  Notify(kInfoP50Gauge | kInfoP50Color);
}

void TInfoP50Logic::ItemActualTerminado() {
  TerminarItem(static_cast<long long>(gaugeProgress_) + 1);
}

void TInfoP50Logic::EmpleadoActualTerminado() { ItemActualTerminado(); }

// The argument is the absolute position of the gauge, not an increment.
void TInfoP50Logic::EmpleadoActualTerminado(int pInRegActu) { TerminarItem(pInRegActu); }

// After a stop request texts are ignored, so the stopping message stays, even through Finalizar.
// EmpezarCierre writes its message directly and is not held back.
void TInfoP50Logic::MensajeDelProceso(const QString& Value) {
  if (!FContinuarProceso) return;
  Lote lote(*this);
  lMensajeDelProceso_ = Value;
  Notify(kInfoP50LMensajeDelProceso);
}

void TInfoP50Logic::UltimoError(const QString& Value) {
  Lote lote(*this);
  if (Value.isEmpty()) {
    lUltimoError_.clear();
    Notify(kInfoP50LUltimoError);
    return;
  }
  // The item's name is taken now, because the next item start replaces it.
  lUltimoError_ = LNombreItemActual() + QStringLiteral(": ") + Value;
  Notify(kInfoP50LUltimoError);
  AsignarNumeroDeErrores(FNumeroDeErroresProducidos + 1);
}

QString TInfoP50Logic::TextoTipo(const QString& pStTipo, const QString& pStEtiqueta) {
  const QString tipo = pStTipo.trimmed();
  if (tipo.isEmpty()) return {};
  QString texto = QStringLiteral("Tipo: ") + tipo;
  const QString etiqueta = pStEtiqueta.trimmed();
  if (!etiqueta.isEmpty()) texto += QStringLiteral(" — ") + etiqueta;
  return texto;
}

void TInfoP50Logic::SetTipoEnProceso(const QString& pStTipo, const QString& pStEtiqueta) {
  const QString texto = TextoTipo(pStTipo, pStEtiqueta);
  if (texto == lTipoEnProceso_) return;
  Lote lote(*this);
  lTipoEnProceso_ = texto;
  Notify(kInfoP50LTipo);
}

// Leaves the gauge where it stood, so a stopped run keeps its partial percentage under the blue
// bar.
void TInfoP50Logic::Finalizar() {
  Lote lote(*this);
  MostrarTiempoTranscurrido(Ahora());
  MensajeDelProceso(QStringLiteral("PROCESO TERMINADO"));
  bSalirEnabled_ = true;
  bDetenerProcesoEnabled_ = false;
  barColor_ = ColorDe(0, 0, 255);
  Notify(kInfoP50Buttons | kInfoP50Color | kInfoP50RunEnded);
}

void TInfoP50Logic::EmpezarCierre(const QString& mensaje) {
  Lote lote(*this);
  lMensajeDelProceso_ = mensaje;
  SetGaugeProgress(gaugeMax_);
  bSalirEnabled_ = false;
  bDetenerProcesoEnabled_ = false;
  Notify(kInfoP50LMensajeDelProceso | kInfoP50Gauge | kInfoP50Buttons);
}

// Replaces the count instead of adding to it, and takes the text without putting an item name in
// front.
void TInfoP50Logic::MostrarErrores(int cantidad, const QString& ultimo) {
  Lote lote(*this);
  lUltimoError_ = ultimo;
  Notify(kInfoP50LUltimoError);
  AsignarNumeroDeErrores(cantidad);
}

// A click comes in while an item start lets the messages through, in the middle of that
// operation; the operation handed its own changes over before the pump, so what the click
// changed goes to the view at once instead of waiting for the item start to end.

void TInfoP50Logic::BDetenerProcesoClick(QObject*) {
  // Comes before the flag is cleared, or MensajeDelProceso would drop it.
  MensajeDelProceso(QStringLiteral("DETENIENDO EL PROCESO..."));
  FContinuarProceso = false;
  Entregar();
  if (OnStopRequested) OnStopRequested();
}

void TInfoP50Logic::BSalirClick(QObject*) {
  if (!shown_) return;
  shown_ = false;
  Notify(kInfoP50Visible);
  Entregar();
}

void TInfoP50Logic::SBVerDetallesClick(QObject*) {
  FVerDetalles = !FVerDetalles;
  // The first click hides the details, since FormCreate turned them on: the client height goes
  // from 181 to 66 and the times box from 60 to 34. The next click restores both.
  const int sign = FVerDetalles ? 1 : -1;
  clientHeight_ += sign * (kPSuperiorHeight + kPSuperior1Height);
  gbTiemposHeight_ += sign * kPSuperior1Height;
  Notify(kInfoP50Layout);
  Entregar();
}

}  // namespace progress
