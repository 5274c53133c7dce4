#include "progress/core/InfoP50Terminal.h"

#include "progress/core/InfoP50Logic.h"

#include <QtGlobal>

#include <algorithm>
#include <cstdio>

#include <sys/ioctl.h>

#include <unistd.h>

namespace progress {

namespace {

constexpr int kMaxMensaje = 30;
constexpr int kMinBarra = 10;  // below this the message gives up its room to the bar

void Repeat(QByteArray& out, const char* cell, int count) {
  for (int i = 0; i < count; ++i) out += cell;
}

}  // namespace

TInfoP50Terminal::TInfoP50Terminal(const TInfoP50Logic& model, Sink sink,
                                   TInfoP50TerminalOptions options, Ticks ticks)
    : model_(model), sink_(std::move(sink)), options_(options), ticks_(std::move(ticks)) {
  if (options_.barWidth < 1) options_.barWidth = 1;
  inicioMs_ = rtl::MonotonicCoarseMs();
}

TInfoP50Terminal::~TInfoP50Terminal() {
  // A run cut short by an error still leaves the prompt on a line of its own.
  if (lineOpen_ && sink_) sink_(QByteArrayLiteral("\n"));
}

// Asked at every change of the model: the coarse clock, as the window paces itself.
qint64 TInfoP50Terminal::NowMs() const {
  return ticks_ ? ticks_() : rtl::MonotonicCoarseMs() - inicioMs_;
}

QByteArray TInfoP50Terminal::RenderLine() const {
  const int pct = model_.GaugePercentDone();
  QString cola = QStringLiteral("] ") + model_.LItemActual() + QLatin1Char(' ') +
                 QString::number(pct) + QStringLiteral("% ") + model_.LTiempoTranscurrido();
  if (model_.NumeroDeErroresProducidos() > 0)
    cola += QStringLiteral(" errores: ") + QString::number(model_.NumeroDeErroresProducidos());
  QString mensaje = model_.LMensajeDelProceso();
  // Control characters would move the cursor and spoil the line drawn in place.
  for (QChar& ch : mensaje)
    if (ch.unicode() < 0x20 || ch.unicode() == 0x7F) ch = u' ';
  if (mensaje.size() > kMaxMensaje) mensaje = mensaje.left(kMaxMensaje - 3) + QStringLiteral("...");
  if (!mensaje.isEmpty()) mensaje += QLatin1Char(' ');

  // The line must not reach the last column: a wrapped line is not redrawn in place.
  int ancho = options_.barWidth;
  if (options_.columns > 0) {
    const int libre = options_.columns - 1 - 1 - static_cast<int>(cola.size());
    if (libre - mensaje.size() < kMinBarra) mensaje.clear();
    ancho = std::clamp(libre - static_cast<int>(mensaje.size()), 0, options_.barWidth);
  }

  QByteArray out = mensaje.toUtf8();
  out += '[';
  AppendBar(out, pct * ancho / 100, ancho, options_.trueColor, model_.BarColor());
  out += cola.toUtf8();
  return out;
}

void TInfoP50Terminal::Draw() {
  lastDraw_ = NowMs();
  drawn_ = true;
  lineOpen_ = true;
  if (sink_) sink_('\r' + RenderLine() + "\x1b[K");
}

void TInfoP50Terminal::Changed(unsigned parts, bool) {
  if (parts & kInfoP50RunStarted) {
    Draw();
    return;
  }
  if (parts & kInfoP50RunEnded) {
    if (!lineOpen_) return;
    Draw();
    lineOpen_ = false;
    if (sink_) sink_(QByteArrayLiteral("\n"));
    return;
  }
  if (!lineOpen_) return;  // between runs there is nothing to draw
  if (!drawn_ || NowMs() - lastDraw_ >= options_.minIntervalMs) Draw();
}

bool TerminalSupportsTrueColor() {
  // NO_COLOR, set to anything, asks for no colour at all.
  if (!qgetenv("NO_COLOR").isEmpty()) return false;
  const QByteArray v = qgetenv("COLORTERM").toLower();
  return v == "truecolor" || v == "24bit";
}

void AppendBar(QByteArray& out, int filled, int width, bool trueColor, int color) {
  if (trueColor) {
    out += "\x1b[38;2;" + QByteArray::number(color & 0xFF) + ';' +
           QByteArray::number((color >> 8) & 0xFF) + ';' +
           QByteArray::number((color >> 16) & 0xFF) + 'm';
    Repeat(out, "\xe2\x96\x88", filled);  // full block
    out += "\x1b[0m";
    Repeat(out, "\xc2\xb7", width - filled);  // middle dot
  } else {
    Repeat(out, "#", filled);
    Repeat(out, "-", width - filled);
  }
}

int TerminalColumns(std::FILE* stream) {
  if (stream == nullptr || !isatty(fileno(stream))) return 0;
  winsize size{};
  return ioctl(fileno(stream), TIOCGWINSZ, &size) == 0 && size.ws_col > 0 ? size.ws_col : 80;
}

InfoP50ViewFactory InfoP50TerminalFactory(std::FILE* stream) {
  return [stream](TInfoP50Logic& model) -> std::unique_ptr<IInfoP50View> {
    const int columns = TerminalColumns(stream);
    if (columns == 0) return nullptr;
    TInfoP50TerminalOptions options;
    options.trueColor = TerminalSupportsTrueColor();
    options.columns = columns;
    return std::make_unique<TInfoP50Terminal>(
        model,
        [stream](const QByteArray& bytes) {
          std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
          std::fflush(stream);
        },
        options);
  };
}

}  // namespace progress
