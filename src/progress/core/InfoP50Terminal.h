#pragma once

#include "progress/core/InfoP50View.h"

#include <QByteArray>

#include <cstdio>
#include <functional>

namespace progress {

class TInfoP50Logic;

struct TInfoP50TerminalOptions {
  bool trueColor = false;  // 24-bit ANSI colour for the bar; else a plain '#' bar
  int barWidth = 30;
  int columns = 0;         // width of the terminal; the bar shrinks to fit (0: no limit)
  int minIntervalMs = 50;  // at most about 20 redraws a second
};

// The progress model drawn on one terminal line, for the command line: process message,
// bar in the model's colour, item counter, percentage, elapsed time and errors. The line is
// redrawn in place (carriage return) and ended with a newline at Finalizar.
class TInfoP50Terminal : public IInfoP50View {
 public:
  using Sink = std::function<void(const QByteArray&)>;
  using Ticks = std::function<qint64()>;  // monotonic milliseconds

  // An empty `ticks` uses a monotonic clock of its own.
  TInfoP50Terminal(const TInfoP50Logic& model, Sink sink, TInfoP50TerminalOptions options = {},
                   Ticks ticks = {});
  ~TInfoP50Terminal() override;

  void Changed(unsigned parts, bool repaintNow) override;
  void ProcessMessages(bool) override {}

  // The line as it would be drawn now, without the leading carriage return.
  QByteArray RenderLine() const;

 private:
  void Draw();
  qint64 NowMs() const;

  const TInfoP50Logic& model_;
  Sink sink_;
  TInfoP50TerminalOptions options_;
  Ticks ticks_;
  qint64 inicioMs_ = 0;  // rtl::MonotonicCoarseMs when the line was made
  qint64 lastDraw_ = 0;
  bool drawn_ = false;     // something drawn since the line began
  bool lineOpen_ = false;  // a run's line is on screen without its newline
};

// COLORTERM names truecolor or 24bit, and NO_COLOR is not set.
bool TerminalSupportsTrueColor();
// A bar of `width` cells, `filled` of them full: in the colour (0x00BBGGRR) with 24-bit
// codes, else as '#' and '-'.
void AppendBar(QByteArray& out, int filled, int width, bool trueColor, int color);
// The width of the terminal `stream` is; 80 when it does not say; 0 when it is no terminal.
int TerminalColumns(std::FILE* stream);

// Views on `stream` (standard error for the command line): none at all when the stream is
// not a terminal, so redirected output stays clean. The bar takes 24-bit colour when
// COLORTERM says the terminal has it.
InfoP50ViewFactory InfoP50TerminalFactory(std::FILE* stream = stderr);

}  // namespace progress
