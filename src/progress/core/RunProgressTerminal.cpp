#include "progress/core/RunProgressTerminal.h"

#include "progress/core/InfoP50Logic.h"
#include "progress/core/InfoP50Terminal.h"

#include <QLocale>

#include <algorithm>
#include <limits>
#include <vector>

namespace progress {

namespace {

constexpr int kMinBarra = 10;
constexpr int kMaxBarra = 50;
// The widest texts of their fields, so that the line keeps its length.
const QString kTipoMasLargo = QStringLiteral("S Seguridad Social");
const QString kResultadoMasLargo = QStringLiteral("Proceso Terminado Exitosamente");
const QString kLeyendo = QStringLiteral("Leyendo los movimientos…");
const QString kCierre = QStringLiteral("Verificando y guardando los archivos…");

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
  Vista(TBarraCorrida& barra, const TInfoP50Logic& modelo) : barra_(barra), modelo_(modelo) {
    barra_.avance_.EmpezarTipo(modelo_);
    // The movements are read: the type's own message takes the place of the first one.
    if (barra_.mensaje_ == kLeyendo) barra_.mensaje_.clear();
  }
  ~Vista() override { barra_.avance_.TerminarTipo(modelo_); }
  void Changed(unsigned parts, bool) override {
    if (barra_.avance_.ModeloEnCurso() != &modelo_) return;
    barra_.color_ = modelo_.BarColor();
    if (parts & kInfoP50LMensajeDelProceso) {
      const QString m = modelo_.LMensajeDelProceso();
      // The window's own end text is the run's business, not the type's.
      if (!m.isEmpty() && m != QLatin1String("PROCESO TERMINADO")) barra_.mensaje_ = m;
    }
    if (parts & kInfoP50LTipo) barra_.tipoTexto_ = TipoCorto(modelo_.LTipoEnProceso());
    // The type's movements count for the run once its window is done with them; after the
    // last type the files are checked and put in place.
    if (parts & kInfoP50RunEnded) {
      barra_.avance_.TerminarTipo(modelo_);
      if (barra_.avance_.EnCierre()) barra_.mensaje_ = kCierre;
    }
    barra_.Dibujar((parts & (kInfoP50RunStarted | kInfoP50RunEnded | kInfoP50LTipo)) != 0);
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
      inicioMs_(rtl::MonotonicCoarseMs()),
      avance_([this] { return Ahora(); }) {}

TBarraCorrida::~TBarraCorrida() {
  // A run cut short by an error still leaves the prompt on a line of its own.
  if (abierta_ && sink_) sink_(QByteArrayLiteral("\n"));
}

// Asked at every change of the model: the coarse clock, as the window paces itself.
qint64 TBarraCorrida::Ahora() const {
  return ticks_ ? ticks_() : rtl::MonotonicCoarseMs() - inicioMs_;
}

void TBarraCorrida::Empezar() {
  mensaje_ = kLeyendo;
  Dibujar(true);
}

void TBarraCorrida::SetTotales(std::int64_t movimientos, int tipos) {
  avance_.SetTotales(movimientos, tipos);
}

std::unique_ptr<IInfoP50View> TBarraCorrida::VistaDeTipo(const TInfoP50Logic& modelo) {
  return std::make_unique<Vista>(*this, modelo);
}

void TBarraCorrida::Terminar(const QString& resultado) {
  if (!abierta_ && avance_.Tipo() == 0) return;  // nothing was drawn
  mensaje_ = resultado;
  final_ = true;
  Dibujar(true);
  abierta_ = false;
  if (sink_) sink_(QByteArrayLiteral("\n"));
}

QByteArray TBarraCorrida::RenderLine() const {
  const std::int64_t total = avance_.Total();
  const std::int64_t hechos = avance_.Hechos();
  const int tipos = avance_.Tipos();
  const qint64 restante = avance_.RestanteMs();
  // Before the first type: the message and the time since the run began.
  if (avance_.Tipo() == 0 && !final_) {
    const QString l = mensaje_ + u' ' + Duracion(avance_.TranscurridoMs() / 1000);
    return (columns_ > 1 ? l.left(columns_ - 1) : l).toUtf8();
  }

  const QString totalTexto = Miles(total);
  const QString tiposTexto = QString::number(tipos);
  const QString lugar =
      ALaDerecha(QString::number(std::min(avance_.Tipo(), tipos)), tiposTexto.size()) + u'/' +
      tiposTexto;
  const QString cuenta =
      QStringLiteral(" %1/%2").arg(ALaDerecha(Miles(hechos), totalTexto.size()), totalTexto);
  const QString velocidad =
      QStringLiteral(" %1 mov/s").arg(ALaDerecha(Miles(avance_.PorSegundo()), 9));
  const QString quedan =
      QStringLiteral(" quedan %1").arg(Duracion(restante < 0 ? 0 : restante / 1000));
  const QString tipo = Relleno(tipoTexto_, kTipoMasLargo.size()) + u' ';
  anchoMensaje_ = std::max<int>({anchoMensaje_, static_cast<int>(mensaje_.size()),
                                 static_cast<int>(kResultadoMasLargo.size()),
                                 static_cast<int>(kCierre.size())});
  const QString mensaje = Relleno(mensaje_, anchoMensaje_) + u' ';
  // The last line says how the run ended, in place of the type when there is no room for
  // both.
  const QString resultado = Relleno(mensaje_, kResultadoMasLargo.size()) + u' ';

  // The richest layout that fits; the line stops short of the last column, since a line
  // that wraps is not redrawn in place.
  struct Forma {
    QString cabeza;  // before the bar
    bool barra;
    QString cola;  // after the bar
  };
  const QString completa = cuenta + velocidad + quedan;
  const std::vector<Forma> formas =
      final_ ? std::vector<Forma>{{mensaje + tipo + lugar + u' ', true, completa},
                                  {resultado + lugar + u' ', true, completa},
                                  {resultado + lugar + u' ', true, cuenta + quedan},
                                  {resultado.trimmed(), false, cuenta + quedan},
                                  {resultado.trimmed(), false, cuenta}}
             : std::vector<Forma>{{mensaje + tipo + lugar + u' ', true, completa},
                                  {tipo + lugar + u' ', true, completa},
                                  {tipo + lugar + u' ', true, cuenta + quedan},
                                  {lugar + u' ', true, cuenta + quedan},
                                  {lugar, false, cuenta + quedan},
                                  {QString(), false, cuenta.mid(1) + quedan}};
  const int ancho = columns_ > 0 ? columns_ - 1 : std::numeric_limits<int>::max();
  for (const Forma& f : formas) {
    const int fijo = static_cast<int>(f.cabeza.size() + f.cola.size()) + (f.barra ? 2 : 0);
    const int barra = f.barra ? std::min(ancho - fijo, kMaxBarra) : 0;
    if (fijo > ancho || (f.barra && barra < kMinBarra)) continue;
    const int lleno = total > 0 ? static_cast<int>(hechos * barra / total) : 0;
    QByteArray out = f.cabeza.toUtf8();
    if (f.barra) {
      out += '[';
      AppendBar(out, lleno, barra, trueColor_, color_);
      out += ']';
    }
    out += f.cola.toUtf8();
    return out;
  }
  // Narrower than any layout: what comes first, cut at the edge.
  const QString corta = final_ ? mensaje_ : cuenta.mid(1) + quedan;
  return corta.left(std::max(ancho, 0)).toUtf8();
}

void TBarraCorrida::Dibujar(bool ahora) {
  // Nothing to say before the run has begun, nor while its first type has not named itself.
  if (!final_ && (tipoTexto_.isEmpty() && (mensaje_.isEmpty() || avance_.Tipo() > 0))) return;
  const qint64 t = Ahora();
  if (!ahora && ultimoDibujo_ >= 0 && t - ultimoDibujo_ < minIntervalMs_) return;
  ultimoDibujo_ = t;
  abierta_ = true;
  if (sink_) sink_('\r' + RenderLine() + "\x1b[K");
}

}  // namespace progress
