#!/usr/bin/env bash
# Builds the libraries the game links for the browser, from Debian's source
# packages (apt-get source), with Emscripten's emcmake, once: into a cache
# folder that later builds reuse. Emscripten's own "ports" download from the
# internet and are not used. A library is built again only when its stamp
# in the cache is gone.
#   scripts/web_deps.sh [CACHE]     default: ${XDG_CACHE_HOME:-~/.cache}/tarvik3d-web
# The libraries land in CACHE/prefix (include/, lib/, lib/pkgconfig/).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/web_setup.sh

cache=$(realpath -m "${1:-${XDG_CACHE_HOME:-$HOME/.cache}/tarvik3d-web}")
prefix="$cache/prefix"
mkdir -p "$cache/src" "$cache/build" "$cache/stamps" "$prefix"
jobs=$(nproc)
# Emscripten's JavaScript tools take their modules (acorn, ...) from Debian's
# node packages, which a Node.js of another origin does not search by itself.
export NODE_PATH="/usr/share/nodejs:/usr/lib/nodejs${NODE_PATH:+:$NODE_PATH}"

# The source folder of a Debian source package, fetched once. The release's
# own version is asked for: the security archive's newer Debian parts are not
# always on the mirror.
source_of() {  # package
  local folder
  folder=$(find "$cache/src" -maxdepth 1 -type d -name "$1-[0-9]*" | head -1)
  if [ -z "$folder" ]; then
    local release
    release=$(. /etc/os-release && echo "$VERSION_CODENAME")
    (cd "$cache/src" && apt-get source -q "$1/$release" >&2)
    folder=$(find "$cache/src" -maxdepth 1 -type d -name "$1-[0-9]*" | head -1)
  fi
  [ -n "$folder" ] || { echo "web deps: no source of $1" >&2; exit 1; }
  echo "$folder"
}

# Configures, builds and installs one CMake project into the prefix.
build() {  # name package [cmake options...]
  local name=$1 package=$2
  shift 2
  [ -f "$cache/stamps/$name" ] && return 0
  local src
  src=$(source_of "$package")
  echo "web deps: $name from $(basename "$src")" >&2
  rm -rf "$cache/build/$name"
  emcmake cmake -S "$src" -B "$cache/build/$name" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" \
    -DBUILD_SHARED_LIBS=OFF "$@" >"$cache/build/$name.log" 2>&1 \
    || { tail -30 "$cache/build/$name.log" >&2; exit 1; }
  cmake --build "$cache/build/$name" -j "$jobs" >>"$cache/build/$name.log" 2>&1 \
    && cmake --install "$cache/build/$name" >>"$cache/build/$name.log" 2>&1 \
    || { tail -30 "$cache/build/$name.log" >&2; exit 1; }
  touch "$cache/stamps/$name"
}

