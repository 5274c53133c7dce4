#include "progress/core/RunProgressTerminal.h"

#include "progress/core/InfoP50Logic.h"
#include "progress/core/InfoP50Terminal.h"

#include <QLocale>

#include <algorithm>

namespace progress {

namespace {

constexpr int kMinBarra = 10;
constexpr int kMaxBarra = 50;
// The widest texts of their fields, so that the line keeps its length.
const QString kTipoMasLargo = QStringLiteral("S Seguridad Social");
const QString kResultadoMasLargo = QStringLiteral("Proceso Terminado Exitosamente");

QString Miles(std::int64_t n) {
  return QLocale(QLocale::Spanish, QLocale::Colombia).toString(static_cast<qlonglong>(n));
}

QString Relleno(const QString& texto, int ancho) {
  return texto.size() >= ancho ? texto : texto + QString(ancho - texto.size(), QLatin1Char(' '));
}

QString ALaDerecha(const QString& texto, int ancho) {
  return texto.size() >= ancho ? texto : QString(ancho - texto.size(), QLatin1Char(' ')) + texto;
}

// "Tipo: N — Nómina" as the line shows it: "N Nómina".
QString TipoCorto(const QString& texto) {
  QString t = texto;
  if (t.startsWith(QLatin1String("Tipo: "))) t = t.mid(6);
  t.replace(QStringLiteral(" — "), QStringLiteral(" "));
  for (QChar& c : t)
    if (c.unicode() < 0x20 || c.unicode() == 0x7F) c = u' ';
  return t;
}

QString Duracion(qint64 segundos) {
  const qint64 h = std::min<qint64>(segundos / 3600, 99);
  return QStringLiteral("%1:%2:%3")
      .arg(h, 2, 10, QLatin1Char('0'))
      .arg((segundos / 60) % 60, 2, 10, QLatin1Char('0'))
      .arg(segundos % 60, 2, 10, QLatin1Char('0'));
}

}  // namespace

// A type's window feeds the run's line.
class TBarraCorrida::Vista : public IInfoP50View {
 public:
  Vista(TBarraCorrida& barra, const TInfoP50Logic& modelo) : barra_(barra), modelo_(modelo) {}
  ~Vista() override {
    if (barra_.modelo_ == &modelo_) barra_.modelo_ = nullptr;
  }
  void Changed(unsigned parts, bool) override {
    if (barra_.modelo_ != &modelo_) return;
    barra_.color_ = modelo_.BarColor();
    if (parts & kInfoP50LMensajeDelProceso) {
      const QString m = modelo_.LMensajeDelProceso();
      // The window's own end text is the run's business, not the type's.
      if (!m.isEmpty() && m != QLatin1String("PROCESO TERMINADO")) barra_.mensaje_ = m;
    }
    if (parts & kInfoP50LTipo) barra_.tipoTexto_ = TipoCorto(modelo_.LTipoEnProceso());
    barra_.Dibujar((parts & (kInfoP50RunStarted | kInfoP50RunEnded | kInfoP50LTipo)) != 0);
    // The type's movements count for the run once its window is done with them.
    if (parts & kInfoP50RunEnded) {
      barra_.hechosAntes_ += modelo_.ItemActual();
      barra_.modelo_ = nullptr;
    }
  }
  void ProcessMessages(bool) override {}

