#!/bin/sh
# Rewrites every examples/NAME.report from examples/NAME.deck with the built
# program, answering both console prompts with a blank line so that the deck
# and report names are taken from the command line.
#
#   examples/regenerate.sh [path/to/cellan]     (default: build/cellan)
#
# Run it after a change that is meant to alter the reports, look at the diff,
# and commit the decks and reports together; tests/examples_test.cpp fails on
# any report that no longer matches its deck byte for byte.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
program=${1:-"$here/../build/cellan"}
if [ ! -x "$program" ]; then
  echo "regenerate.sh: no program at $program (build first, or pass its path)" >&2
  exit 1
fi

status=0
for deck in "$here"/*.deck; do
  report=${deck%.deck}.report
  if printf '\n\n' | "$program" "$deck" "$report" >/dev/null; then
    echo "wrote ${report#"$here"/}"
  else
    echo "regenerate.sh: $program failed on ${deck#"$here"/}" >&2
    status=1
  fi
done
exit $status