# zlib's CMake project wants the Windows resource its Debian source leaves
# out: its few files are compiled as they are.
if [ ! -f "$cache/stamps/zlib" ]; then
  src=$(source_of zlib)
  echo "web deps: zlib from $(basename "$src")" >&2
  rm -rf "$cache/build/zlib" && mkdir -p "$cache/build/zlib" "$prefix/include" "$prefix/lib"
  # A configure by CMake renames zconf.h; the file is the same.
  [ -f "$src/zconf.h" ] || cp "$src/zconf.h.included" "$src/zconf.h"
  for f in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast inflate inftrees trees uncompr zutil; do
    emcc -O2 -DZ_HAVE_UNISTD_H -DHAVE_UNISTD_H -c "$src/$f.c" -o "$cache/build/zlib/$f.o"
  done
  emar rcs "$prefix/lib/libz.a" "$cache/build/zlib"/*.o
  cp "$src/zlib.h" "$src/zconf.h" "$prefix/include/"
  mkdir -p "$prefix/lib/pkgconfig"
  printf 'prefix=%s\nincludedir=${prefix}/include\nlibdir=${prefix}/lib\n\nName: zlib\nDescription: zlib for the browser\nVersion: %s\nLibs: -L${libdir} -lz\nCflags: -I${includedir}\n' \
    "$prefix" "$(basename "$src" | sed 's/^zlib-//; s/\.dfsg$//')" >"$prefix/lib/pkgconfig/zlib.pc"
  touch "$cache/stamps/zlib"
fi
build libpng libpng1.6 -DPNG_SHARED=OFF -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
  -DZLIB_INCLUDE_DIR="$prefix/include" -DZLIB_LIBRARY="$prefix/lib/libz.a"
# CMake's sizes of types read from a WebAssembly file come out wrong: the
# target's own (wasm32) are given.
build libjpeg libjpeg-turbo -DENABLE_SHARED=OFF -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF \
  -DSIZE_T=4 -DHAVE_SIZE_T=TRUE -DUNSIGNED_LONG=4 -DHAVE_UNSIGNED_LONG=TRUE
build freetype freetype -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON -DFT_DISABLE_BZIP2=ON \
  -DFT_DISABLE_PNG=ON -DFT_DISABLE_ZLIB=ON
build sdl2 libsdl2 -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF
# Dear ImGui as Debian builds it (its core, the C++ strings, FreeType's
# rasteriser, the SDL and OpenGL 3 back-ends), with stb's rectangle packer
# and TrueType reader compiled in from Debian's stb headers, which the
# desktop takes from libstb.
if [ ! -f "$cache/stamps/imgui" ]; then
  src=$(source_of imgui)
  echo "web deps: imgui from $(basename "$src")" >&2
  out="$cache/build/imgui"
  rm -rf "$out" && mkdir -p "$out" "$prefix/include/imgui/backends" "$prefix/include/stb" "$prefix/lib/pkgconfig"
  cp /usr/include/stb/stb_rect_pack.h /usr/include/stb/stb_truetype.h "$prefix/include/stb/"
  for f in imgui imgui_draw imgui_tables imgui_widgets misc/cpp/imgui_stdlib misc/freetype/imgui_freetype \
    backends/imgui_impl_sdl backends/imgui_impl_opengl3; do
    em++ -O2 -I"$src" -I"$prefix/include" -I"$prefix/include/SDL2" -I"$prefix/include/freetype2" \
      -DIMGUI_STB_RECT_PACK_FILENAME='<stb/stb_rect_pack.h>' -DIMGUI_STB_TRUETYPE_FILENAME='<stb/stb_truetype.h>' \
      -c "$src/$f.cpp" -o "$out/$(basename "$f").o"
  done
  emar rcs "$prefix/lib/libimgui.a" "$out"/*.o
  cp "$src"/*.h "$src"/misc/cpp/*.h "$src"/misc/freetype/*.h "$prefix/include/imgui/"
  cp "$src"/backends/imgui_impl_sdl.h "$src"/backends/imgui_impl_opengl3.h "$src"/backends/imgui_impl_opengl3_loader.h \
    "$prefix/include/imgui/backends/" 2>/dev/null || cp "$src"/backends/imgui_impl_sdl.h "$src"/backends/imgui_impl_opengl3.h "$prefix/include/imgui/backends/"
  printf 'prefix=%s\nincludedir=${prefix}/include/imgui\nlibdir=${prefix}/lib\n\nName: imgui\nDescription: Dear ImGui for the browser\nVersion: %s\nLibs: -L${libdir} -limgui\nCflags: -I${includedir}\n' \
    "$prefix" "$(basename "$src" | sed 's/^imgui-//; s/+ds$//')" >"$prefix/lib/pkgconfig/imgui.pc"
  touch "$cache/stamps/imgui"
fi
# GLU's tessellator, which the extruded letters of the title and the credits
# are made with. Debian's diff of libglu is not on every mirror: the source
# package's upstream tarball is taken as it is (the tessellator's files are
# the same in both).
if [ ! -f "$cache/stamps/glu" ]; then
  release=$(. /etc/os-release && echo "$VERSION_CODENAME")
  orig=$(find "$cache/src" -maxdepth 1 -name 'libglu_*.orig.tar.*' | head -1)
  if [ -z "$orig" ]; then
    (cd "$cache/src" && apt-get source -q --download-only "libglu/$release" >&2) || true
    orig=$(find "$cache/src" -maxdepth 1 -name 'libglu_*.orig.tar.*' | head -1)
  fi
  [ -n "$orig" ] || { echo "web deps: no source of libglu" >&2; exit 1; }
  echo "web deps: glu's tessellator from $(basename "$orig")" >&2
  out="$cache/build/glu"
  rm -rf "$out" && mkdir -p "$out" "$prefix/include/GL" "$prefix/lib/pkgconfig"
  tar xf "$orig" -C "$out"
  src=$(find "$out" -maxdepth 1 -type d -name 'glu-*' | head -1)
  for f in "$src"/src/libtess/*.c; do
    # The heap is compiled as part of the priority queue, which includes it.
    [ "$(basename "$f")" = priorityq-heap.c ] && continue
    emcc -O2 -I"$src/include" -I"$src/src/include" -c "$f" -o "$out/$(basename "$f" .c).o"
  done
  emar rcs "$prefix/lib/libGLU.a" "$out"/*.o
  cp "$src/include/GL/glu.h" "$prefix/include/GL/"
  printf 'prefix=%s\nincludedir=${prefix}/include\nlibdir=${prefix}/lib\n\nName: glu\nDescription: the GLU tessellator for the browser\nVersion: %s\nLibs: -L${libdir} -lGLU\nCflags: -I${includedir}\n' \
    "$prefix" "$(basename "$src" | sed 's/^glu-//')" >"$prefix/lib/pkgconfig/glu.pc"
  touch "$cache/stamps/glu"
fi
echo "web deps: ready in $prefix" >&2
