// SPDX-License-Identifier: GPL-3.0-or-later
// The text picture scaled into the window: sharp at the whole factor, smooth only for the rest,
// black around, and a few text rows redrawing only the window rows they reach.
#include "platforms/vga/picture_scaler.h"

#include <gtest/gtest.h>

#include <vector>

#include "platforms/vga/vga_text_mode.h"

namespace korvalen::console {
namespace {

constexpr uint32_t kBlack = 0xFF000000;
constexpr uint32_t kWhite = 0xFFFFFFFF;

// Left half black, right half white, and one white row across at text row 100.
std::vector<uint32_t> TwoHalves() {
  std::vector<uint32_t> text(static_cast<size_t>(kTextWidthPx) * kTextHeightPx, kBlack);
  for (int y = 0; y < kTextHeightPx; ++y) {
    for (int x = kTextWidthPx / 2; x < kTextWidthPx; ++x)
      text[static_cast<size_t>(y) * kTextWidthPx + static_cast<size_t>(x)] = kWhite;
  }
  return text;
}

uint8_t Red(uint32_t p) {
  return static_cast<uint8_t>(p >> 16);
}

TEST(PictureScalerTest, TheSmoothStepBlendsOnlyWhereTheWholeFactorEnds) {
  const std::vector<uint32_t> text = TwoHalves();
  PictureScaler scaler;
  scaler.Resize(960, 720, false);  // 4:3 at whole factor 1: 720 columns made 960
  std::vector<uint32_t> window(size_t{960} * 720, 0);
  scaler.DrawAll(text, window);
  const int y = 360;
  // Far from the edge: the halves' own colours; at the edge a grey between, rising left to right.
  EXPECT_EQ(window[static_cast<size_t>(y) * 960 + 100], kBlack);
  EXPECT_EQ(window[static_cast<size_t>(y) * 960 + 900], kWhite);
  int greys = 0;
  for (int x = 1; x < 960; ++x) {
    const uint32_t p = window[static_cast<size_t>(y) * 960 + static_cast<size_t>(x)];
    EXPECT_GE(Red(p), Red(window[static_cast<size_t>(y) * 960 + static_cast<size_t>(x - 1)])) << x;
    if (p != kBlack && p != kWhite) ++greys;
  }
  EXPECT_GE(greys, 1);
  EXPECT_LE(greys, 2);
}

TEST(PictureScalerTest, AroundThePictureIsBlackAndItsPlaceIsTheFit) {
  std::vector<uint32_t> text(static_cast<size_t>(kTextWidthPx) * kTextHeightPx, kWhite);
  PictureScaler scaler;
  scaler.Resize(1600, 1000, false);
  std::vector<uint32_t> window(size_t{1600} * 1000, 0);
  scaler.DrawAll(text, window);
  const PictureFit& fit = scaler.fit();
  for (int y = 0; y < 1000; y += 7) {
    for (int x = 0; x < 1600; x += 7) {
      const bool inside =
          x >= fit.x && x < fit.x + fit.width && y >= fit.y && y < fit.y + fit.height;
      EXPECT_EQ(window[static_cast<size_t>(y) * 1600 + static_cast<size_t>(x)],
                inside ? kWhite : kBlack)
          << x << "," << y;
    }
  }
}

TEST(PictureScalerTest, ChangedTextRowsRedrawOnlyTheWindowRowsTheyReach) {
  std::vector<uint32_t> text = TwoHalves();
  PictureScaler scaler;
  scaler.Resize(1440, 1080, false);  // whole factor 2, then 800 rows made 1080
  std::vector<uint32_t> before(size_t{1440} * 1080, 0);
  scaler.DrawAll(text, before);
  // Text row 100 turns white: only the window rows about 100 * 1080 / 400 change.
  for (int x = 0; x < kTextWidthPx; ++x)
    text[size_t{100} * kTextWidthPx + static_cast<size_t>(x)] = kWhite;
  std::vector<uint32_t> band = before;
  const PixelRect drawn = scaler.DrawRect(text, {0, 100, kTextWidthPx, 1}, band);
  std::vector<uint32_t> whole(size_t{1440} * 1080, 0);
  scaler.DrawAll(text, whole);
  EXPECT_EQ(band, whole);  // the band drawn is all that changed
  EXPECT_GE(drawn.y, 100 * 1080 / 400 - 3);
  EXPECT_LE(drawn.y + drawn.height, 101 * 1080 / 400 + 3);
  EXPECT_GE(drawn.height, 2);
}

TEST(PictureScalerTest, AChangedCellRedrawsOnlyTheWindowPixelsItReaches) {
  struct Case {
    int width, height;
    bool square;
  };
  for (const Case size : {Case{1440, 800, true}, Case{1440, 1080, false}, Case{1000, 700, false}}) {
    std::vector<uint32_t> text = TwoHalves();
    PictureScaler scaler;
    scaler.Resize(size.width, size.height, size.square);
    const size_t pixels = static_cast<size_t>(size.width) * static_cast<size_t>(size.height);
    std::vector<uint32_t> drawn(pixels, 0);
    scaler.DrawAll(text, drawn);
    // One cell on the black half (row 10, column 20) turns white.
    const PixelRect cell{20 * kCellWidthPx, 10 * kCellHeightPx, kCellWidthPx, kCellHeightPx};
    for (int y = cell.y; y < cell.y + cell.height; ++y) {
      for (int x = cell.x; x < cell.x + cell.width; ++x)
        text[static_cast<size_t>(y) * kTextWidthPx + static_cast<size_t>(x)] = kWhite;
    }
    const PixelRect rect = scaler.DrawRect(text, cell, drawn);
    std::vector<uint32_t> whole(pixels, 0);
    scaler.DrawAll(text, whole);
    EXPECT_EQ(drawn, whole) << size.width << "x" << size.height;
    // The rectangle is the cell's place, give or take the pixel the smooth step mixes in.
    const PictureFit& fit = scaler.fit();
    const double sx = static_cast<double>(fit.width) / kTextWidthPx;
    const double sy = static_cast<double>(fit.height) / kTextHeightPx;
    EXPECT_NEAR(rect.x, fit.x + cell.x * sx, 2) << size.width;
    EXPECT_NEAR(rect.width, cell.width * sx, 3) << size.width;
    EXPECT_NEAR(rect.y, fit.y + cell.y * sy, 2) << size.width;
    EXPECT_NEAR(rect.height, cell.height * sy, 3) << size.width;
  }
}

}  // namespace
}  // namespace korvalen::console
