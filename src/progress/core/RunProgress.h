#pragma once

#include "platform/rtl/FormatSettings.h"
#include "progress/core/InfoP50View.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

namespace progress {

class TInfoP50Logic;

// Where a whole run stands, across the progress windows of its accounting types: the
// movements done of the run's total, the type in progress and its place, the time since
// the run began and the time left, the closing check of the files included. The window and
// the command line's line and log read it alike.
class TAvanceCorrida {
 public:
  using Ticks = std::function<qint64()>;  // monotonic milliseconds

  // The run begins now (when the front starts it, before the movements are read). An empty
  // `ticks` reads the coarse monotonic clock.
  explicit TAvanceCorrida(Ticks ticks = {});

  // The run's size, known once its types are.
  void SetTotales(std::int64_t movimientos, int tipos);
  // A type's progress window opens (its place counts from 1) and ends; the model must
  // outlive the type.
  void EmpezarTipo(const TInfoP50Logic& modelo);
  void TerminarTipo(const TInfoP50Logic& modelo);

  std::int64_t Total() const { return total_; }
  std::int64_t Hechos() const;
  int Tipo() const { return tipo_; }
  int Tipos() const { return tipos_; }
  // Every type is done: the files are being checked and put in place.
  bool EnCierre() const { return tipos_ > 0 && terminados_ >= tipos_; }
  const TInfoP50Logic* ModeloEnCurso() const { return modelo_; }

  qint64 TranscurridoMs() const;
  // Movements per second so far; 0 before the first is done.
  std::int64_t PorSegundo() const;
  // The time left for the whole run, the closing check of the files included; negative
  // while it cannot be told (nothing done yet).
  qint64 RestanteMs() const;

  // "1.234.567 de 3.800.000 movimientos", digits grouped as the locale groups them.
  QString TextoAvance(const rtl::FormatSettings& fs) const;
  // A span as the window shows its times: "0h:01m:05s" (the locale's time separator).
  static QString TextoDuracion(qint64 ms, const rtl::FormatSettings& fs);
  // "Tiempo restante: 0h:01m:05s", or "Tiempo restante: calculando…".
  QString TextoRestante(const rtl::FormatSettings& fs) const;

  // The closing check reads every file back, hashes and parses it and renames the set: on
  // the development machine about a tenth of the time the movements take.
  static constexpr double kFraccionCierre = 0.1;

 private:
  qint64 Ahora() const;

  Ticks ticks_;
  qint64 inicio_;
  std::int64_t total_ = 0;
  int tipos_ = 0;
  int tipo_ = 0;
  int terminados_ = 0;
  std::int64_t hechosAntes_ = 0;  // movements of the types already done
  const TInfoP50Logic* modelo_ = nullptr;
  qint64 finTipos_ = -1;  // when the last type ended
};

// One type's view that keeps the run's progress: the type starts when the view is made and
// ends at its Finalizar (or when its model goes without one); every change goes on to the
// view inside, when there is one.
class TVistaDeAvance : public IInfoP50View {
 public:
  TVistaDeAvance(TAvanceCorrida& avance, const TInfoP50Logic& modelo,
                 std::unique_ptr<IInfoP50View> interior = {});
  ~TVistaDeAvance() override;
  void Changed(unsigned parts, bool repaintNow) override;
  void ProcessMessages(bool force) override;

 private:
  TAvanceCorrida& avance_;
  const TInfoP50Logic& modelo_;
  std::unique_ptr<IInfoP50View> interior_;
};

}  // namespace progress
