#include "frames/backdrop.h"

#include <algorithm>
#include <array>
#include <thread>
#include <vector>

#include "frames/pixel_convert.h"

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
  double ux;  // across in frame heights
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

// Nearest byte; the clamp keeps the cast in range.
uint8_t Byte(double value) { return static_cast<uint8_t>(std::clamp(value, 0.0, 255.0) + 0.5); }

// One row of the picture. Each pixel is painted in layers, the last that
// covers it wins: sky, stars and moon; the far hill; trees; houses; the near
// hill. What depends on the row alone (its sky, which trees and houses reach
// it, the moon's and windows' vertical terms) is worked out once a row, by
// the same operations as at each pixel, and a pixel starts from the topmost
// layer that covers it whole, so each one sees the very values it did when
// every layer was tested at every pixel.
class RowPainter {
 public:
  RowPainter(int32_t width, int32_t height, const Feet& feet) : feet_(feet), h_(height) {
    aspect_ = static_cast<double>(width) / h_;
    moonCentre_ = 0.80 * aspect_;
    for (size_t i = 0; i < kTrees.size(); ++i) {
      treeCentre_[i] = kTrees[i].centre * aspect_;
      treeHalf_[i] = kTrees[i].height * 0.35;
    }
    for (size_t i = 0; i < kHouses.size(); ++i) houseCentre_[i] = kHouses[i].centre * aspect_;
  }

  void Paint(int32_t y, const std::vector<Column>& columns, uint8_t* out) {
    StartRow(y);
    for (const Column& column : columns) {
      const Colour colour = PixelAt(column);
      *out++ = Byte(colour.r);
      *out++ = Byte(colour.g);
      *out++ = Byte(colour.b);
      *out++ = 255;
    }
  }

 private:
  struct RowTree {
    size_t i;
    double depth;  // (v - top) / height
  };
  enum class HousePart { kWalls, kRoof };
  struct RowHouse {
    size_t i;
    HousePart part;
    double half;      // walls: half the width; roof: half its width on this row
    bool windowsRow;  // walls: the windows reach this row
  };

  void StartRow(int32_t y) {
    v_ = (y + 0.5) / h_;
    sky_ = Sky(v_);
    starLimit_ = v_ < 0.45 ? static_cast<uint32_t>(4.0 * (0.45 - v_) / 0.45) : 0;
    starRow_ = v_ < 0.45 ? static_cast<uint32_t>(v_ * 700.0) : 0;
    const double my = (v_ - 0.17) / 0.05;
    myy_ = my * my;
    // mx² + my² rounds to no less than my²: the moon misses the row whole.
    moonRow_ = myy_ < 1.6;
    trees_ = 0;
    for (size_t i = 0; i < kTrees.size(); ++i) {
      const double base = feet_.tree[i];
      const double top = base - kTrees[i].height;
      if (v_ > top && v_ < base) rowTrees_[trees_++] = {i, (v_ - top) / kTrees[i].height};
    }
    houses_ = 0;
    for (size_t i = 0; i < kHouses.size(); ++i) {
      const House& house = kHouses[i];
      const double base = feet_.house[i];
      const double eaves = base - house.height;
      const double ridge = eaves - house.width * 0.45;
      const double half = house.width * 0.5;
      if (v_ > eaves && v_ < base) {
        const double wy = (v_ - (eaves + house.height * 0.45)) / (house.height * 0.2);
        rowHouses_[houses_++] = {i, HousePart::kWalls, half, wy > -1.0 && wy < 1.0};
      } else if (v_ > ridge && v_ <= eaves) {
        rowHouses_[houses_++] = {i, HousePart::kRoof, (half + 0.006) * (v_ - ridge) / (eaves - ridge), false};
      }
    }
  }

  Colour PixelAt(const Column& column) const {
    if (v_ > column.nearHill) return Mix({150, 160, 206}, {204, 212, 238}, Clamp01((v_ - column.nearHill) / 0.2));
    const double ux = column.ux;
    Colour colour;
    if (v_ > column.farHill) {
      colour = Mix({96, 86, 140}, {132, 120, 170}, Clamp01((v_ - column.farHill) / 0.15));
    } else {
      colour = sky_;
      // Stars, thinning towards the horizon.
      if (starLimit_ > 0 && Hash(static_cast<uint32_t>(ux * 700.0), starRow_) % 1000u < starLimit_)
        colour = Mix(colour, {255, 250, 235}, 0.8);
      // The moon, with a soft rim.
      if (moonRow_) {
        const double mx = (ux - moonCentre_) / 0.05;
        const double moon = mx * mx + myy_;
        if (moon < 1.6) colour = Mix(colour, {246, 240, 218}, moon < 1.0 ? 1.0 : (1.6 - moon) / 0.6 * 0.5);
      }
    }
    for (size_t k = 0; k < trees_; ++k) {
      const RowTree& tree = rowTrees_[k];
      const double across = (ux - treeCentre_[tree.i]) / treeHalf_[tree.i];
      if (across > -1.0 && across < 1.0 && tree.depth > (across < 0 ? -across : across)) colour = {22, 30, 46};
    }
    for (size_t k = 0; k < houses_; ++k) {
      const RowHouse& house = rowHouses_[k];
      const double across = ux - houseCentre_[house.i];
      if (!(across > -house.half && across < house.half)) continue;
      if (house.part == HousePart::kRoof) {
        colour = {226, 232, 246};  // snow on the roof
        continue;
      }
      colour = {40, 32, 44};
      // Two lit windows, a warm glow around each.
      const double width = kHouses[house.i].width;
      for (double side : {-0.25, 0.25}) {
        const double wx = (across - side * width) / (width * 0.11);
        if (house.windowsRow && wx > -1.0 && wx < 1.0) colour = {255, 204, 112};
      }
    }
    return colour;
  }

