#!/usr/bin/env bash
# Runs one fuzz target as the test command does: every input of its seed
# corpus, then SECONDS of inputs of its own. New inputs go to WORK (never into
# the corpus in the repository); a crash, a leak, a timeout or a failed
# check fails the run and leaves the input in WORK/artifacts.
#
#   run_target.sh TARGET CORPUS SECONDS WORK [DICTIONARY]
set -euo pipefail
target=$1 corpus=$2 seconds=$3 work=$4 dict=${5:-}
rm -rf "$work"
mkdir -p "$work/new" "$work/artifacts"
args=(-artifact_prefix="$work/artifacts/" -timeout=10 -rss_limit_mb=2048 -max_len=65536 -print_final_stats=1)
if [ -n "$dict" ]; then args+=(-dict="$dict"); fi
# The corpus alone first: each seed must pass as it stands.
"$target" "${args[@]}" -runs=0 "$corpus"
# Then a short run from the corpus; -seed=0 takes a new seed each time.
"$target" "${args[@]}" -max_total_time="$seconds" -seed=0 "$work/new" "$corpus"
