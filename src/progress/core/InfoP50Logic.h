#pragma once

#include "platform/rtl/DateTime.h"
#include "progress/core/InfoP50View.h"

#include <QString>

#include <functional>
#include <memory>

class QObject;

namespace progress {

// The process information window without its widgets: counters, item and run clocks,
// the colour of the bar, the stop flag and the details toggle. The window, the terminal
// bar and the tests read this state back; the owner of a long run drives it.
//
// Choices of ours:
// - A count below 0 in Inicializar is taken as 0 ("0 de 0"): the gauge cannot take a
//   negative maximum, and a run of nothing is what such a caller gets anyway.
// - With 0 items the colour step is 0 (no division by zero): the bar stays green and the
//   gauge reads 0 % while items end, until Finalizar makes it blue.
// - A span that comes out negative (the local clock put back) is shown as zero.
// - Without a view nothing processes window messages; the view decides how often.
class TInfoP50Logic {
 public:
  using Clock = std::function<rtl::TDateTime()>;

  // An empty clock means the local clock, rtl::Now: read at most once per kIntervaloReloj
  // milliseconds of rtl::MonotonicCoarseMs, the time in between carried on from that
  // reading (the local clock converts through the time zone, too dear for every item of a
  // run). A clock given is asked every time. FormCreate runs here.
  explicit TInfoP50Logic(Clock clock = {});
  static constexpr int kIntervaloReloj = 25;
  ~TInfoP50Logic();
  TInfoP50Logic(const TInfoP50Logic&) = delete;
  TInfoP50Logic& operator=(const TInfoP50Logic&) = delete;

  // The view made by `factory` (none when the factory is empty or gives nullptr); it
  // replaces the previous one and lives until the next one or this model's end.
  void AttachView(const InfoP50ViewFactory& factory);
  void SetView(std::unique_ptr<IInfoP50View> view);
  // A view that this model does not own (a window that owns its model); nullptr detaches.
  void SetUnownedView(IInfoP50View* view);
  IInfoP50View* View() const { return view_; }

  void Inicializar(int pCantidadDeRegistros, bool pResetAll);
  void NombreItemActual(const QString& Value);
  void NombreItemActual(const QString& Value, int pInRegActu);
  void EmpleadoActual(double pIdentificacion, const QString& pNombre);
  void EmpleadoActual(double pIdentificacion, const QString& pNombre, int pInRegActu);
  // The name in two parts, a fixed caption and the item's own text, joined only when a view
  // reads it: the same as EmpleadoActual(pIdentificacion, pPrefijo + pNombre).
  void EmpleadoActual(double pIdentificacion, const QString& pPrefijo, const QString& pNombre);
  void ItemActualTerminado();
  void EmpleadoActualTerminado();
  void EmpleadoActualTerminado(int pInRegActu);
  void MensajeDelProceso(const QString& Value);
  void UltimoError(const QString& Value);
  void Finalizar();
  // The items are done and what follows cannot be stopped (the run's files are checked and
  // put in place): the message shows, both buttons are off and the bar stays full.
  void EmpezarCierre(const QString& mensaje);
  // The errors of a whole run in a window of its own: the count and the last one, as
  // UltimoError showed it where it came.
  void MostrarErrores(int cantidad, const QString& ultimo);

  // Names the accounting type the run works on by its code and the label its run gives it:
  // "N" and "Nómina" show "Tipo: N — Nómina"; without a label the code alone; the empty
  // code clears it. Surrounding blanks are ignored.
  void SetTipoEnProceso(const QString& pStTipo, const QString& pStEtiqueta = QString());
  // The caption of a type: "Tipo: N — Nómina".
  static QString TextoTipo(const QString& pStTipo, const QString& pStEtiqueta = QString());

  bool ContinuarProceso() const { return FContinuarProceso; }
  void SetContinuarProceso(bool value) { FContinuarProceso = value; }

  void FormCreate(QObject* Sender = nullptr);
  void BDetenerProcesoClick(QObject* Sender = nullptr);
  void BSalirClick(QObject* Sender = nullptr);
  void SBVerDetallesClick(QObject* Sender = nullptr);

  // Raised by BDetenerProcesoClick after the flag is cleared, so that the owner of the run
  // can stop it; the window itself only keeps its flag.
  std::function<void()> OnStopRequested;

  // --- state, for views and tests ---
  int ItemActual() const { return FItemActual; }
  int ItemsAProcesar() const { return FItemsAProcesar; }
  int NumeroDeErroresProducidos() const { return FNumeroDeErroresProducidos; }
  bool VerDetalles() const { return FVerDetalles; }
  double ColorRojo() const { return FColorRojo; }
  double ColorVerde() const { return FColorVerde; }
  double PasosDeColor() const { return FPasosDeColor; }
  rtl::TDateTime HoraDeInicioTrans() const { return FHoraDeInicioTrans; }

