#!/usr/bin/env bash
# The gallery through two builds of the program, each deck with its JSON
# summary: the reports, the console text, standard error, the exit status
# and the summary without its lattice member must be the same bytes, the
# summary file's mode the same, and the report the one in examples/; then
# CELLAN_NOTES=off must silence the candidate's notes.
#
#   web/tests/gallery_node.sh NATIVE_CELLAN "node OUT/cellan.js"
set -euo pipefail
native=$(realpath "${1:?usage: $0 NATIVE_CELLAN CANDIDATE_COMMAND}")
candidate=${2:?usage: $0 NATIVE_CELLAN CANDIDATE_COMMAND}
root=$(cd "$(dirname "$0")/../.." && pwd)
# Each run is in a directory of its own: the command's files are taken from here.
read -r -a candidate_words <<<"$candidate"
for i in "${!candidate_words[@]}"; do
  [ -f "${candidate_words[$i]}" ] && candidate_words[$i]=$(realpath "${candidate_words[$i]}")
done
scratch=$(mktemp -d "${TMPDIR:-/tmp}/cellan-gallery-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
without_lattice() { python3 -c 'import json, sys; d = json.load(open(sys.argv[1])); d.pop("lattice", None); print(json.dumps(d, sort_keys=True))' "$1"; }
passed=0 failed=0
for deck in "$root"/examples/*.deck; do
  name=$(basename "$deck" .deck)
  for side in native candidate; do
    mkdir -p "$scratch/$name/$side"
    cp "$deck" "$scratch/$name/$side/$name.deck"
    if [ $side = native ]; then command=("$native"); else command=("${candidate_words[@]}"); fi
    # shellcheck disable=SC2015
    (cd "$scratch/$name/$side" && printf '\n\n' | "${command[@]}" --json summary.json "$name.deck" "$name.report" \
       >stdout 2>stderr && echo 0 >status || echo $? >status)
  done
  n="$scratch/$name/native" c="$scratch/$name/candidate"
  differ=()
  for part in status stdout stderr "$name.report"; do cmp -s "$n/$part" "$c/$part" || differ+=("$part"); done
  [ "$(without_lattice "$n/summary.json")" = "$(without_lattice "$c/summary.json")" ] || differ+=("JSON summary")
  # The summary file's mode comes from the file-creation mask, the same on both sides.
  [ "$(stat -c %a "$n/summary.json")" = "$(stat -c %a "$c/summary.json")" ] || differ+=("summary file mode")
  cmp -s "$c/$name.report" "$root/examples/$name.report" || differ+=("examples/$name.report")
  if [ ${#differ[@]} -eq 0 ]; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "$name: ${differ[*]} differ"; fi
done
# The environment reaches the program: CELLAN_NOTES=off silences the notes.
mkdir -p "$scratch/silenced"
cp "$root/examples/quartz.deck" "$scratch/silenced/"
silenced=$(cd "$scratch/silenced" && printf '\n\n' | CELLAN_NOTES=off "${candidate_words[@]}" quartz.deck quartz.report 2>&1 >/dev/null)
if [ -z "$silenced" ]; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "CELLAN_NOTES=off: notes written"; fi
echo "gallery: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