 private:
  TBarraCorrida& barra_;
  const TInfoP50Logic& modelo_;
};

TBarraCorrida::TBarraCorrida(Sink sink, int columns, bool trueColor, Ticks ticks, int minIntervalMs)
    : sink_(std::move(sink)),
      columns_(columns),
      trueColor_(trueColor),
      ticks_(std::move(ticks)),
      minIntervalMs_(minIntervalMs),
      inicioMs_(rtl::MonotonicCoarseMs()) {}

TBarraCorrida::~TBarraCorrida() {
  // A run cut short by an error still leaves the prompt on a line of its own.
  if (abierta_ && sink_) sink_(QByteArrayLiteral("\n"));
}

// Asked at every change of the model: the coarse clock, as the window paces itself.
qint64 TBarraCorrida::Ahora() const {
  return ticks_ ? ticks_() : rtl::MonotonicCoarseMs() - inicioMs_;
}

void TBarraCorrida::SetTotales(std::int64_t movimientos, int tipos) {
  total_ = std::max<std::int64_t>(movimientos, 0);
  tipos_ = std::max(tipos, 0);
}

std::unique_ptr<IInfoP50View> TBarraCorrida::VistaDeTipo(const TInfoP50Logic& modelo) {
  if (inicio_ < 0) inicio_ = Ahora();
  ++tipo_;
  modelo_ = &modelo;
  return std::make_unique<Vista>(*this, modelo);
}

void TBarraCorrida::Terminar(const QString& resultado) {
  if (inicio_ < 0) return;  // nothing was drawn
  mensaje_ = resultado;
  final_ = true;
  Dibujar(true);
  abierta_ = false;
  if (sink_) sink_(QByteArrayLiteral("\n"));
}

QByteArray TBarraCorrida::RenderLine() const {
  const std::int64_t hechos =
      std::min(total_, hechosAntes_ + (modelo_ ? modelo_->ItemActual() : 0));
  const qint64 ms = std::max<qint64>(Ahora() - std::max<qint64>(inicio_, 0), 1);
  const std::int64_t porSegundo = hechos * 1000 / ms;
  const qint64 quedan = porSegundo > 0 ? (total_ - hechos) / porSegundo : 0;

  const QString totalTexto = Miles(total_);
  const QString tiposTexto = QString::number(tipos_);
  const QString lugar =
      ALaDerecha(QString::number(std::min(tipo_, tipos_)), tiposTexto.size()) + u'/' + tiposTexto;
  const QString cola = QStringLiteral(" %1/%2 %3 mov/s quedan %4")
                           .arg(ALaDerecha(Miles(hechos), totalTexto.size()), totalTexto,
                                ALaDerecha(Miles(porSegundo), 9), Duracion(quedan));
  const QString cabeza = Relleno(tipoTexto_, kTipoMasLargo.size()) + u' ' + lugar + u' ';
  anchoMensaje_ = std::max<int>({anchoMensaje_, static_cast<int>(mensaje_.size()),
                                 static_cast<int>(kResultadoMasLargo.size())});
  QString mensaje = Relleno(mensaje_, anchoMensaje_) + u' ';

  // The line stops short of the last column: a wrapped line is not redrawn in place.
  int barra = kMaxBarra;
  if (columns_ > 0) {
    const int fijo = static_cast<int>(cabeza.size() + cola.size()) + 2 + 1;
    if (columns_ - fijo - mensaje.size() < kMinBarra) {
      // The last line says how the run ended even when the message had no room: in place
      // of the type and the bar.
      if (final_) return (Relleno(mensaje_, kResultadoMasLargo.size()) + cola).toUtf8();
      mensaje.clear();
    }
    barra = std::clamp(columns_ - fijo - static_cast<int>(mensaje.size()), 0, kMaxBarra);
  }
  const int lleno = total_ > 0 ? static_cast<int>(hechos * barra / total_) : 0;

  QByteArray out = (mensaje + cabeza).toUtf8();
  out += '[';
  AppendBar(out, lleno, barra, trueColor_, color_);
  out += ']';
  out += cola.toUtf8();
  return out;
}

void TBarraCorrida::Dibujar(bool ahora) {
  // Nothing to say before the type has named itself.
  if (tipoTexto_.isEmpty() && !final_) return;
  const qint64 t = Ahora();
  if (!ahora && ultimoDibujo_ >= 0 && t - ultimoDibujo_ < minIntervalMs_) return;
  ultimoDibujo_ = t;
  abierta_ = true;
  if (sink_) sink_('\r' + RenderLine() + "\x1b[K");
}

}  // namespace progress
