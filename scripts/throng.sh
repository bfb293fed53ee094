#!/usr/bin/env bash
# One entry point for a fresh Debian 12 machine (run as root, package registry reachable).
#   scripts/throng.sh main   install what is missing, build, run the main job
#   scripts/throng.sh test   install what is missing, build with sanitizers, run every test
set -euo pipefail

cd "$(dirname "$0")/.."
mode="${1:-}"
case "$mode" in
  main|test) ;;
  *) echo "usage: $0 main|test" >&2; exit 2 ;;
esac

# Debian packages the build and the tests need. Add a package here in the same change that
# starts to need it.
packages=(
  build-essential cmake ninja-build ccache pkg-config mold
  libgtest-dev libgmock-dev libbenchmark-dev
  freeglut3-dev libgl1-mesa-dev libglu1-mesa-dev libgl1-mesa-dri libx11-dev
  xvfb xauth
  libpng-dev zlib1g-dev
  libnanoflann-dev
  libbullet-dev
  libembree-dev
  clang libclang-rt-14-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

jobs="$(nproc)"
if [[ "$mode" == test ]]; then
  sanitize=ON
else
  sanitize=OFF
fi
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTHRONG_SANITIZE="$sanitize"
cmake --build build -j "$jobs"

if [[ "$mode" == test ]]; then
  # intercept_tls_get_addr=0: the Mesa driver's dynamic thread-local blocks confuse the
  # sanitizer's tracking of that call, and at exit the leak checker's tracer crashes walking a
  # bogus block. Thread-local storage is still scanned as the threads' own.
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:intercept_tls_get_addr=0"
  export UBSAN_OPTIONS="print_stacktrace=1"
  # Drawing tests need an X server: one Xvfb for the whole run, kept from resetting when its
  # last client leaves (test processes come and go in parallel). Without DISPLAY the host
  # starts a private Xvfb per process instead.
  if [[ -z "${DISPLAY:-}" ]]; then
    xvfb-run -a -s "-screen 0 640x480x24 -nolisten tcp -noreset" \
      ctest --test-dir build --output-on-failure -j "$jobs"
  else
    ctest --test-dir build --output-on-failure -j "$jobs"
  fi
  # The parallel decision pass, the neighbour lists' pooled build and the dynamic-load
  # procedural's threads once more under ThreadSanitizer: a build directory of its own that builds
  # only those tests (with ccache, a few small objects).
  cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTHRONG_TSAN=ON -DTHRONG_BUILD_BENCH=OFF
  cmake --build build-tsan -j "$jobs" --target solver_pass_tsan_tests perception_lists_tsan_tests procedurals_dso_tests
  TSAN_OPTIONS="halt_on_error=1" ./build-tsan/tests/solver_pass_tsan_tests
  TSAN_OPTIONS="halt_on_error=1" ./build-tsan/tests/perception_lists_tsan_tests
  TSAN_OPTIONS="halt_on_error=1" ./build-tsan/tests/procedurals_dso_tests
else
  # The main job: the example script builds the crowd scene from nothing in the host program,
  # plays it, printing each frame and saving a picture of the view every 30 frames, caches it,
  # plays it again from the cache and checks it, and exports frames 30, 60, 90 and 120 for the
  # renderers. The renderer harnesses then draw those frames with the walkers skinned by the
  # procedurals (render-0030.png ... beside the views) and expand the Arnold scene files.
  ./build/bin/throng-host -p build/plug-ins/ThrongBriskForMaya2014.so -s examples/crowd/crowd.mel \
    -c "crowdMainJob \"build/main-job\" 120 30 \"$PWD/build/procedurals\"" --save build/main-job/crowd.ma
  examples/crowd/render_crowd.sh build/main-job build/bin
  # The README shows the last view and the last render.
  cp build/main-job/frame-0120.png docs/main-job.png
  cp build/main-job/render-0120.png docs/main-job-render.png
fi
