#!/usr/bin/env bash
# Gathers the game's texts into po/tarvik3d.pot and brings the translations
# up to date with it (new texts come in untranslated, gone ones are kept as
# obsolete). Run after changing a text; the tests fail while the catalogue
# or a translation lags behind the sources.
#   po/update.sh [--check]    --check: change nothing, fail if anything would change
set -euo pipefail
cd "$(dirname "$0")/.."

sources() {
  # The game's folders, the platform's key names (the Konfiguration dialog
  # shows them) and the port's own few texts.
  find app gfx language race render replay resources scores sound -name '*.cpp' -o -name '*.h' | LC_ALL=C sort
  echo platform/core/key_names.cpp
  grep -rl --include='*.cpp' -e 'PortText(' -e 'PortTerminalText(' platform | LC_ALL=C sort
}

pot=$(mktemp)
trap 'rm -f "$pot" "$pot".*' EXIT
# Item, Dialog, Command and Popup are the resource script's: their text
# arguments are translated as they are registered.
# The resource script's empty texts are no texts: xgettext's warning on them is dropped.
sources | xgettext --files-from=- --from-code=UTF-8 --language=C++ --sort-by-file --add-location=file --add-comments=TRANSLATORS: \
  --keyword= --keyword=Tr --keyword=TrUtf8 --keyword=N_ --keyword=KeyText --keyword=PortText --keyword=PortTerminalText \
  --keyword=Item:3 --keyword=Dialog:2 --keyword=Command:1 --keyword=Popup:1 \
  --package-name="Tarvik 3D" --msgid-bugs-address="https://tarvik3d.github.io/" --copyright-holder="" \
  --output="$pot" 2>"$pot.log" || { cat "$pot.log" >&2; exit 1; }
grep -v -e 'Empty msgid' -e 'gettext("") returns' -e 'meta information, not the empty' "$pot.log" >&2 || true
# The date in the header would make every run a change.
sed -i '/^"POT-Creation-Date:/d' "$pot"
sed -i "1s/.*/# Tarvik 3D: the texts of the game, in German, its own language./" "$pot"

check=0
[ "${1:-}" = "--check" ] && check=1
changed=0
if ! cmp -s "$pot" po/tarvik3d.pot; then
  changed=1
  [ $check -eq 1 ] && { echo "po/tarvik3d.pot is behind the sources: run po/update.sh" >&2; diff -u po/tarvik3d.pot "$pot" | head -40 >&2 || true; }
  [ $check -eq 0 ] && cp "$pot" po/tarvik3d.pot
fi
shopt -s nullglob
for po in po/*.po; do
  merged="$pot.merged"
  msgmerge --quiet --no-fuzzy-matching --sort-by-file --add-location=file --output-file="$merged" "$po" po/tarvik3d.pot
  if ! cmp -s "$merged" "$po"; then
    changed=1
    [ $check -eq 1 ] && echo "$po is behind po/tarvik3d.pot: run po/update.sh" >&2
    [ $check -eq 0 ] && cp "$merged" "$po"
  fi
done
[ $check -eq 1 ] && [ $changed -eq 1 ] && exit 1
exit 0
