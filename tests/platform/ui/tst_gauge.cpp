/*
 * Checks a progress gauge from its numbers to its pixels. The first tests set a range and a
 * progress and expect the progress to stay inside it, the percentage to follow, and the extremes
 * of int to cause no overflow. The later ones grab the widget as an image and read colours from it
 * to verify the filled share, the missing border and the contrast of the percentage text.
 */
#include "platform/rtl/Exception.h"
#include "platform/ui/Gauge.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPixmap>

#include <climits>

namespace {

using ui::TGauge;

TEST(Gauge, DefaultsAreAWhiteBarWithPercentageText) {
  TGauge g;
  EXPECT_EQ(g.MinValue(), 0);
  EXPECT_EQ(g.MaxValue(), 100);
  EXPECT_EQ(g.Progress(), 0);
  EXPECT_EQ(g.BackColor(), QColor(Qt::white));
  EXPECT_TRUE(g.ShowText());
}

TEST(Gauge, ProgressIsKeptWithinTheRange) {
  // Percentages are cut, not rounded up: 1 of 3 gives 33. The empty range 0..0 must give 0 without
  // dividing by zero. In the last row the span is 4294967295, too large for an int, so the
  // arithmetic needs a wider type to arrive at 50.
  struct {
    int min, max, set, esperado, porcentaje;
  } casos[] = {
      {0, 10, 5, 5, 50},
      {0, 10, 11, 10, 100},
      {0, 10, -1, 0, 0},
      {0, 3, 1, 1, 33},
      {0, 0, 7, 0, 0},
      {-10, 10, 0, 0, 50},
      {0, INT_MAX, INT_MAX, INT_MAX, 100},
      {INT_MIN, INT_MAX, 0, 0, 50},
  };
  for (const auto& c : casos) {
    TGauge g;
    // The maximum goes first; every one in the table is at least the default minimum of 0, so the
    // range is not inverted along the way.
    g.SetMaxValue(c.max);
    g.SetMinValue(c.min);
    g.SetProgress(c.set);
    EXPECT_EQ(g.Progress(), c.esperado) << c.min << ".." << c.max << " <- " << c.set;
    EXPECT_EQ(g.PercentDone(), c.porcentaje) << c.min << ".." << c.max << " <- " << c.set;
  }
}

TEST(Gauge, AddProgressStopsAtTheEndsWithoutOverflow) {
  TGauge g;
  g.SetMaxValue(INT_MAX);
  g.SetProgress(INT_MAX - 1);
  // Adding in plain int would overflow here, so the sum has to be limited some other way.
  g.AddProgress(5);
  EXPECT_EQ(g.Progress(), INT_MAX);
  // INT_MAX plus INT_MIN is -1, which is below the minimum and becomes 0.
  g.AddProgress(INT_MIN);
  EXPECT_EQ(g.Progress(), 0);
}

TEST(Gauge, InvertedRangeIsRefusedAndNarrowingClampsProgress) {
  TGauge g;
  g.SetProgress(80);
  g.SetMaxValue(50);
  EXPECT_EQ(g.Progress(), 50);
  // A refused limit must leave the old one in force, as the next line checks.
  EXPECT_THROW(g.SetMaxValue(-1), rtl::Exception);
  EXPECT_EQ(g.MaxValue(), 50);
  g.SetMinValue(20);
  g.SetProgress(0);
  EXPECT_EQ(g.Progress(), 20);
  EXPECT_THROW(g.SetMinValue(51), rtl::Exception);
  EXPECT_EQ(g.MinValue(), 20);
  g.SetMaxValue(20);  // an empty range is allowed
  EXPECT_EQ(g.PercentDone(), 0);
}

TEST(Gauge, PaintsTheDoneShareInForeColourAndTheRestInWhite) {
  TGauge g;
  g.resize(200, 12);
  g.SetForeColor(QColor(255, 127, 0));
  g.SetMaxValue(4);
  g.SetProgress(1);  // a quarter: 50 pixels
  const QImage img = g.grab().toImage();
  // Positions are given in widget units; on a scaled display the image has more pixels, and this
  // factor converts between them.
  const qreal r = img.devicePixelRatio();
  EXPECT_EQ(img.pixelColor(QPoint(2, 6) * r), QColor(255, 127, 0));
  // The samples at 48 and 52 lie on either side of the edge at 50.
  EXPECT_EQ(img.pixelColor(QPoint(48, 1) * r), QColor(255, 127, 0));
  EXPECT_EQ(img.pixelColor(QPoint(52, 1) * r), QColor(Qt::white));
  EXPECT_EQ(img.pixelColor(QPoint(198, 6) * r), QColor(Qt::white));
  // No border: the corners are the bar and the background themselves.
  EXPECT_EQ(img.pixelColor(QPoint(0, 0)), QColor(255, 127, 0));
  EXPECT_EQ(img.pixelColor(QPoint(img.width() - 1, img.height() - 1)), QColor(Qt::white));
  // The percentage is written in the middle.
  bool texto = false;
  for (int x = 80; x < 120 && !texto; ++x)
    for (int y = 0; y < 12 && !texto; ++y)
      texto = img.pixelColor(QPoint(x, y) * r) != QColor(Qt::white);
  EXPECT_TRUE(texto);
  // The bar ends at 50, so without text everything between 80 and 120 must be white.
  g.SetShowText(false);
  const QImage sin = g.grab().toImage();
  for (int x = 80; x < 120; ++x) EXPECT_EQ(sin.pixelColor(QPoint(x, 6) * r), QColor(Qt::white));
}

}  // namespace

namespace {

// The percentage over every colour the progress window gives the bar, and over the white
// rest: at least 4.5:1 measured on the painted pixels, not on the chosen pen alone.
TEST(Gauge, PercentageReadsOnEveryColourOfTheBar) {
  const QColor colores[] = {QColor(0, 255, 0),   QColor(127, 255, 0), QColor(255, 255, 0),
                            QColor(255, 127, 0), QColor(255, 0, 0),   QColor(170, 0, 0),
                            QColor(170, 85, 0),  QColor(0, 0, 0),     QColor(0, 0, 255)};
  for (const QColor& c : colores) {
    EXPECT_GE(TGauge::ContrastRatio(TGauge::TextColorOn(c), c), 4.5) << c.name().toStdString();
    TGauge g;
    g.resize(200, 14);
    QFont f = g.font();
    // A fixed pixel size keeps the strokes alike whatever the default font size is.
    f.setPixelSize(12);
    g.setFont(f);
    g.SetForeColor(c);
    g.SetMaxValue(1);
    g.SetProgress(1);  // full: the text lies on the bar
    const QImage img = g.grab().toImage();
    // One is the lowest possible ratio, that of a colour against itself. On a full bar the plain
    // pixels give just that, so a higher value comes from the text.
    double mejor = 1;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x)
        mejor = std::max(mejor, TGauge::ContrastRatio(img.pixelColor(x, y), c));
    EXPECT_GE(mejor, 4.5) << c.name().toStdString();
  }
  EXPECT_EQ(TGauge::TextColorOn(Qt::white), QColor(Qt::black));
  // Black on white is the top of the scale: (1 + 0.05) / (0 + 0.05) = 21.
  EXPECT_NEAR(TGauge::ContrastRatio(Qt::black, Qt::white), 21.0, 1e-9);
}

}  // namespace
