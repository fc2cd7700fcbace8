// The over and behind operators in both depths: worked cases, the copy cases,
// aliasing of the output with either input, and value ranges over a sweep.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "raster/blend.h"
#include "raster/pixel_traits.h"

namespace brivane {

namespace {

template <class Pixel>
bool Same(const Pixel& a, const Pixel& b) {
  return a.alpha == b.alpha && a.red == b.red && a.green == b.green && a.blue == b.blue;
}

template <class Pixel>
std::string Show(const Pixel& p) {
  return "(" + std::to_string(p.alpha) + ", " + std::to_string(p.red) + ", " +
         std::to_string(p.green) + ", " + std::to_string(p.blue) + ")";
}

template <class Pixel>
struct BlendCase {
  const char* name;
  void (*blend)(const Pixel*, const Pixel*, Pixel*);
  Pixel top, bottom, expected;
};

// Runs one case with a separate output, with the output on the bottom pixel
// (as the rasteriser calls it) and with the output on the top pixel.
template <class Pixel>
void CheckCase(const BlendCase<Pixel>& c) {
  SCOPED_TRACE(c.name);
  Pixel separate{};
  c.blend(&c.top, &c.bottom, &separate);
  EXPECT_TRUE(Same(separate, c.expected)) << Show(separate) << " != " << Show(c.expected);

  Pixel onBottom = c.bottom;
  c.blend(&c.top, &onBottom, &onBottom);
  EXPECT_TRUE(Same(onBottom, c.expected)) << "output on bottom: " << Show(onBottom);

  Pixel onTop = c.top;
  c.blend(&onTop, &c.bottom, &onTop);
  EXPECT_TRUE(Same(onTop, c.expected)) << "output on top: " << Show(onTop);
}

TEST(Blend16, WorkedCases) {
  const BlendCase<Pixel16> cases[] = {
      {"over opaque", BlendOver16, {16384, 32768, 32768, 32768}, {32768, 0, 0, 0}, {32768, 16384, 16384, 16384}},
      {"over half", BlendOver16, {16384, 32768, 32768, 32768}, {16384, 0, 0, 0}, {24576, 21845, 21845, 21845}},
      {"behind half", BlendBehind16, {16384, 32768, 32768, 32768}, {16384, 0, 0, 0}, {24576, 10922, 10922, 10922}},
      {"behind opaque", BlendBehind16, {16384, 32768, 32768, 32768}, {32768, 1000, 2000, 3000}, {32768, 1000, 2000, 3000}},
      {"opaque top over", BlendOver16, {32768, 1, 2, 3}, {20000, 30000, 30000, 30000}, {32768, 1, 2, 3}},
      {"weight 0 over", BlendOver16, {0, 32768, 32768, 32768}, {20000, 100, 200, 300}, {20000, 100, 200, 300}},
      {"weight 0 over empty", BlendOver16, {0, 32768, 32768, 32768}, {0, 100, 200, 300}, {0, 32768, 32768, 32768}},
      {"weight 0 behind", BlendBehind16, {0, 32768, 32768, 32768}, {20000, 100, 200, 300}, {20000, 100, 200, 300}},
      {"behind empty", BlendBehind16, {12000, 30000, 20000, 10000}, {0, 5, 6, 7}, {12000, 30000, 20000, 10000}},
      {"both empty over", BlendOver16, {0, 1, 2, 3}, {0, 4, 5, 6}, {0, 1, 2, 3}},
      {"both empty behind", BlendBehind16, {0, 1, 2, 3}, {0, 4, 5, 6}, {0, 4, 5, 6}},
      // The bottom weight is truncated by its shift: (32767 * 1) >> 15 is 0.
      {"faint over faint", BlendOver16, {1, 32768, 0, 0}, {1, 0, 32768, 0}, {2, 32768, 0, 0}},
      // (30000 * 30001) >> 15 is 27466.74, truncated: alpha 60001 - 27466.
      {"alpha product truncated", BlendOver16, {30000, 32768, 0, 1000}, {30001, 0, 32768, 3000},
       {32535, 30215, 2552, 1155}},
  };
  for (const auto& c : cases) CheckCase(c);
}

TEST(Blend8, WorkedCases) {
  const BlendCase<Pixel8> cases[] = {
      {"over opaque", BlendOver8, {128, 255, 255, 255}, {255, 0, 0, 0}, {255, 128, 128, 128}},
      {"over half", BlendOver8, {128, 255, 255, 255}, {128, 0, 0, 0}, {192, 170, 170, 170}},
      {"behind half", BlendBehind8, {128, 255, 255, 255}, {128, 0, 0, 0}, {192, 84, 84, 84}},
      {"behind opaque", BlendBehind8, {128, 255, 255, 255}, {255, 10, 20, 30}, {255, 10, 20, 30}},
      {"opaque top over", BlendOver8, {255, 1, 2, 3}, {100, 50, 50, 50}, {255, 1, 2, 3}},
      {"weight 0 over", BlendOver8, {0, 255, 255, 255}, {90, 10, 20, 30}, {90, 10, 20, 30}},
      {"weight 0 over empty", BlendOver8, {0, 255, 255, 255}, {0, 10, 20, 30}, {0, 255, 255, 255}},
      {"weight 0 behind", BlendBehind8, {0, 255, 255, 255}, {90, 10, 20, 30}, {90, 10, 20, 30}},
      {"behind empty", BlendBehind8, {77, 200, 150, 100}, {0, 5, 6, 7}, {77, 200, 150, 100}},
      {"both empty over", BlendOver8, {0, 1, 2, 3}, {0, 4, 5, 6}, {0, 1, 2, 3}},
      {"both empty behind", BlendBehind8, {0, 1, 2, 3}, {0, 4, 5, 6}, {0, 4, 5, 6}},
      // Exact weights scaled by 255: red 65025/509 and green 64770/509.
      {"faint over faint", BlendOver8, {1, 255, 0, 0}, {1, 0, 255, 0}, {2, 127, 127, 0}},
      // 200 * 200 / 255 is 156.86, truncated: alpha 400 - 156.
      {"alpha product truncated", BlendOver8, {200, 255, 0, 100}, {200, 0, 255, 50}, {244, 209, 45, 91}},
  };
  for (const auto& c : cases) CheckCase(c);
}

// The functor forms that templates inline give what the plain functions give.
TEST(Blend, FunctorFormsMatchFunctions) {
  const Pixel16 top16{16384, 32768, 100, 7}, bottom16{16384, 0, 30000, 9};
  Pixel16 fromFunction{}, fromFunctor{};
  BlendBehind16(&top16, &bottom16, &fromFunction);
  PixelTraits<Pixel16>::Behind()(&top16, &bottom16, &fromFunctor);
  EXPECT_TRUE(Same(fromFunction, fromFunctor));
  BlendOver16(&top16, &bottom16, &fromFunction);
  PixelTraits<Pixel16>::Over()(&top16, &bottom16, &fromFunctor);
  EXPECT_TRUE(Same(fromFunction, fromFunctor));

  const Pixel8 top8{128, 255, 1, 2}, bottom8{128, 0, 250, 3};
  Pixel8 fromFunction8{}, fromFunctor8{};
  BlendBehind8(&top8, &bottom8, &fromFunction8);
  PixelTraits<Pixel8>::Behind()(&top8, &bottom8, &fromFunctor8);
  EXPECT_TRUE(Same(fromFunction8, fromFunctor8));
  BlendOver8(&top8, &bottom8, &fromFunction8);
  PixelTraits<Pixel8>::Over()(&top8, &bottom8, &fromFunctor8);
  EXPECT_TRUE(Same(fromFunction8, fromFunctor8));
}

// Over every pair of alphas (16-bit on a grid), the result is a valid pixel:
// its alpha is at least either input's and at most full scale, and each colour
// lies between the inputs' colours, as a weighted average must.
template <class Pixel>
void CheckRanges(int32_t alphaStep) {
  using Traits = PixelTraits<Pixel>;
  using Channel = typename Traits::Channel;
  const int32_t full = Traits::kFullScale;
  const Channel low = 0, mid = static_cast<Channel>(full / 3), high = static_cast<Channel>(full);
  std::vector<int32_t> alphas;
  for (int32_t a = 0; a < full; a += alphaStep) alphas.push_back(a);
  alphas.push_back(full - 1);
  alphas.push_back(full);
  int failures = 0;
  for (const int32_t ta : alphas) {
    for (const int32_t ba : alphas) {
      const Pixel top{static_cast<Channel>(ta), high, low, mid};
      const Pixel bottom{static_cast<Channel>(ba), low, high, mid};
      for (auto blend : {Traits::kOver, Traits::kBehind}) {
        Pixel out{};
        blend(&top, &bottom, &out);
        const bool ok = out.alpha >= std::max(ta, ba) && out.alpha <= full && out.blue == mid &&
                        out.red <= high && out.green <= high;
        if (!ok && ++failures <= 5) {
          ADD_FAILURE() << "alphas " << ta << ", " << ba << " give " << Show(out);
        }
      }
    }
  }
}

TEST(Blend16, ResultsStayValid) { CheckRanges<Pixel16>(64); }
TEST(Blend8, ResultsStayValid) { CheckRanges<Pixel8>(1); }

}  // namespace

}  // namespace brivane
