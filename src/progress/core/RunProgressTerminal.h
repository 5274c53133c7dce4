#pragma once

#include "progress/core/InfoP50View.h"
#include "progress/core/RunProgress.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

namespace progress {

class TInfoP50Logic;

// One terminal line for a whole run of several accounting types, for the command line:
// the process message, the type in progress and its place ("N Nómina 2/3"), a bar of the
// whole run in the model's colour, the movements done of the total, movements per second
// and the time left (the closing check of the files included). Every field keeps its width,
// so the bar keeps its length for the whole run; the line never reaches the terminal's last
// column: where there is no room the message goes first, then the bar shrinks, the speed
// and the type's name go, and the bar itself, so that a narrow terminal still reads the
// place, the count and the time left on one line. The last line shows the run's outcome.
class TBarraCorrida {
 public:
  using Sink = std::function<void(const QByteArray&)>;
  using Ticks = std::function<qint64()>;  // monotonic milliseconds

  TBarraCorrida(Sink sink, int columns, bool trueColor, Ticks ticks = {}, int minIntervalMs = 100);
  ~TBarraCorrida();
  TBarraCorrida(const TBarraCorrida&) = delete;
  TBarraCorrida& operator=(const TBarraCorrida&) = delete;

  // The first line, at once, before the movements are read: "Leyendo los movimientos…".
  void Empezar();
  // The run's size, known once its types are.
  void SetTotales(std::int64_t movimientos, int tipos);
  const TAvanceCorrida& Avance() const { return avance_; }
  // The view of one type's progress window; the type's place counts from 1.
  std::unique_ptr<IInfoP50View> VistaDeTipo(const TInfoP50Logic& modelo);
  // Draws the last line with the outcome in place of the message, and ends it.
  void Terminar(const QString& resultado);

  // The line as it would be drawn now, without the carriage return.
  QByteArray RenderLine() const;

 private:
  class Vista;
  void Dibujar(bool ahora);
  qint64 Ahora() const;

  Sink sink_;
  int columns_;
  bool trueColor_;
  Ticks ticks_;
  int minIntervalMs_;
  qint64 inicioMs_;  // rtl::MonotonicCoarseMs when the bar was made

  TAvanceCorrida avance_;
  QString mensaje_;
  QString tipoTexto_;
  int color_ = 0;
  mutable int anchoMensaje_ = 0;  // the widest message so far: the line keeps its length
  qint64 ultimoDibujo_ = -1;
  bool abierta_ = false;
  bool final_ = false;  // the outcome is in
};

}  // namespace progress
