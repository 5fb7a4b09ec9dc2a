#!/usr/bin/env bash
# Sets up, builds and starts KRIL in this terminal.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh"
"$top/scripts/build.sh"
home=${KRIL_BUILD_DIR:-$top/build}/home
if [ -x "$home/kril" ]; then
  exec "$home/kril" "$@"
fi
echo "KRIL is built in $home, but the kril program does not exist yet."
