#!/usr/bin/env bash
# po/pseudo.py on a small catalogue of the cases the game's own catalogue
# does not have yet: an accelerator text after a tab, a literal "&&", a
# line break of Windows, spaces round a line, plural forms, a context, a
# path, "%%". The result must pass msgfmt --check and read as written below.
#   pseudo_script.sh SOURCE_DIR [PYTHON]
set -euo pipefail
source_dir=$1
python=${2:-python3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat >"$work/in.pot" <<'EOF'
# A test catalogue.
#, fuzzy
msgid ""
msgstr ""
"Content-Type: text/plain; charset=UTF-8\n"

msgid "Neues Spiel\tF1"
msgstr ""

msgid "Ja && nein"
msgstr ""

msgid "Zeile eins\r\nZeile zwei"
msgstr ""

msgid "  eingerückt  "
msgstr ""

#, c-format
msgid "%d Runde"
msgid_plural "%d Runden"
msgstr[0] ""
msgstr[1] ""

msgctxt "Taste"
msgid "Ende"
msgstr ""

msgid "Die Datei $XDG_DATA_HOME/tarvik3d/high.dat (~/.local/share) fehlt"
msgstr ""

#, c-format
msgid "100 %% von %s"
msgstr ""
EOF

"$python" "$source_dir/po/pseudo.py" "$work/in.pot" "$work/out.po" en_XA
msgfmt --check --output-file="$work/out.mo" "$work/out.po"

status=0
expect() {
  if ! grep -qxF -- "$1" "$work/out.po"; then
    echo "pseudo.py: no line $1" >&2
    status=1
  fi
}
expect 'msgstr "[Ñéúéš Špíél~~~~\tF1]"'
expect 'msgstr "[Já && ñéíñ~~~~]"'
expect 'msgstr "[Žéílé éíñš~~~~]\r\n[Žéílé žwéí~~~~]"'
expect 'msgstr "  [éíñgérüçkt~~~~]  "'
expect 'msgstr[0] "[%d Rúñðé~~~]"'
expect 'msgstr[1] "[%d Rúñðéñ~~~]"'
expect 'msgctxt "Taste"'
expect 'msgstr "[Éñðé~~]"'
expect 'msgstr "[Ðíé Ðátéí $XDG_DATA_HOME/tarvik3d/high.dat (~/.local/share) ƒéhlt~~~~~~~~~~~~~~~~~~~~~~]"'
expect 'msgstr "[100 %% vóñ %s~~~~~]"'
expect '"Language: en_XA\n"'
if [ $status -ne 0 ]; then
  echo "--- what it made:" >&2
  cat "$work/out.po" >&2
fi
exit $status
