# Shared by the scripts: where the project and its build folders are, and how
# to configure and build them.
TERVANE_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
TERVANE_BUILD=${TERVANE_BUILD:-$TERVANE_ROOT/build}
TERVANE_JOBS=${TERVANE_JOBS:-$(nproc)}

tervane_build() { # <build-dir> [cmake options...]
    local dir=$1
    shift
    cmake -S "$TERVANE_ROOT" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
    cmake --build "$dir" -j "$TERVANE_JOBS"
}
