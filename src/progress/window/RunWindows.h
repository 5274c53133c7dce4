#pragma once

#include "progress/core/InfoP50View.h"
#include "progress/core/RunProgress.h"

#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

class QWidget;

namespace progress {

class TFrmInfoP50;

// The progress windows of one run from a window: each type's window shows the type and
// where the whole run stands (the movements done of the run's, the time left, the run's
// elapsed time); after the last type a window of its own says "Verificando y guardando los
// archivos…" until the run is over, with both buttons off: from there on the run has
// nothing left to stop before it puts its files in place.
class TVentanasCorrida {
 public:
  // The run's movements and types, asked when each type's window opens.
  using Totales = std::function<std::pair<std::int64_t, int>()>;

  TVentanasCorrida(QWidget* sobre, Totales totales);
  ~TVentanasCorrida();
  TVentanasCorrida(const TVentanasCorrida&) = delete;
  TVentanasCorrida& operator=(const TVentanasCorrida&) = delete;

  // The views for the run's types; valid while this object lives.
  InfoP50ViewFactory Fabrica();
  // The run is over: the closing window goes.
  void Terminar();
  // An error the run recorded: shown in the window of the type in progress (its count, the
  // last one), and counted for the run's closing window.
  void UltimoError(const QString& texto);

  const TAvanceCorrida& Avance() const { return avance_; }
  // The window after the last type, while it shows; nullptr otherwise.
  TFrmInfoP50* VentanaDeCierre() const { return cierre_.get(); }
  // Called with each window as it opens (the first type's, the closing one): screenshots
  // and tests look at it there.
  std::function<void(TFrmInfoP50&)> OnVentana;

  static const QString& TextoCierre();  // "Verificando y guardando los archivos…"

 private:
  class Vista;
  void AbrirCierre(const TFrmInfoP50& ultima);

  QPointer<QWidget> sobre_;
  Totales totales_;
  TAvanceCorrida avance_;
  std::unique_ptr<TFrmInfoP50> cierre_;
  TInfoP50Logic* modeloEnCurso_ = nullptr;
  int errores_ = 0;
  QString ultimoError_;  // as the type's window showed it
};

}  // namespace progress
