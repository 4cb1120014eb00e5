#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test three times: an optimised gcc build with
# warnings as errors; a clang build with AddressSanitizer, UndefinedBehaviorSanitizer and the
# libFuzzer targets (each fuzzed briefly from its seeds); and a clang build of the test binaries that
# run threads (framework, audio, windows, speech) with ThreadSanitizer.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/install-deps.sh

jobs=$(nproc)
# Fuzzing time per target follows the cores, so a small machine keeps within its time budget.
if [ -z "${PARLAVO_FUZZ_SECONDS:-}" ]; then
  export PARLAVO_FUZZ_SECONDS=$(( jobs >= 8 ? 20 : (jobs >= 4 ? 10 : 2) ))
fi
# Many tests spend much of their time waiting on a program, a server or a display of their own, so
# two more tests than cores run at once.
test_jobs=$(( jobs + 2 ))
# The optimised build's tests wait on their programs most of the time (on two cores they kept the
# processors 62 % busy): at least six run at once. The sanitizer builds' tests keep the processors
# busy and stay at two more than cores.
release_test_jobs=$(( test_jobs < 6 ? 6 : test_jobs ))
export CTEST_OUTPUT_ON_FAILURE=1

# No debug information in the test builds but line tables for the sanitizers' reports: it is a third
# of the compile time; the faster linkers shorten linking the many test programs. The benchmarks are
# compiled with the optimised build where there are four cores or more; on fewer they would take a
# tenth of the run, and no test runs them.
bench=OFF
if [ "$jobs" -ge 4 ]; then bench=ON; fi
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPARLAVO_WERROR=ON \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -DNDEBUG" \
  -DCMAKE_EXE_LINKER_FLAGS="-fuse-ld=gold" -DPARLAVO_BENCH=$bench
cmake --build build/release -j "$jobs"

build_asan() {
  CC=clang CXX=clang++ cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_CXX_FLAGS_DEBUG="-O1 -gline-tables-only" -DCMAKE_C_FLAGS_DEBUG="-O1 -gline-tables-only" \
    -DCMAKE_EXE_LINKER_FLAGS="-fuse-ld=lld" \
    -DPARLAVO_WERROR=ON -DPARLAVO_SANITIZE=ON -DPARLAVO_FUZZ=ON -DPARLAVO_BENCH=OFF
  cmake --build build/asan -j "$jobs"
}
# Only the test binaries that run threads, and what they need.
build_tsan() {
  CC=clang CXX=clang++ cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_CXX_FLAGS_DEBUG="-O1 -gline-tables-only" -DCMAKE_C_FLAGS_DEBUG="-O1 -gline-tables-only" \
    -DCMAKE_EXE_LINKER_FLAGS="-fuse-ld=lld" \
    -DPARLAVO_WERROR=ON -DPARLAVO_TSAN=ON -DPARLAVO_BENCH=OFF
  cmake --build build/tsan -j "$jobs" --target parlavo_tsan_tests
}

# The optimised build's tests wait on their programs most of the time, and the sanitizer builds' tests
# leave the processors a little idle: each sanitizer build is compiled beside the tests before it,
# taking the processors only when nothing else wants them (the idle scheduling class where the system
# allows it, else the lowest priority). Its output is shown when those tests have ended.
logs=build/logs
rm -rf "$logs"
mkdir -p "$logs"
building=
# A build runs in a process group of its own, which is stopped if this script ends first.
trap '[ -z "$building" ] || kill -- -"$building" 2>/dev/null || true' EXIT
start_build() {
  set -m
  (
    chrt --idle -p 0 "$BASHPID" 2>/dev/null || renice -n 19 -p "$BASHPID" >/dev/null 2>&1 || true
    "build_$1"
  ) > "$logs/$1-build" 2>&1 &
  building=$!
  set +m
}
# Waits for the build, shows its output and fails the run when the build failed.
await_build() {
  local status=0
  wait "$building" || status=$?
  building=
  echo "== the $1 build (compiled beside the tests above)"
  cat "$logs/$1-build"
  if [ "$status" -ne 0 ]; then
    echo "the $1 build failed"
    exit 1
  fi
}

# The tests run with a home of their own and none of the user's folders (each test has its own,
# see parlavo_test_homes in cmake/Parlavo.cmake); that home must stay empty: the test command leaves
# the user's home untouched.
test_home=$(mktemp -d /tmp/parlavo-test-home.XXXXXX)
ctest() { env -u XDG_CACHE_HOME -u XDG_DATA_HOME -u XDG_CONFIG_HOME HOME="$test_home" ctest "$@"; }
home_untouched() {
  if [ -n "$(ls -A "$test_home")" ]; then
    echo "the tests wrote into the home:"
    find "$test_home" -mindepth 1 | head -50
    return 1
  fi
  rmdir "$test_home"
}

start_build asan
status=0
(cd build/release && ctest -j "$release_test_jobs" --timeout 600) || status=1
await_build asan
start_build tsan
(
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  cd build/asan && ctest -j "$test_jobs" --timeout 900
) || status=1
await_build tsan
# Any report fails its test. Programs that the tests start under a private X server add the graphics
# driver's suppressions themselves (tests/support/Xvfb.h); nothing of ours is suppressed.
# The recognizer's accuracy over the whole spoken set is decoding on one thread, a fifth of this
# run's time: the other two builds run it.
(
  export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:history_size=4
  cd build/tsan && ctest -j "$test_jobs" -L tsan -E '^SpokenSetAccuracy$' --timeout 900
) || status=1
home_untouched || status=1
if [ $status -ne 0 ]; then
  echo "tests failed"
fi
exit $status
