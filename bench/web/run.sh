#!/usr/bin/env bash
# Runs the profile editor's benchmark (bench/web/editor.bench.mjs) in
# headless Chromium against quillory-devbridge, with the same servers and
# fresh data folder as the browser journeys, and prints its figures. Build
# first (scripts/build); run it on a quiet machine.
#
#   bench/web/run.sh [path/to/quillory-devbridge]
#
# BENCH_OPENINGS and BENCH_KEYSTROKES set how many times each is measured.
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
bridge=${1:-$repo/build/quillory-devbridge}
E2E_SUITES="$repo/bench/web/editor.bench.mjs" exec bash "$repo/tests/e2e/run.sh" "$bridge" --test-reporter=spec
