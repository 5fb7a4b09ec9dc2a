#!/usr/bin/env bash
# System calls of the copy path per file: builds a tree of FILES small files, copies it
# with the engine (fileops_run copytree) and with `cp -r` under `strace -f -c`, and prints
# each table with the calls per file. Usage: copy_syscalls.sh [BUILD_DIR] [FILES]
set -euo pipefail
build=${1:-$(cd "$(dirname "$0")/../.." && pwd)/build}
files=${2:-1000}
run=$build/bench/fileops/fileops_run
command -v strace >/dev/null || { echo "strace is not installed" >&2; exit 1; }
# A plain 8.3 name: the engine is given DOS paths.
work=/tmp/ks$(($$ % 100000))
mkdir "$work"
trap 'rm -rf "$work"' EXIT
"$run" make "$work/src" "$files" 10
per_file() {
  awk -v n="$files" '/^ *[0-9.]+ +[0-9.]+ +[0-9]+ +[0-9]+/ {
    calls = $4; name = $NF; printf "%-18s %8d  %6.2f a file\n", name, calls, calls / n }'
}
sync
strace -f -c -o "$work/kril.txt" "$run" copytree "$work/src" "$work/kril"
sync
strace -f -c -o "$work/cp.txt" cp -r "$work/src" "$work/cp"
echo "== KRIL engine, $files files"
per_file <"$work/kril.txt"
echo "== cp -r, $files files"
per_file <"$work/cp.txt"
