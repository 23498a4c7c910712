#!/usr/bin/env bash
# Sets up and builds Sonavert, checks the sources' formatting, runs the whole test suite headless, then
# builds the engine tests with ThreadSanitizer and with AddressSanitizer + UndefinedBehaviorSanitizer and
# runs them too, and last replays each fuzz target's seeds and regression inputs and runs a fixed number of
# inputs mutated from a fixed random seed.
set -euo pipefail
cd "$(dirname "$0")/.."
export QT_QPA_PLATFORM=offscreen

# Each step says when it began, so a slow run shows where its time went.
step() { echo "== $1 (at ${SECONDS} s)"; }

step "set-up and build"
scripts/setup.sh
# Every source is formatted as .clang-format says; a file that is not fails the run before the tests.
step "formatting and the test suite"
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror
ctest --test-dir build --output-on-failure

# GCC's ThreadSanitizer cannot map its shadow memory under high address randomisation; run it without.
norandom=""
if setarch "$(uname -m)" -R true 2>/dev/null; then norandom="setarch $(uname -m) -R"; fi

for sanitizer in thread address,undefined; do
    dir="build-san-${sanitizer%%,*}"
    step "the engine and batch tests with -fsanitize=$sanitizer"
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSONAVERT_ENGINE_ONLY=ON \
        -DSONAVERT_SANITIZE="$sanitizer" >/dev/null
    cmake --build "$dir"
    TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/tests/tsan.supp" \
    ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:fast_unwind_on_malloc=0" \
    LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp" UBSAN_OPTIONS="print_stacktrace=1" \
        $norandom ctest --test-dir "$dir" --output-on-failure -L engine
done

step "fuzzing"
scripts/fuzz.sh --check
step "done"
