// One frame of the foot-print map at the default resolution (1024): the previous frame faded in and
// 1,000 feet stamped with a 32 x 32 print (about half its pixels dark), beside the same work done by
// a plain loop (one combined double matrix a foot, pixels written as they are found). Then the
// frame's pictures: the previous map read and the new one written through the host's picture,
// beside fread and fwrite of the same bytes.

#include "world/FootMap.h"

#include <maya/MImage.h>
#include <maya/MString.h>

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace throng;

constexpr int kResolution = 1024;
constexpr int kFeet = 1000;
constexpr unsigned int kPrintSize = 32;

std::vector<unsigned char> printPicture() {
  std::vector<unsigned char> rgba(kPrintSize * kPrintSize * 4, 255);
  for (unsigned int i = 0; i < kPrintSize * kPrintSize; ++i)
    if ((i / kPrintSize + i % kPrintSize) % 2 == 0) rgba[i * 4] = 0;
  return rgba;
}

// The previous frame: white with a grey band of old prints.
std::vector<unsigned char> previousMap() {
  FootMapImage map = blankFootMap(kResolution);
  for (size_t i = 0; i < map.rgba.size(); i += 4)
    if ((i / 4) % 97 < 8) map.rgba[i] = map.rgba[i + 1] = map.rgba[i + 2] = 40;
  return map.rgba;
}

// Feet spread over a base plane 200 units wide centred at the origin, each turned its own way.
std::vector<FloatMatrix44> footStamps() {
  std::vector<FloatMatrix44> stamps;
  for (int f = 0; f < kFeet; ++f) {
    const double a = f * 0.37;
    const auto c = static_cast<float>(std::cos(a)), s = static_cast<float>(std::sin(a));
    const float x = static_cast<float>((f * 37) % 190 - 95), z = static_cast<float>((f * 53) % 190 - 95);
    stamps.push_back(FloatMatrix44{{{c, 0, -s, 0}, {0, 1, 0, 0}, {s, 0, c, 0}, {x, 0.2f, z, 1}}});
  }
  return stamps;
}

const FloatMatrix44 kBaseInverse{{{1 / 200.0f, 0, 0, 0}, {0, 1 / 200.0f, 0, 0}, {0, 0, 1 / 200.0f, 0}, {0, 0, 0, 1}}};

void BM_FootMapFrame(benchmark::State& state) {
  const std::vector<unsigned char> picture = printPicture();
  const std::vector<unsigned char> previous = previousMap();
  const std::vector<FloatMatrix44> stamps = footStamps();
  const std::vector<Float3> points = printPoints(picture.data(), kPrintSize, kPrintSize, 0.04f);
  std::vector<size_t> pixels;
  for (auto _ : state) {
    FootMapImage map = blankFootMap(kResolution);
    fadePreviousFootMap(previous.data(), kResolution, kResolution, footMapFadeStep(8), &map);
    pixels.clear();
    for (const FloatMatrix44& stamp : stamps) stampPixels(points, stamp, kBaseInverse, kResolution, &pixels);
    printPixels(pixels, &map);
    benchmark::DoNotOptimize(map.rgba.data());
  }
}

void BM_FootMapFramePlainLoop(benchmark::State& state) {
  const std::vector<unsigned char> picture = printPicture();
  const std::vector<unsigned char> previous = previousMap();
  const std::vector<FloatMatrix44> stamps = footStamps();
  const int step = footMapFadeStep(8);
  const size_t m = kResolution;
  for (auto _ : state) {
    std::vector<unsigned char> map(m * m * 4);
    for (size_t i = 0; i < map.size(); i += 4) {
      for (int c = 0; c < 3; ++c) map[i + c] = static_cast<unsigned char>(std::min(255, previous[i + c] + step));
      map[i + 3] = 0;
    }
    for (const FloatMatrix44& stamp : stamps) {
      for (unsigned int row = 0; row < kPrintSize; ++row) {
        for (unsigned int column = 0; column < kPrintSize; ++column) {
          if (picture[(row * kPrintSize + column) * 4] >= kPrintDarkLimit) continue;
          const double px = (column - kPrintSize / 2.0) * 0.04, pz = (kPrintSize / 2.0 - row) * 0.04;
          const double x = (px * stamp[0][0] + pz * stamp[2][0] + stamp[3][0]) / 200.0;
          const double z = (px * stamp[0][2] + pz * stamp[2][2] + stamp[3][2]) / 200.0;
          const double u = std::floor(-x * kResolution + kResolution / 2.0);
          const double v = std::floor(-z * kResolution + kResolution / 2.0);
          if (u < 0 || u >= kResolution || v < 0 || v >= kResolution) continue;
          std::fill_n(&map[(static_cast<size_t>(v) * m + static_cast<size_t>(u)) * 4], 4, 0);
        }
      }
    }
    benchmark::DoNotOptimize(map.data());
  }
}

std::string scratchFile(const char* name) {
  return "/tmp/throng_foot_map_bench_" + std::to_string(::getpid()) + "_" + name;
}

void BM_FootMapPicturesThroughTheHost(benchmark::State& state) {
  const std::vector<unsigned char> previous = previousMap();
  const MString before(scratchFile("before.tga").c_str()), after(scratchFile("after.tga").c_str());
  MImage seed;
  seed.create(kResolution, kResolution);
  seed.setPixels(const_cast<unsigned char*>(previous.data()), kResolution, kResolution);
  seed.writeToFile(before, "tga");
  for (auto _ : state) {
    MImage read;
    read.readFromFile(before);
    MImage written;
    written.create(kResolution, kResolution);
    written.setPixels(read.pixels(), kResolution, kResolution);
    written.writeToFile(after, "tga");
  }
  std::remove(before.asChar());
  std::remove(after.asChar());
}

void BM_FootMapPicturesPlainFiles(benchmark::State& state) {
  const std::vector<unsigned char> previous = previousMap();
  const std::string before = scratchFile("before.raw"), after = scratchFile("after.raw");
  if (FILE* f = std::fopen(before.c_str(), "wb")) {
    std::fwrite(previous.data(), 1, previous.size(), f);
    std::fclose(f);
  }
  std::vector<unsigned char> bytes(previous.size());
  for (auto _ : state) {
    if (FILE* f = std::fopen(before.c_str(), "rb")) {
      benchmark::DoNotOptimize(std::fread(bytes.data(), 1, bytes.size(), f));
      std::fclose(f);
    }
    if (FILE* f = std::fopen(after.c_str(), "wb")) {
      std::fwrite(bytes.data(), 1, bytes.size(), f);
      std::fclose(f);
    }
  }
  std::remove(before.c_str());
  std::remove(after.c_str());
}

}  // namespace

BENCHMARK(BM_FootMapFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FootMapFramePlainLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FootMapPicturesThroughTheHost)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FootMapPicturesPlainFiles)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
