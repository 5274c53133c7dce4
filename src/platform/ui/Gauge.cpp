/*
 * Draws a horizontal bar filled in proportion to where the progress lies between two limits, with
 * the percentage centred over it. The setters keep the progress inside the limits and request a
 * repaint only when a value changes. Limits that would cross raise an exception, whereas progress
 * out of range is clamped.
 */
#include "platform/ui/Gauge.h"

#include "platform/rtl/Exception.h"

#include <QPainter>

#include <algorithm>
#include <climits>
#include <cmath>

namespace ui {

namespace {

QString OutOfRange(long long low, long long high) {
  return QStringLiteral("El valor debe estar entre %1 y %2").arg(low).arg(high);
}

}  // namespace

TGauge::TGauge(QWidget* parent) : QWidget(parent) {
  // We paint every pixel ourselves.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void TGauge::SetMinValue(int value) {
  if (value == min_) return;
  // Rejected before anything changes, since std::clamp in SetProgress needs min_ <= max_. Going
  // from 0..100 to 200..300 therefore means setting the maximum first.
  if (value > max_) throw rtl::Exception(OutOfRange(-static_cast<long long>(INT_MAX), max_));
  min_ = value;
  if (progress_ < min_) progress_ = min_;
  update();
}

void TGauge::SetMaxValue(int value) {
  if (value == max_) return;
  if (value < min_) throw rtl::Exception(OutOfRange(min_, INT_MAX));
  max_ = value;
  if (progress_ > max_) progress_ = max_;
  update();
}

void TGauge::SetProgress(int value) {
  value = std::clamp(value, min_, max_);
  if (value == progress_) return;
  progress_ = value;
  update();
}

void TGauge::AddProgress(int delta) {
  // The sum is taken in 64 bits, as an int sum near INT_MAX would overflow before SetProgress
  // could clamp it.
  SetProgress(static_cast<int>(std::clamp(static_cast<long long>(progress_) + delta,
                                          static_cast<long long>(INT_MIN),
                                          static_cast<long long>(INT_MAX))));
}

void TGauge::SetForeColor(const QColor& color) {
  if (color == fore_) return;
  fore_ = color;
  update();
}

void TGauge::SetBackColor(const QColor& color) {
  if (color == back_) return;
  back_ = color;
  update();
}

void TGauge::SetShowText(bool show) {
  if (show == showText_) return;
  showText_ = show;
  update();
}

// The division truncates: 2 of 0..3 gives 66, and 100 appears only at the maximum. Equal limits
// give 0.
int TGauge::PercentDone() const {
  const long long range = static_cast<long long>(max_) - min_;
  if (range <= 0) return 0;
  return static_cast<int>((static_cast<long long>(progress_) - min_) * 100 / range);
}

void TGauge::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QRect all = rect();
  const long long range = static_cast<long long>(max_) - min_;
  // Multiplying before dividing keeps the fraction: 25 of 0..100 on 200 pixels fills 50. The two
  // rectangles cover the whole widget, as the opaque paint attribute requires.
  const int filled =
      range <= 0
          ? 0
          : static_cast<int>((static_cast<long long>(progress_) - min_) * all.width() / range);
  const QRect bar(all.left(), all.top(), filled, all.height());
  const QRect rest(all.left() + filled, all.top(), all.width() - filled, all.height());
  p.fillRect(rest, back_);
  p.fillRect(bar, fore_);
  if (!showText_) return;
  // The text is black or white, whichever reads better on what lies under it: the bar
  // runs through lime, yellow and red, on which the bar's own colours would not read.
  const QString text = QString::number(PercentDone()) + QLatin1Char('%');
  p.setFont(font());
  p.save();
  // The same text is drawn twice in the same place, clipped to each part, so a digit crossing the
  // bar's edge changes colour exactly there.
  p.setClipRect(bar);
  p.setPen(TextColorOn(fore_));
  p.drawText(all, Qt::AlignCenter, text);
  p.restore();
  p.setClipRect(rest);
  p.setPen(TextColorOn(back_));
  p.drawText(all, Qt::AlignCenter, text);
}

double TGauge::RelativeLuminance(const QColor& c) {
  auto lineal = [](double v) {
    v /= 255.0;
    return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * lineal(c.red()) + 0.7152 * lineal(c.green()) + 0.0722 * lineal(c.blue());
}

double TGauge::ContrastRatio(const QColor& a, const QColor& b) {
  const double la = RelativeLuminance(a);
  const double lb = RelativeLuminance(b);
  // The 0.05 keeps the divisor above zero for black; black against white gives 1.05 / 0.05 = 21,
  // in either order.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Pure red has luminance 0.2126, so black scores about 5.25 and white about 4.0, and black is
// chosen. A tie also goes to black.
QColor TGauge::TextColorOn(const QColor& background) {
  // One of the two always reaches 4.58:1 at least.
  return ContrastRatio(Qt::black, background) >= ContrastRatio(Qt::white, background)
             ? QColor(Qt::black)
             : QColor(Qt::white);
}

}  // namespace ui
