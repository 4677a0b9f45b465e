# Shared by the scripts: where the project and its build folders are, and how
# to configure and build them.
TERVANE_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
TERVANE_BUILD=${TERVANE_BUILD:-$TERVANE_ROOT/build}
TERVANE_JOBS=${TERVANE_JOBS:-$(nproc)}
# ctest's jobs: a test that runs a whole desktop session counts as two and
# waits on its line and programs most of the time, so two of them run side
# by side on even two cores.
TERVANE_TEST_JOBS=${TERVANE_TEST_JOBS:-$((TERVANE_JOBS > 4 ? TERVANE_JOBS : 4))}

# The options of the main build folder. scripts/demo, scripts/test and
# scripts/package all use them, so that each reuses what another has built:
# a folder configured with other flags would compile everything again.
TERVANE_BUILD_OPTIONS=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DTERVANE_WERROR=ON)
# scripts/test adds the test suite, which needs what `scripts/setup test`
# installs; the demo and the package build the programs alone.
TERVANE_TEST_OPTIONS=("${TERVANE_BUILD_OPTIONS[@]}" -DTERVANE_TESTS=ON)
TERVANE_PROGRAM_OPTIONS=("${TERVANE_BUILD_OPTIONS[@]}" -DTERVANE_TESTS=OFF)

say() { echo "== $*" >&2; }

# tervane_stage <name> … tervane_stage_done: one stage of a longer run. Says
# what starts and, when it is done, how long it took; with
# TERVANE_STAGE_TIMES naming a file, adds "<seconds><TAB><name>" to it
# (.ci/run prints them all at the end).
tervane_stage() {
    TERVANE_STAGE_NAME=$1
    TERVANE_STAGE_STARTED=$(date +%s)
    say "$1"
}
tervane_stage_done() {
    local seconds=$(($(date +%s) - TERVANE_STAGE_STARTED))
    say "$TERVANE_STAGE_NAME: $seconds s"
    [ -z "${TERVANE_STAGE_TIMES:-}" ] || printf '%s\t%s\n' "$seconds" "$TERVANE_STAGE_NAME" >>"$TERVANE_STAGE_TIMES"
}

# tervane_compiler_cache: when ccache is installed (scripts/setup installs
# it), every build folder configured from now on compiles through it. It
# checks each hit by the preprocessed text and the compiler, so a hit is the
# object the compiler would make. Paths under the clone are hashed relative
# to it, and the working folder not at all; the objects hold no path of the
# clone (cmake/TervaneBuildOptions.cmake, cmake/TervaneTest.cmake). So two
# clones of the project at different places (each CI run's, a fresh root's)
# share their objects. CCACHE_DIR picks the cache (CI's is kept with its
# other caches); CCACHE_DISABLE=1 turns it off. tervane_configure and
# tervane_configure_programs set it each time, also for a folder configured
# before: the cache's settings are the build's environment, not the folder's.
tervane_compiler_cache() {
    command -v ccache >/dev/null || return 0
    export CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache
    export CCACHE_BASEDIR=$TERVANE_ROOT CCACHE_NOHASHDIR=true
}

# tervane_configure <build-dir> [cmake options...]
# Configures the folder unless it already is, with these options: a second
# run starts building at once (the build itself re-runs CMake when a
# CMakeLists.txt changed).
tervane_configure() {
    local dir=$1 stamp
    shift
    stamp="$*"
    tervane_compiler_cache
    if [ -f "$dir/CMakeCache.txt" ] && [ "$(cat "$dir/.tervane-options" 2>/dev/null)" = "$stamp" ]; then
        return 0
    fi
    cmake -S "$TERVANE_ROOT" -B "$dir" "$@" >/dev/null
    printf '%s\n' "$stamp" >"$dir/.tervane-options"
}

# tervane_configure_programs <build-dir>
# Configures the folder for the programs alone, unless it is already
# configured for the tests as well (the same flags, more targets), so that
# scripts/demo after scripts/test reuses that folder as it is.
tervane_configure_programs() {
    local dir=$1
    tervane_compiler_cache
    if [ -f "$dir/CMakeCache.txt" ] && [ "$(cat "$dir/.tervane-options" 2>/dev/null)" = "${TERVANE_TEST_OPTIONS[*]}" ]; then
        return 0
    fi
    tervane_configure "$dir" "${TERVANE_PROGRAM_OPTIONS[@]}"
}

# tervane_build <build-dir> [cmake options...]
# Configures the folder (RelWithDebInfo unless the options say otherwise) and
# builds everything in it.
tervane_build() {
    local dir=$1
    shift
    tervane_configure "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
    cmake --build "$dir" -j "$TERVANE_JOBS"
}

# tervane_build_targets <build-dir> <target...>: builds only these targets of
# a configured folder, with make's progress lines.
tervane_build_targets() {
    local dir=$1
    shift
    cmake --build "$dir" -j "$TERVANE_JOBS" --target "$@"
}

# Voluntary context switches (each one a sleep, so a wake-up after it) of each
# thread of a process so far, one "TID COUNT" line each.
thread_switches() { # pid
    local status
    for status in /proc/"$1"/task/*/status; do
        awk -v tid="${status//[^0-9]/ }" '/^voluntary_ctxt_switches/ { split(tid, t, " "); print t[2], $2 }' \
            "$status" 2>/dev/null || true
    done
}

# The wake-ups between two thread_switches snapshots: a thread in both counts
# what it added, a thread born in between counts all of its own. A thread that
# ended in between (an idle pool thread expires after 30 s) takes its count
# with it; summing the totals instead would make that a negative figure.
switches_between() { # "before" "after"
    awk 'NR == FNR { before[$1] = $2; next } { s += $2 - (($1 in before) ? before[$1] : 0) }
        END { printf "%d", s }' <(printf '%s\n' "$1") <(printf '%s\n' "$2")
}
