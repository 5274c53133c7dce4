#pragma once

#include <QColor>
#include <QFont>
#include <QWidget>

namespace ui {

// The sample gauge control the forms use: a horizontal bar from MinValue to MaxValue with
// the percentage done drawn over it. White background, no border. Progress is always kept
// within MinValue..MaxValue; a range that would be inverted is refused.
class TGauge : public QWidget {
  Q_OBJECT
 public:
  explicit TGauge(QWidget* parent = nullptr);

  int MinValue() const { return min_; }
  // Raises rtl::Exception when value > MaxValue().
  void SetMinValue(int value);
  int MaxValue() const { return max_; }
  // Raises rtl::Exception when value < MinValue().
  void SetMaxValue(int value);
  int Progress() const { return progress_; }
  void SetProgress(int value);  // clamped into MinValue..MaxValue
  void AddProgress(int delta);

  QColor ForeColor() const { return fore_; }
  void SetForeColor(const QColor& color);
  QColor BackColor() const { return back_; }
  void SetBackColor(const QColor& color);
  bool ShowText() const { return showText_; }
  void SetShowText(bool show);

  // Whole percent done, 0 when the range is empty.
  int PercentDone() const;

  // The contrast of two colours as the accessibility guidelines measure it (1 to 21), and
  // the colour the percentage takes on a background: black or white, whichever contrasts
  // more.
  static double RelativeLuminance(const QColor& c);
  static double ContrastRatio(const QColor& a, const QColor& b);
  static QColor TextColorOn(const QColor& background);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int min_ = 0;
  int max_ = 100;
  int progress_ = 0;
  QColor fore_ = Qt::black;
  QColor back_ = Qt::white;
  bool showText_ = true;
};

}  // namespace ui
