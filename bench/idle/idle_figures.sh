#!/usr/bin/env bash
# What an idle KRIL costs: the CPU time and the voluntary context switches (wake-ups) of
# every process and thread of its tree over a window, read from /proc.
#
#   bench/idle/idle_figures.sh [panels|editor] [seconds] [build dir]
#
# panels: `kril` in a fresh home folder, panels shown (a first-start error box is closed).
# editor: `kriledit` on a small file, started from the shell (it runs under a host of its
#         own), with its clock in the menu bar.
# The program runs in a detached tmux of 80 x 25; nothing is typed during the window.
# CPU time comes from /proc/<pid>/task/<tid>/schedstat (nanoseconds on the CPU), the
# wake-ups from voluntary_ctxt_switches in .../status.
set -euo pipefail

mode=${1:-panels}
seconds=${2:-10}
top=$(cd "$(dirname "$0")/../.." && pwd)
build=${3:-$top/build}
home_dir=$build/home

work=$(mktemp -d /tmp/kril-idle-XXXXXX)
server=kril-idle-$$
cleanup() {
  tmux -L "$server" kill-server 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/home"
case "$mode" in
  panels) command="env KRIL_HOME=$work/home $home_dir/kril" ;;
  editor)
    printf 'an idle editor\r\n' >"$work/note.txt"
    command="env KRIL_HOME=$work/home $home_dir/kriledit $work/note.txt"
    ;;
  *)
    echo "usage: $0 [panels|editor] [seconds] [build dir]" >&2
    exit 2
    ;;
esac

tmux -L "$server" new-session -d -x 80 -y 25 "$command"
screen() { tmux -L "$server" capture-pane -p; }
for _ in $(seq 50); do
  text=$(screen)
  if [[ $text == *"Can't read the"* ]]; then
    tmux -L "$server" send-keys Enter
  elif [[ $mode == panels && $text == *"╔"*"╗"* && $text != *Error* ]]; then
    break
  elif [[ $mode == editor && $text == *NOTE.TXT* ]]; then
    break
  fi
  sleep 0.2
done
sleep 2  # let start-up work settle

root=$(tmux -L "$server" list-panes -F '#{pane_pid}')

# Every process below (and including) the pane's process.
tree() {
  local -a queue=("$root") found=()
  while ((${#queue[@]})); do
    local pid=${queue[0]}
    queue=("${queue[@]:1}")
    found+=("$pid")
    local children
    children=$(cat /proc/"$pid"/task/*/children 2>/dev/null || true)
    for child in $children; do queue+=("$child"); done
  done
  echo "${found[@]}"
}

# One line per thread: pid tid name cpu-ns voluntary-switches
sample() {
  for pid in $(tree); do
    for task in /proc/"$pid"/task/*; do
      [[ -r $task/schedstat ]] || continue
      local tid=${task##*/} ns switches name
      read -r ns _ <"$task/schedstat" || continue
      switches=$(awk '/^voluntary_ctxt_switches/ {print $2}' "$task/status" 2>/dev/null || echo 0)
      name=$(tr ' ' '_' <"$task/comm" 2>/dev/null || echo '?')
      echo "$pid $tid $name $ns $switches"
    done
  done
}

sample >"$work/before"
sleep "$seconds"
sample >"$work/after"

echo "idle $mode, $seconds s, every process and thread of the tree"
awk -v seconds="$seconds" '
  NR == FNR { ns[$2] = $4; sw[$2] = $5; next }
  ($2 in ns) {
    cpu = ($4 - ns[$2]) / 1e9 / seconds * 100
    wake = ($5 - sw[$2]) / seconds
    printf "  pid %-7s tid %-7s %-10s %7.3f %% of a core %8.1f wake-ups/s\n", $1, $2, $3, cpu, wake
    tcpu += cpu
    twake += wake
  }
  END { printf "total                             %7.3f %% of a core %8.1f wake-ups/s\n", tcpu, twake }
' "$work/before" "$work/after"
