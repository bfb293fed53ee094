// Writing a 100,000-face mesh as RIB through the RenderMan Interface (the geometry file of the
// asset export: points, face-varying normals and texture coordinates), plain and gzip-compressed,
// beside writing the same bytes with fwrite and with zlib's gzwrite.
#include <ri.h>
#include <rihost/Context.h>
#include <rihost/RibReader.h>

#include <benchmark/benchmark.h>

#include <zlib.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// A grid of 250 x 400 quads, as the export hands it over (faces reversed, one loop each).
struct Mesh {
  std::vector<RtInt> loops, counts, indices;
  std::vector<RtFloat> points, normals, st;
  Mesh() {
    const int columns = 250, rows = 400;
    for (int r = 0; r <= rows; ++r)
      for (int c = 0; c <= columns; ++c) {
        points.push_back(c * 0.1f);
        points.push_back(0.01f * static_cast<float>((r * 7 + c * 3) % 11));
        points.push_back(r * -0.1f);
      }
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < columns; ++c) {
        const int a = r * (columns + 1) + c;
        const int corners[4] = {a + columns + 1, a + columns + 2, a + 1, a};
        loops.push_back(1);
        counts.push_back(4);
        for (int corner : corners) {
          indices.push_back(corner);
          normals.insert(normals.end(), {0.0f, 0.99f, 0.141067f});
          st.push_back(static_cast<float>(corner % (columns + 1)) / columns);
          st.push_back(1.0f - static_cast<float>(corner / (columns + 1)) / rows);
        }
      }
  }
  int faces() const { return static_cast<int>(counts.size()); }
};

const Mesh& mesh() {
  static Mesh m;
  return m;
}

const std::string kPath = "/tmp/throng_bench_ri_writer.rib";

void writeThroughTheInterface(bool gzip) {
  Mesh& m = const_cast<Mesh&>(mesh());
  if (gzip) {
    RtString mode = const_cast<char*>("gzip");
    RiOption(const_cast<char*>("rib"), const_cast<char*>("compression"), &mode, RI_NULL);
  }
  RiBegin(const_cast<char*>(kPath.c_str()));
  RiPointsGeneralPolygons(m.faces(), m.loops.data(), m.counts.data(), m.indices.data(),
                          const_cast<char*>("vertex point P"), m.points.data(),
                          const_cast<char*>("facevarying normal N"), m.normals.data(),
                          const_cast<char*>("facevarying float[2] st"), m.st.data(), RI_NULL);
  RiEnd();
}

// The bytes the interface writes, for the baselines to write again.
const std::string& ribBytes() {
  static std::string bytes = [] {
    writeThroughTheInterface(false);
    std::string b;
    rihost::readRibFileBytes(kPath, &b);
    return b;
  }();
  return bytes;
}

void BM_RiWritePlain(benchmark::State& state) {
  for (auto _ : state) writeThroughTheInterface(false);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(ribBytes().size()));
}

void BM_FwriteSameBytes(benchmark::State& state) {
  const std::string& bytes = ribBytes();
  for (auto _ : state) {
    std::FILE* f = std::fopen(kPath.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}

void BM_RiWriteGzip(benchmark::State& state) {
  for (auto _ : state) writeThroughTheInterface(true);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(ribBytes().size()));
}

void BM_GzwriteSameBytes(benchmark::State& state) {
  const std::string& bytes = ribBytes();
  for (auto _ : state) {
    gzFile f = gzopen(kPath.c_str(), "wb");
    gzwrite(f, bytes.data(), static_cast<unsigned>(bytes.size()));
    gzclose(f);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}

BENCHMARK(BM_RiWritePlain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FwriteSameBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RiWriteGzip)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GzwriteSameBytes)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
