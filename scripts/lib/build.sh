# Shared by scripts/test and scripts/run (sourced): installs the packages, configures and
# builds the client, the stand-ins and the tests.
#   HALVO_BUILD_DIR  build folder (default: build)
#   HALVO_JOBS       parallel jobs (default: every core)
# Sets HALVO_ROOT, HALVO_BUILD (absolute) and HALVO_JOBS.

HALVO_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
HALVO_JOBS="${HALVO_JOBS:-$(nproc)}"

halvo_build() {
  bash "$HALVO_ROOT/scripts/setup"
  local dir="${HALVO_BUILD_DIR:-build}"
  case "$dir" in /*) ;; *) dir="$HALVO_ROOT/$dir" ;; esac
  HALVO_BUILD="$dir"
  cmake -S "$HALVO_ROOT" -B "$HALVO_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug >/dev/null
  cmake --build "$HALVO_BUILD" --parallel "$HALVO_JOBS"
}