  // The texts of the counters and clocks are made when a view reads them, not at every item:
  // a view repaints a few times a second while a run ends thousands of items.
  const QString& LNombreItemActual() const;
  const QString& LItemActual() const;
  const QString& LMensajeDelProceso() const { return lMensajeDelProceso_; }
  const QString& LUltimoError() const { return lUltimoError_; }
  const QString& LNumeroDeErroresProducidos() const { return lNumeroDeErroresProducidos_; }
  const QString& LUltimoTiempo() const;
  const QString& LTiempoTranscurrido() const;
  const QString& LTipoEnProceso() const { return lTipoEnProceso_; }

  int GaugeMinValue() const { return gaugeMin_; }
  int GaugeMaxValue() const { return gaugeMax_; }
  int GaugeProgress() const { return gaugeProgress_; }
  int GaugePercentDone() const;
  // 24 bits: red in the low byte, green in the middle, blue in the high byte.
  int BarColor() const { return barColor_; }

  bool BSalirEnabled() const { return bSalirEnabled_; }
  bool BDetenerProcesoEnabled() const { return bDetenerProcesoEnabled_; }
  bool PSuperiorVisible() const { return FVerDetalles; }
  bool PSuperior1Visible() const { return FVerDetalles; }
  int ClientHeight() const { return clientHeight_; }
  int GBTiemposHeight() const { return gbTiemposHeight_; }
  static constexpr int kClientWidth = 507;
  static constexpr int kPSuperiorHeight = 89;
  static constexpr int kPSuperior1Height = 26;
  bool Shown() const { return shown_; }

  // A colour from three components: each cut toward zero, low 8 bits kept.
  static int ColorDe(double rojo, double verde, double azul);

 private:
  void IniciarItem(int pInRegActu);
  int SiguienteItem() const;  // the number of the item after the current one
  void AsignarEmpleado(double pIdentificacion, const QString& pPrefijo, const QString& pNombre,
                       int pInRegActu);
  void AsignarItemActual(int n);
  void AsignarNumeroDeErrores(int n);
  void MostrarUltimoTiempo(rtl::TDateTime ahora);
  void MostrarTiempoTranscurrido(rtl::TDateTime ahora);
  void TerminarItem(long long nuevoProgreso);
  void SetGaugeProgress(long long value);
  void PasoDeColor();
  rtl::TDateTime Ahora() const;
  // Changes are gathered while an operation runs and handed to the view when the
  // outermost one ends (or before messages are pumped), so a view never sees half an
  // operation and is called once per operation instead of once per label.
  class Lote;
  void Notify(unsigned parts) { pendiente_ |= parts; }
  void Entregar();
  void Bombear(bool force);

  bool FContinuarProceso = false;
  int FItemActual = 0;
  int FItemsAProcesar = 0;
  bool FHoraDeInicioTransAsignada = false;
  rtl::TDateTime FHoraDeInicioTrans = 0;
  rtl::TDateTime FHoraDeInicioItem = 0;
  int FNumeroDeErroresProducidos = 0;
  bool FVerDetalles = false;
  double FColorRojo = 0;
  double FColorVerde = 0;
  double FPasosDeColor = 0;

  // The item's name as given, or its identification and name still to be joined.
  mutable QString lNombreItemActual_;
  mutable bool nombrePendiente_ = false;
  double idItem_ = 0;
  QString prefijoItem_;
  QString nombreItem_;
  mutable QString lItemActual_;
  mutable bool itemPendiente_ = false;
  // The spans the two clock texts show; negative: the texts of a run that has not begun.
  rtl::TDateTime ultimoSpan_ = -1;
  rtl::TDateTime transcurridoSpan_ = -1;
  mutable bool ultimoPendiente_ = false;
  mutable bool transcurridoPendiente_ = false;
  QString lMensajeDelProceso_;
  QString lUltimoError_;
  QString lNumeroDeErroresProducidos_;
  mutable QString lUltimoTiempo_;
  mutable QString lTiempoTranscurrido_;
  QString lTipoEnProceso_;
  int gaugeMin_ = 0;
  int gaugeMax_ = 0;
  int gaugeProgress_ = 0;
  int barColor_ = 0x00FF00;  // lime
  bool bSalirEnabled_ = true;
  bool bDetenerProcesoEnabled_ = true;
  int clientHeight_ = 181;
  int gbTiemposHeight_ = 60;
  bool shown_ = false;

  unsigned pendiente_ = 0;
  int lote_ = 0;

  Clock clock_;
  bool relojLocal_ = false;              // clock_ is the local clock: read through Ahora's interval
  mutable std::int64_t lecturaMs_ = -1;  // the coarse clock at the last reading
  mutable rtl::TDateTime lectura_ = 0;
  IInfoP50View* view_ = nullptr;
  std::unique_ptr<IInfoP50View> ownedView_;
};

}  // namespace progress
