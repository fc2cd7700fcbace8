#include "backdrop.h"

#include <algorithm>
#include <array>
#include <thread>
#include <vector>

namespace brivane_cli {
namespace {

// Only +, -, *, / and comparisons below: they round the same everywhere,
// unlike the library's transcendental functions.

struct Colour {
  double r, g, b;
};

Colour Mix(Colour a, Colour b, double t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

double Clamp01(double t) { return std::clamp(t, 0.0, 1.0); }

// A smooth bump of height 1 at `centre`, falling to 0 at +-`halfWidth`.
double Bump(double u, double centre, double halfWidth) {
  const double d = (u - centre) / halfWidth;
  if (d <= -1.0 || d >= 1.0) return 0.0;
  const double k = 1.0 - d * d;
  return k * k;
}

// Sky from deep blue overhead to a warm glow at the horizon.
Colour Sky(double v) {
  const Colour top{10, 16, 46}, middle{58, 46, 104}, low{214, 118, 112}, horizon{246, 176, 120};
  if (v < 0.30) return Mix(top, middle, v / 0.30);
  if (v < 0.52) return Mix(middle, low, (v - 0.30) / 0.22);
  return Mix(low, horizon, Clamp01((v - 0.52) / 0.12));
}

// Heights of the two hill lines, as fractions of the frame height from the top.
double FarHill(double u) {
  return 0.60 - 0.07 * Bump(u, 0.15, 0.30) - 0.05 * Bump(u, 0.52, 0.22) - 0.08 * Bump(u, 0.88, 0.28);
}
double NearHill(double u) {
  return 0.76 - 0.06 * Bump(u, 0.30, 0.35) - 0.04 * Bump(u, 0.75, 0.30) + 0.02 * Bump(u, 0.55, 0.12);
}

struct House {
  double centre;  // across, fraction of the width
  double width;   // in frame heights
  double height;  // walls, in frame heights
};
constexpr std::array<House, 6> kHouses{{{0.18, 0.070, 0.050},
                                        {0.27, 0.055, 0.042},
                                        {0.36, 0.080, 0.060},
                                        {0.63, 0.060, 0.045},
                                        {0.71, 0.090, 0.055},
                                        {0.82, 0.050, 0.040}}};

struct Tree {
  double centre;
  double height;  // in frame heights
};
constexpr std::array<Tree, 9> kTrees{{{0.05, 0.09}, {0.09, 0.12}, {0.44, 0.08}, {0.48, 0.11}, {0.53, 0.07},
                                      {0.91, 0.13}, {0.95, 0.10}, {0.23, 0.06}, {0.77, 0.07}}};

// Deterministic hash for the stars.
uint32_t Hash(uint32_t x, uint32_t y) {
  uint32_t h = x * 0x9E3779B1u ^ (y + 0x7F4A7C15u) * 0x85EBCA77u;
  h ^= h >> 15;
  h *= 0xC2B2AE3Du;
  h ^= h >> 13;
  return h;
}

// What the picture takes from the column alone, and the foot of each tree
// and house, worked out once instead of at every pixel (the same values).
struct Column {
  double farHill;
  double nearHill;
};
struct Feet {
  std::array<double, kTrees.size()> tree;
  std::array<double, kHouses.size()> house;
};

Feet FeetOfLandmarks() {
  Feet feet;
  for (size_t i = 0; i < kTrees.size(); ++i) feet.tree[i] = NearHill(kTrees[i].centre) + 0.01;
  for (size_t i = 0; i < kHouses.size(); ++i) feet.house[i] = NearHill(kHouses[i].centre) + 0.012;
  return feet;
}

Colour PixelAt(int32_t x, int32_t y, int32_t width, int32_t height, const Column& column, const Feet& feet) {
  const double h = height;
  const double u = (x + 0.5) / width;  // across, 0..1
  const double v = (y + 0.5) / h;      // down, 0..1
  const double aspect = static_cast<double>(width) / h;
  const double ux = u * aspect;  // across in frame heights

  Colour colour = Sky(v);
  // Stars, thinning towards the horizon.
  if (v < 0.45 && Hash(static_cast<uint32_t>(ux * 700.0), static_cast<uint32_t>(v * 700.0)) % 1000u <
                      static_cast<uint32_t>(4.0 * (0.45 - v) / 0.45))
    colour = Mix(colour, {255, 250, 235}, 0.8);
  // The moon, with a soft rim.
  const double mx = (ux - 0.80 * aspect) / 0.05, my = (v - 0.17) / 0.05;
  const double moon = mx * mx + my * my;
  if (moon < 1.6) colour = Mix(colour, {246, 240, 218}, moon < 1.0 ? 1.0 : (1.6 - moon) / 0.6 * 0.5);

  const double farHill = column.farHill;
  if (v > farHill) colour = Mix({96, 86, 140}, {132, 120, 170}, Clamp01((v - farHill) / 0.15));

  const double nearHill = column.nearHill;
  for (size_t i = 0; i < kTrees.size(); ++i) {
    const Tree& tree = kTrees[i];
    const double base = feet.tree[i];
    const double top = base - tree.height;
    const double across = (ux - tree.centre * aspect) / (tree.height * 0.35);
    if (v > top && v < base && across > -1.0 && across < 1.0 && (v - top) / tree.height > (across < 0 ? -across : across))
      colour = {22, 30, 46};
  }
  for (size_t i = 0; i < kHouses.size(); ++i) {
    const House& house = kHouses[i];
    const double base = feet.house[i];
    const double eaves = base - house.height;
    const double ridge = eaves - house.width * 0.45;
    const double across = ux - house.centre * aspect;
    const double half = house.width * 0.5;
    if (across > -half && across < half && v > eaves && v < base) {
      colour = {40, 32, 44};
      // Two lit windows, a warm glow around each.
      for (double side : {-0.25, 0.25}) {
        const double wx = (across - side * house.width) / (house.width * 0.11);
        const double wy = (v - (eaves + house.height * 0.45)) / (house.height * 0.2);
        if (wx > -1.0 && wx < 1.0 && wy > -1.0 && wy < 1.0) colour = {255, 204, 112};
      }
    } else if (v > ridge && v <= eaves) {
      const double roofHalf = (half + 0.006) * (v - ridge) / (eaves - ridge);
      if (across > -roofHalf && across < roofHalf) colour = {226, 232, 246};  // snow on the roof
    }
  }
  if (v > nearHill) colour = Mix({150, 160, 206}, {204, 212, 238}, Clamp01((v - nearHill) / 0.2));
  return colour;
}

// Nearest byte; the clamp keeps the cast in range.
uint8_t Byte(double value) { return static_cast<uint8_t>(std::clamp(value, 0.0, 255.0) + 0.5); }

}  // namespace

Image DrawBackdrop(int32_t width, int32_t height) {
  Image image;
  image.Allocate(width, height, 4, SampleType::kUInt8);
  const Feet feet = FeetOfLandmarks();
  std::vector<Column> columns(static_cast<size_t>(width));
  for (int32_t x = 0; x < width; ++x) {
    const double u = (x + 0.5) / width;  // as PixelAt has it
    columns[static_cast<size_t>(x)] = {FarHill(u), NearHill(u)};
  }
  const auto drawRows = [&](int32_t firstRow, int32_t endRow) {
    uint8_t* out = image.u8.data() + static_cast<size_t>(firstRow) * static_cast<size_t>(width) * 4;
    for (int32_t y = firstRow; y < endRow; ++y) {
      for (int32_t x = 0; x < width; ++x) {
        const Colour colour = PixelAt(x, y, width, height, columns[static_cast<size_t>(x)], feet);
        *out++ = Byte(colour.r);
        *out++ = Byte(colour.g);
        *out++ = Byte(colour.b);
        *out++ = 255;
      }
    }
  };
  // Every pixel depends on its place alone, so bands of rows are drawn on
  // the machine's cores at once; a small picture is drawn here.
  constexpr int64_t kPixelsPerBand = 1 << 17;
  const int64_t bands = std::clamp<int64_t>(int64_t{width} * height / kPixelsPerBand, 1,
                                            std::max(1u, std::thread::hardware_concurrency()));
  std::vector<std::thread> threads;
  for (int64_t band = 1; band < bands; ++band)
    threads.emplace_back(drawRows, static_cast<int32_t>(height * band / bands),
                         static_cast<int32_t>(height * (band + 1) / bands));
  drawRows(0, static_cast<int32_t>(height / bands));
  for (std::thread& thread : threads) thread.join();
  return image;
}

}  // namespace brivane_cli
