#!/usr/bin/env bash
# Installs what the browser build needs beyond scripts/setup.sh: Emscripten
# from Debian, and the source packages' entries (deb-src) through which the
# libraries the game links are fetched as Debian's sources. Idempotent.
set -euo pipefail

if [ "$(id -u)" -eq 0 ]; then
  sudo=()
elif command -v sudo >/dev/null 2>&1; then
  sudo=(sudo)
else
  sudo=(false)
fi
export DEBIAN_FRONTEND=noninteractive

changed=0
# deb822 files: a "Types: deb" stanza gains deb-src.
for f in /etc/apt/sources.list.d/*.sources; do
  [ -f "$f" ] || continue
  if grep -q '^Types: deb$' "$f"; then
    "${sudo[@]}" sed -i 's/^Types: deb$/Types: deb deb-src/' "$f"
    changed=1
  fi
done
# One-line files: each "deb" line gains its "deb-src" twin.
for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
  [ -f "$f" ] || continue
  if grep -q '^deb ' "$f" && ! grep -q '^deb-src ' "$f"; then
    "${sudo[@]}" sed -i -e 'p' -e 's/^deb /deb-src /;t;d' "$f"
    changed=1
  fi
done

missing=()
for p in emscripten dpkg-dev; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ "$changed" = 1 ] || [ ${#missing[@]} -gt 0 ]; then
  "${sudo[@]}" apt-get update -q
fi
if [ ${#missing[@]} -gt 0 ]; then
  echo "web setup: installing ${missing[*]}" >&2
  "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
