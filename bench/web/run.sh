#!/usr/bin/env bash
# Runs the browser benchmarks (bench/web/*.bench.mjs: opening the profile
# editor and a keystroke to stored; the sign-in to the dashboard's figures)
# in headless Chromium against quillory-devbridge, with the same servers and
# fresh data folder as the browser journeys, and prints their figures. Build
# first (scripts/build); run it on a quiet machine.
#
#   bench/web/run.sh [path/to/quillory-devbridge]
#
# BENCH names one of them (editor or dashboard); BENCH_OPENINGS,
# BENCH_KEYSTROKES and BENCH_SIGN_INS set how many times each figure is
# measured.
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
bridge=${1:-$repo/build/quillory-devbridge}
E2E_SUITES="$repo/bench/web/${BENCH:-*}.bench.mjs" exec bash "$repo/tests/e2e/run.sh" "$bridge" --test-reporter=spec