  const Feet& feet_;
  const double h_;
  double aspect_ = 0, moonCentre_ = 0;
  std::array<double, kTrees.size()> treeCentre_{}, treeHalf_{};
  std::array<double, kHouses.size()> houseCentre_{};

  // The row being painted.
  double v_ = 0;  // down, 0..1
  Colour sky_{};
  uint32_t starLimit_ = 0, starRow_ = 0;
  double myy_ = 0;
  bool moonRow_ = false;
  std::array<RowTree, kTrees.size()> rowTrees_{};
  size_t trees_ = 0;
  std::array<RowHouse, kHouses.size()> rowHouses_{};
  size_t houses_ = 0;
};

// What the painters of one picture share.
struct Canvas {
  int32_t width, height;
  Feet feet;
  std::vector<Column> columns;
};

Canvas CanvasOf(int32_t width, int32_t height) {
  Canvas canvas{width, height, FeetOfLandmarks(), std::vector<Column>(static_cast<size_t>(width))};
  const double aspect = static_cast<double>(width) / static_cast<double>(height);
  for (int32_t x = 0; x < width; ++x) {
    const double u = (x + 0.5) / width;  // across, 0..1
    canvas.columns[static_cast<size_t>(x)] = {u * aspect, FarHill(u), NearHill(u)};
  }
  return canvas;
}

// Every pixel depends on its place alone, so bands of the `rows` rows are
// drawn on the machine's cores at once (drawBand(firstRow, endRow)); a small
// picture is drawn here.
template <class DrawBand>
void DrawInBands(int32_t rows, int32_t width, const DrawBand& drawBand) {
  constexpr int64_t kPixelsPerBand = 1 << 17;
  const int64_t bands = std::clamp<int64_t>(int64_t{width} * rows / kPixelsPerBand, 1,
                                            std::max(1u, std::thread::hardware_concurrency()));
  std::vector<std::thread> threads;
  for (int64_t band = 1; band < bands; ++band)
    threads.emplace_back(drawBand, static_cast<int32_t>(rows * band / bands),
                         static_cast<int32_t>(rows * (band + 1) / bands));
  drawBand(0, static_cast<int32_t>(rows / bands));
  for (std::thread& thread : threads) thread.join();
}

}  // namespace

Image DrawBackdrop(int32_t width, int32_t height) {
  Image image;
  image.Allocate(width, height, 4, SampleType::kUInt8);
  const Canvas canvas = CanvasOf(width, height);
  DrawInBands(height, width, [&](int32_t firstRow, int32_t endRow) {
    RowPainter painter(width, height, canvas.feet);
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    for (int32_t y = firstRow; y < endRow; ++y)
      painter.Paint(y, canvas.columns, image.u8.data() + static_cast<size_t>(y) * rowBytes);
  });
  return image;
}

void DrawBackdropLayer(int32_t width, int32_t height, DownsampleFactors factors, PixelWorld& layer) {
  const Canvas canvas = CanvasOf(width, height);
  DrawInBands(layer.height, width, [&](int32_t firstRow, int32_t endRow) {
    RowPainter painter(width, height, canvas.feet);
    // Each row is painted as the picture's row and converted into the layer
    // by the very conversion the picture would go through whole.
    Image row;
    row.Allocate(width, 1, 4, SampleType::kUInt8);
    PixelWorld layerRow = layer;
    layerRow.height = 1;
    for (int32_t y = firstRow; y < endRow; ++y) {
      painter.Paint(y * factors.y, canvas.columns, row.u8.data());
      layerRow.data = static_cast<uint8_t*>(layer.data) + int64_t{y} * layer.rowBytes;
      FillLayer(row, {factors.x, 1}, layerRow);
    }
  });
}

}  // namespace brivane_cli
