#!/usr/bin/env bash
# Drives build/trevanox through one run in tmux and prints each screen as
# text, for docs/screens.md.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
binary="$top/build/trevanox"
work=$(mktemp -d)
socket="trevanox-capture-$$"
trap 'tmux -L "$socket" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT

printf '    1  ADAMS, John Quincy              1767\r\n    2  VAN DYKE, Peter                 1790\r\n    3  BROWN, Ann                      1801\r\n' >"$work/roots.txt"

t() { tmux -L "$socket" "$@"; }
t -f /dev/null new-session -d -x 80 -y 25 -c "$work" "TERM=tmux-256color LANG=C.UTF-8 $binary; sleep 30"
t set -g status off
shot() {
  sleep 0.4
  echo "--- $1"
  echo '```'
  t capture-pane -p | sed -e 's/[[:space:]]*$//' | sed -e :a -e '/^\n*$/{$d;N;ba' -e '}'
  echo '```'
}
sleep 0.4
t send-keys -l "roots.txt"
shot "The title screen, with the report's name typed"
t send-keys Enter
shot "The list name"
t send-keys Enter
shot "The format menu"
t send-keys 1
shot "The edit question"
t send-keys y
shot "Correction: the name holds a space"
t send-keys Right Right Right DC Enter
shot "The completion prompt"
t send-keys n
sleep 0.3
echo "--- The list file (cat -A)"
echo '```'
cat -A "$work/NAMCODE.NMF"
echo '```'
