#include "progress/core/InfoP50Terminal.h"

#include "progress/core/InfoP50Logic.h"

#include <QtGlobal>

#include <cstdio>

#include <unistd.h>

namespace progress {

namespace {

constexpr int kMaxMensaje = 30;

void Repeat(QByteArray& out, const char* cell, int count) {
  for (int i = 0; i < count; ++i) out += cell;
}

}  // namespace

TInfoP50Terminal::TInfoP50Terminal(const TInfoP50Logic& model, Sink sink,
                                   TInfoP50TerminalOptions options, Ticks ticks)
    : model_(model), sink_(std::move(sink)), options_(options), ticks_(std::move(ticks)) {
  if (options_.barWidth < 1) options_.barWidth = 1;
  timer_.start();
}

TInfoP50Terminal::~TInfoP50Terminal() {
  // A run cut short by an error still leaves the prompt on a line of its own.
  if (lineOpen_ && sink_) sink_(QByteArrayLiteral("\n"));
}

qint64 TInfoP50Terminal::NowMs() const { return ticks_ ? ticks_() : timer_.elapsed(); }

QByteArray TInfoP50Terminal::RenderLine() const {
  QByteArray out;
  QString mensaje = model_.LMensajeDelProceso();
  if (mensaje.size() > kMaxMensaje) mensaje = mensaje.left(kMaxMensaje - 3) + QStringLiteral("...");
  if (!mensaje.isEmpty()) out += mensaje.toUtf8() + ' ';
  const int pct = model_.GaugePercentDone();
  const int filled = pct * options_.barWidth / 100;
  out += '[';
  if (options_.trueColor) {
    const int c = model_.BarColor();
    out += "\x1b[38;2;" + QByteArray::number(c & 0xFF) + ';' + QByteArray::number((c >> 8) & 0xFF) +
           ';' + QByteArray::number((c >> 16) & 0xFF) + 'm';
    Repeat(out, "\xe2\x96\x88", filled);  // full block
    out += "\x1b[0m";
    Repeat(out, "\xc2\xb7", options_.barWidth - filled);  // middle dot
  } else {
    Repeat(out, "#", filled);
    Repeat(out, "-", options_.barWidth - filled);
  }
  out += "] " + model_.LItemActual().toUtf8() + ' ' + QByteArray::number(pct) + "% " +
         model_.LTiempoTranscurrido().toUtf8();
  if (model_.NumeroDeErroresProducidos() > 0)
    out += " errores: " + QByteArray::number(model_.NumeroDeErroresProducidos());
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
  const QByteArray v = qgetenv("COLORTERM").toLower();
  return v == "truecolor" || v == "24bit";
}

InfoP50ViewFactory InfoP50TerminalFactory(std::FILE* stream) {
  return [stream](TInfoP50Logic& model) -> std::unique_ptr<IInfoP50View> {
    if (stream == nullptr || !isatty(fileno(stream))) return nullptr;
    TInfoP50TerminalOptions options;
    options.trueColor = TerminalSupportsTrueColor();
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
