#!/usr/bin/env bash
# Runs the end-to-end journeys of the web interface: serves the web build
# that scripts/build made (web/dist, built for the devcloud at
# http://localhost:4001; built here when missing), starts the devcloud on
# that port and quillory-devbridge (with a fresh data folder and the
# in-memory keychain), runs every suite in headless Chromium, and stops both
# servers whatever happens.
#
#   tests/e2e/run.sh [path/to/quillory-devbridge [node --test options...]]
#
# E2E_SUITES names other files to run (a glob relative to tests/e2e), such
# as the editor benchmark (bench/web/run.sh).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
bridge_bin=${1:-$repo/build/quillory-devbridge}
shift || true
chromium=${E2E_CHROMIUM:-/usr/bin/chromium}

if [ ! -x "$bridge_bin" ]; then
  echo "e2e: no devbridge at $bridge_bin (build the quillory-devbridge target first)" >&2
  exit 1
fi
# The journeys run in another folder and start more devbridges of their own.
bridge_bin=$(realpath "$bridge_bin")
if [ ! -x "$chromium" ]; then
  echo "e2e: Chromium is missing at $chromium (Debian package chromium; scripts/setup installs it)" >&2
  exit 1
fi
for dir in "$repo/web" "$here"; do
  if [ ! -d "$dir/node_modules" ]; then
    (cd "$dir" && npm ci --no-audit --no-fund --loglevel=error)
  fi
done

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  for pid in "${pids[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT

# Waits for a line matching the pattern in a server's output and prints it.
wait_for_line() {
  local file=$1 pattern=$2 name=$3
  for _ in $(seq 1 100); do
    if grep -m1 -E "$pattern" "$file" 2>/dev/null; then return 0; fi
    sleep 0.1
  done
  echo "e2e: $name did not start:" >&2
  cat "$file" >&2
  return 1
}

# The pages call the devcloud at the address built into them; the window's
# HTTP allow-list admits plain HTTP on this port only.
cloud_port=4001
cloud_url="http://localhost:$cloud_port"
pages="$repo/web/dist"
if [ ! -f "$pages/index.html" ]; then
  echo "e2e: building the web interface for $cloud_url"
  (cd "$repo/web" && VITE_API_BASE="$cloud_url" npm run build --silent -- --logLevel warn)
fi

node "$repo/tools/devcloud/main.mjs" --port "$cloud_port" >"$work/devcloud.out" 2>"$work/devcloud.err" &
pids+=($!)
if ! wait_for_line "$work/devcloud.out" '^devcloud listening on ' devcloud >/dev/null; then
  echo "e2e: the devcloud could not listen on port $cloud_port (is another one running?)" >&2
  cat "$work/devcloud.err" >&2
  exit 1
fi

token=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
mkdir -p "$work/home" "$work/data"
HOME="$work/home" XDG_DATA_HOME="$work/data" \
  "$bridge_bin" --port 0 --token "$token" --keystore memory --pages "$pages" --cloud-port "$cloud_port" \
  >"$work/bridge.out" 2>"$work/bridge.err" &
pids+=($!)
bridge_line=$(wait_for_line "$work/bridge.out" '^quillory-devbridge listening on ' devbridge)
bridge_url=${bridge_line##* }
wait_for_line "$work/bridge.out" '^pages from ' devbridge >/dev/null

echo "e2e: devbridge $bridge_url, devcloud $cloud_url"
status=0
(
  cd "$here"
  E2E_BRIDGE_URL="$bridge_url" E2E_BRIDGE_TOKEN="$token" E2E_CLOUD_URL="$cloud_url" E2E_CHROMIUM="$chromium" \
    E2E_BRIDGE_BIN="$bridge_bin" E2E_PAGES="$pages" \
    node --test --test-concurrency=1 "$@" ${E2E_SUITES:-suites/*.test.mjs}
) || status=$?
if [ "$status" -ne 0 ]; then
  echo "--- devbridge stderr" >&2
  tail -n 50 "$work/bridge.err" >&2 || true
  echo "--- devcloud stderr" >&2
  tail -n 50 "$work/devcloud.err" >&2 || true
fi
exit "$status"
