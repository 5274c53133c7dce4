#pragma once

#include "progress/core/InfoP50Logic.h"
#include "progress/core/InfoP50View.h"
#include "progress/core/RunProgress.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

class QGroupBox;
class QLabel;
class QPushButton;

namespace ui {
class TGauge;
}

namespace progress {

// The process information window (FrmInfoP50): a modeless window with a fixed
// border that shows a TInfoP50Logic. Every change of the model reaches the screen at
// once (the changed labels are repainted on the spot), but never more than about 30
// times a second: a run of a million movements would otherwise spend more time painting
// than exporting. The model itself stays exact per item; the latest state is shown as
// soon as the interval has passed, and pending window messages are let through at least
// that often while items start, so that the stop button keeps answering. Other windows
// of the application take input then too; the form that starts a run keeps its own
// Accept button off until the run is over, rather than this window shutting them out.
class TFrmInfoP50 : public QWidget, public IInfoP50View {
  Q_OBJECT
 public:
  using Ticks = std::function<qint64()>;  // monotonic milliseconds

  static constexpr int kIntervaloMs = 33;        // about 30 repaints a second at most
  static constexpr int kAlturaTituloGrupo = 15;  // client area of GBTiempos below its caption

  // A window over a model that its caller owns. It does not attach itself: the model takes
  // it with SetView and owns it from then on, which is what InfoP50WindowFactory does. An
  // empty `ticks` uses a monotonic clock of its own.
  explicit TFrmInfoP50(TInfoP50Logic& model, Ticks ticks = {});
  // A window with a model of its own, read through `clock` (rtl::Now when empty).
  explicit TFrmInfoP50(QWidget* parent = nullptr, TInfoP50Logic::Clock clock = {},
                       Ticks ticks = {});
  ~TFrmInfoP50() override;

  TInfoP50Logic& Model() { return *model_; }
  const TInfoP50Logic& Model() const { return *model_; }

  // The window's operations, passed to its model.
  void Inicializar(int pCantidadDeRegistros, bool pResetAll) {
    model_->Inicializar(pCantidadDeRegistros, pResetAll);
  }
  void NombreItemActual(const QString& Value) { model_->NombreItemActual(Value); }
  void NombreItemActual(const QString& Value, int pInRegActu) {
    model_->NombreItemActual(Value, pInRegActu);
  }
  void EmpleadoActual(double pIdentificacion, const QString& pNombre) {
    model_->EmpleadoActual(pIdentificacion, pNombre);
  }
  void EmpleadoActual(double pIdentificacion, const QString& pNombre, int pInRegActu) {
    model_->EmpleadoActual(pIdentificacion, pNombre, pInRegActu);
  }
  void ItemActualTerminado() { model_->ItemActualTerminado(); }
  void EmpleadoActualTerminado() { model_->EmpleadoActualTerminado(); }
  void EmpleadoActualTerminado(int pInRegActu) { model_->EmpleadoActualTerminado(pInRegActu); }
  void MensajeDelProceso(const QString& Value) { model_->MensajeDelProceso(Value); }
  void UltimoError(const QString& Value) { model_->UltimoError(Value); }
  void Finalizar() { model_->Finalizar(); }
  bool ContinuarProceso() const { return model_->ContinuarProceso(); }
  void SetContinuarProceso(bool value) { model_->SetContinuarProceso(value); }

  // IInfoP50View
  void Changed(unsigned parts, bool repaintNow) override;
  void ProcessMessages(bool force) override;

  // Puts every change held back by the interval on screen now.
  void Refrescar();

  // Where the whole run stands, shown under the times: "1.234.567 de 3.800.000
  // movimientos" and the time left, the elapsed time then counting from the run's start.
  // The window grows by the row; without it the window keeps its designed layout. Not
  // owned: it outlives the window.
  void SetAvance(const TAvanceCorrida* avance);

  // The window the progress window opens over (centred on it); the screen when none.
  // Not owned; a window that goes first is simply not followed.
  void SetSobre(QWidget* ventana);
  // Asked when Escape is pressed during a run; true stops it as "Detener Proceso" does.
  // Empty: a question box "¿Desea detener el proceso?" (tests answer for the user).
  std::function<bool()> ConfirmarDetener;

  // Controls, under the names the window gives them.
  QWidget* PSuperior = nullptr;
  QLabel* LNombreItemActual = nullptr;
  QLabel* LItemActual = nullptr;
  QLabel* LMensaje = nullptr;
  QLabel* LMensajeDelProceso = nullptr;
  QLabel* LUltimo = nullptr;
  QLabel* LUltimoError = nullptr;
  QLabel* LErrores = nullptr;
  QLabel* LNumeroDeErroresProducidos = nullptr;
  QGroupBox* GBTiempos = nullptr;
  QWidget* PSuperior1 = nullptr;
  QLabel* LUltimoT = nullptr;
  QLabel* LTmpTrn = nullptr;
  QLabel* LUltimoTiempo = nullptr;
  QLabel* LTiempoTranscurrido = nullptr;
  QWidget* PInferior1 = nullptr;
  ui::TGauge* GBarraDeAvance = nullptr;
  QWidget* PInferior = nullptr;
  QPushButton* SBVerDetalles = nullptr;
  QPushButton* BDetenerProceso = nullptr;
  QPushButton* BSalir = nullptr;
  QLabel* LTipoEnProceso = nullptr;  // "Tipo: N — Nómina", in PInferior
  // The run's row (SetAvance): the movements done of the run's and the time left.
  QWidget* PCorrida = nullptr;
  QLabel* LAvanceCorrida = nullptr;
  QLabel* LTiempoRestante = nullptr;
  static constexpr int kAlturaPCorrida = 18;

 signals:
  // "Detener Proceso" was pressed (after the model's flag was cleared).
  void StopRequested();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void CrearControles();
  void Acomodar();
  void Volcar(unsigned parts);
  void Centrar();
  qint64 AhoraMs() const;
  void BDetenerProcesoClick();
  bool PreguntarDetener();

  void MostrarAvance();

  const TAvanceCorrida* avance_ = nullptr;
  std::unique_ptr<TInfoP50Logic> ownModel_;
  TInfoP50Logic* model_ = nullptr;
  QPointer<QWidget> sobre_;
  Ticks ticks_;
  QTimer diferido_;  // shows held-back changes once the event loop runs
  unsigned pendiente_ = 0;
  qint64 ultimoVolcado_ = 0;
  qint64 ultimoBombeo_ = 0;
  bool volcadoAlguna_ = false;
  bool bombeoAlguna_ = false;
  bool diferidoEnCurso_ = false;  // diferido_ started and not yet fired
};

// Views that are process information windows, for a run's owner that has a display;
// each opens centred over `sobre` (the screen when null or gone).
InfoP50ViewFactory InfoP50WindowFactory(QWidget* sobre = nullptr);

}  // namespace progress
