#!/usr/bin/env bash
# The catalogue holds every text of the sources, and every translation has
# them all: no text untranslated, none fuzzy, each one checked by msgfmt.
#   catalogues_complete.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
"$source_dir/po/update.sh" --check
status=0
for po in "$source_dir"/po/*.po; do
  statistics=$(msgfmt --check --statistics --output-file=/dev/null "$po" 2>&1)
  echo "$(basename "$po"): $statistics"
  case "$statistics" in
    *untranslated* | *fuzzy*) echo "$(basename "$po") is not complete" >&2; status=1 ;;
  esac
done
exit $status
