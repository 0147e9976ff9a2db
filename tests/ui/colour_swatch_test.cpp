/*
 * Drives a ColourSwatch with the colour dialog replaced by a lambda, so presses, choices and
 * cancels run without a modal window. The fixture installs the lambda before each test and puts
 * the former chooser back after it. What the lambda was opened with and what colourChanged
 * reported collect in vectors, which the tests compare with the swatch's own colour.
 */
#include "ui/colour_swatch.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <vector>

#include "ui/qt_colour.h"

namespace ostrevia {
namespace {

// Puts a chooser in place of the colour dialog: it notes the colour it was opened with and answers
// with `answer` (nothing for a cancel).
class Swatch : public ::testing::Test {
 protected:
  void SetUp() override {
    // The lambda holds `this`, so it must not outlive the fixture: TearDown has to hand back the
    // chooser returned here.
    previous_ = ColourSwatch::SetChooser([this](TColor initial, QWidget* parent) {
      opened_.push_back(initial);
      parents_.push_back(parent);
      return answer_;
    });
    QObject::connect(&swatch_, &ColourSwatch::colourChanged, [this](TColor c) { told_.push_back(c); });
    swatch_.resize(25, 25);
    swatch_.show();
  }
  void TearDown() override { ColourSwatch::SetChooser(std::move(previous_)); }

  void Press(Qt::MouseButton button) {
    QMouseEvent event(QEvent::MouseButtonPress, QPointF(5, 5), swatch_.mapToGlobal(QPointF(5, 5)), button,
                      button, Qt::NoModifier);
    QApplication::sendEvent(&swatch_, &event);
  }

  ColourSwatch::Chooser previous_;
  std::optional<TColor> answer_;
  std::vector<TColor> opened_;
  std::vector<QWidget*> parents_;
  std::vector<TColor> told_;
  // Declared last and so destroyed first, while the vectors its signal handler writes to still
  // exist.
  ColourSwatch swatch_;
};

TEST_F(Swatch, AnyButtonOpensTheChooserAtItsColourAndTakesTheChoice) {
  swatch_.setColour(33023);  // the first pen's design colour
  EXPECT_TRUE(told_.empty());  // loading a swatch tells nobody
  const struct {
    Qt::MouseButton button;
    TColor chosen;
  } cases[] = {{Qt::LeftButton, 0x000000FF}, {Qt::RightButton, 12615808}, {Qt::MiddleButton, 0x00FFFFFF}};
  // Each press must open at the colour the press before it chose: 33023, then 0x000000FF, then
  // 12615808.
  TColor before = 33023;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.chosen);
    answer_ = c.chosen;
    Press(c.button);
    EXPECT_EQ(opened_.back(), before);
    EXPECT_EQ(parents_.back(), &swatch_);
    EXPECT_EQ(swatch_.colour(), c.chosen);
    EXPECT_EQ(told_.back(), c.chosen);
    before = c.chosen;
  }
  EXPECT_EQ(told_.size(), 3u);
}

TEST_F(Swatch, CancelOrTheSameColourLeavesItAsItWas) {
  swatch_.setColour(8421504);
  answer_.reset();
  EXPECT_FALSE(swatch_.chooseColour());
  EXPECT_EQ(swatch_.colour(), 8421504u);
  answer_ = 8421504;
  EXPECT_TRUE(swatch_.chooseColour());  // confirmed, but nothing changed to tell
  EXPECT_EQ(opened_, (std::vector<TColor>{8421504, 8421504}));
  EXPECT_TRUE(told_.empty());
}

TEST_F(Swatch, DisabledSwatchOpensNothing) {
  swatch_.setEnabled(false);
  answer_ = 255;
  Press(Qt::LeftButton);
  EXPECT_TRUE(opened_.empty());
  // Still white, the colour a new swatch starts with: the waiting answer 255 was not taken.
  EXPECT_EQ(swatch_.colour(), 0x00FFFFFFu);
}

TEST_F(Swatch, ShowsItsColour) {
  for (TColor colour : {TColor{0x000000FF}, TColor{0x0000FF00}, TColor{12615808}}) {
    SCOPED_TRACE(colour);
    swatch_.setColour(colour);
    const QImage picture = swatch_.grab().toImage();
    EXPECT_EQ(QColor(picture.pixel(picture.rect().center())), ToQColor(colour));
  }
}

}  // namespace
}  // namespace ostrevia
