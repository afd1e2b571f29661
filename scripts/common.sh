# Shared by scripts/run, scripts/test and scripts/bench.
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${QUORVALIS_BUILD_DIR:-$ROOT/build}"
JOBS="${QUORVALIS_JOBS:-$(nproc)}"

configure_and_build() {
  "$ROOT/scripts/setup"
  if [[ ! -f "$BUILD_DIR/build.ninja" ]]; then
    cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE="${QUORVALIS_BUILD_TYPE:-RelWithDebInfo}"
  fi
  cmake --build "$BUILD_DIR" -j "$JOBS"
}
