#!/usr/bin/env bash
# The browser build's libraries, compiled for WebAssembly from Debian's own source packages (run
# by scripts/web, which caches the result: this file's hash is part of the cache key, so any
# change here rebuilds them).
#   web/build-deps.sh WORK OUT JOBS
# WORK holds the downloads and build trees; OUT (new, empty) receives prefix/include,
# prefix/lib/*.a and imgui/ (Dear ImGui's core sources, compiled with the game). The source
# versions are the installed -dev packages' ones, passed by scripts/web as RS_SRC_<package>, so
# the browser links the same library versions as the desktop build. Debian's patches are applied
# (dpkg-source -x), as in Debian's own binaries.
set -Eeuo pipefail
trap 'echo "web/build-deps.sh: failed at line $LINENO: $BASH_COMMAND" >&2' ERR
work=$1 out=$2 jobs=$3
prefix=$out/prefix
mkdir -p "$work/src" "$prefix/include" "$prefix/lib" "$out/imgui"

# ---- Debian source packages, through a private apt list and state ----------------------------
apt_dir=$work/apt
mkdir -p "$apt_dir/state/lists/partial" "$apt_dir/cache/archives/partial"
# The deb-src lines follow the machine's mirrors (deb822 or one-line form), else Debian's own;
# the updates and security suites are in, as security fixes reach the -dev packages from there.
uris() { # prints the machine's Debian URIs (one per line)
  grep -hoE '^URIs: *\S+' /etc/apt/sources.list.d/*.sources 2>/dev/null | awk '{print $2}' || true
  grep -hoE '^deb +(\[[^]]*\] +)?\S+' /etc/apt/sources.list 2>/dev/null | awk '{print $NF}' || true
}
mirror=$(uris | grep -v security | grep -i debian | sed -n 1p || true)
security=$(uris | grep security | sed -n 1p || true)
[[ -n "$mirror" ]] || mirror=http://deb.debian.org/debian
[[ -n "$security" ]] || security=http://deb.debian.org/debian-security
suite=$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")
key=/usr/share/keyrings/debian-archive-keyring.gpg
cat >"$apt_dir/sources.list" <<EOF
deb-src [signed-by=$key] $mirror $suite main
deb-src [signed-by=$key] $mirror $suite-updates main
deb-src [signed-by=$key] $security $suite-security main
EOF
apt_opts=(-o Dir::Etc::SourceList="$apt_dir/sources.list" -o Dir::Etc::SourceParts=/dev/null
  -o Dir::State="$apt_dir/state" -o Dir::Cache="$apt_dir/cache" -o Debug::NoLocking=1
  -o APT::Sandbox::User="$(id -un)")

fetch() { # fetch <source package>: downloads and unpacks it (patched) once, prints its folder
  local pkg=$1 var=RS_SRC_${1//[^A-Za-z0-9]/_}
  local ver=${!var:?scripts/web passes the version of $pkg}
  local base=${pkg}_${ver#*:}
  local dir=$work/src/$base
  if [[ ! -f "$dir/.unpacked" ]]; then
    if [[ ! -f "$work/src/$base.dsc" ]]; then
      # apt checks every download against the signed archive index.
      [[ -f "$apt_dir/updated" ]] || { apt-get "${apt_opts[@]}" update -qq >&2 && touch "$apt_dir/updated"; }
      (cd "$work/src" && apt-get "${apt_opts[@]}" source --download-only -qq "$pkg=$ver") >&2 || {
        echo "web/build-deps.sh: Debian's mirror has no source of $pkg $ver (the installed -dev package's version); update the machine (scripts/setup) and retry" >&2
        exit 1
      }
    fi
    rm -rf "$dir"
    dpkg-source -x "$work/src/$base.dsc" "$dir" >"$work/src/$base.unpack.log" 2>&1 ||
      { tail -20 "$work/src/$base.unpack.log" >&2; exit 1; }
    touch "$dir/.unpacked"
  fi
  echo "$dir"
}
run() { # run <log> <command...>: quiet unless it fails
  local log=$1; shift
  "$@" >>"$log" 2>&1 || { echo "web/build-deps.sh: failed: $* (last lines of $log)" >&2; tail -30 "$log" >&2; exit 1; }
}

# SDL2: window, WebGL 2 context, pointer/touch/keys and Web Audio output.
src=$(fetch libsdl2)
echo "== SDL2 for WebAssembly ($(basename "$src"))"
rm -rf "$work/build-sdl2" "$work/sdl2.log"
run "$work/sdl2.log" emcmake cmake -S "$src" -B "$work/build-sdl2" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_INSTALL_PREFIX="$work/sdl2-install" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF
run "$work/sdl2.log" cmake --build "$work/build-sdl2" -j"$jobs"
rm -rf "$work/sdl2-install"
run "$work/sdl2.log" cmake --install "$work/build-sdl2"
cp -r "$work/sdl2-install/include/SDL2" "$prefix/include/"
cp "$work/sdl2-install/lib/libSDL2.a" "$prefix/lib/"

# Bullet: only the three libraries the game links (collision, dynamics, the maths).
src=$(fetch bullet)
echo "== Bullet for WebAssembly ($(basename "$src"))"
rm -rf "$work/build-bullet" "$work/bullet.log"
run "$work/bullet.log" emcmake cmake -S "$src" -B "$work/build-bullet" -DCMAKE_BUILD_TYPE=Release \
  -DBUILD_SHARED_LIBS=OFF -DBUILD_BULLET2_DEMOS=OFF -DBUILD_EXTRAS=OFF -DBUILD_UNIT_TESTS=OFF \
  -DBUILD_CPU_DEMOS=OFF -DBUILD_OPENGL3_DEMOS=OFF -DBUILD_PYBULLET=OFF -DBUILD_ENET=OFF -DBUILD_CLSOCKET=OFF \
  -DUSE_GLUT=OFF -DUSE_GRAPHICAL_BENCHMARK=OFF
run "$work/bullet.log" cmake --build "$work/build-bullet" -j"$jobs" --target BulletDynamics BulletCollision LinearMath
mkdir -p "$prefix/include/bullet"
(cd "$src/src" && find . \( -name "*.h" -o -name "*.hpp" \) -exec cp --parents {} "$prefix/include/bullet/" \;)
for lib in BulletDynamics BulletCollision LinearMath; do
  found=$(find "$work/build-bullet" -name "lib$lib.a" | sed -n 1p)
  [[ -n "$found" ]] || { echo "web/build-deps.sh: the Bullet build made no lib$lib.a" >&2; exit 1; }
  cp "$found" "$prefix/lib/"
done

# SQLite: the amalgamation is generated from Debian's source tree (a native tool step), then
# compiled for WebAssembly without threads; the journal is a rollback one, as WAL needs shared memory.
src=$(fetch sqlite3)
echo "== SQLite for WebAssembly ($(basename "$src"))"
rm -rf "$work/build-sqlite" "$work/sqlite.log"
mkdir -p "$work/build-sqlite"
(cd "$work/build-sqlite" && run "$work/sqlite.log" "$src/configure" --disable-tcl && run "$work/sqlite.log" make sqlite3.c)
run "$work/sqlite.log" emcc -O2 -c "$work/build-sqlite/sqlite3.c" -o "$work/build-sqlite/sqlite3.o" \
  -DSQLITE_THREADSAFE=0 -DSQLITE_OMIT_WAL -DSQLITE_OMIT_LOAD_EXTENSION -DSQLITE_DEFAULT_MEMSTATUS=0
run "$work/sqlite.log" emar rcs "$prefix/lib/libsqlite3.a" "$work/build-sqlite/sqlite3.o"
cp "$work/build-sqlite/sqlite3.h" "$prefix/include/"

# Dear ImGui (the developer overlay): its core sources, compiled with the game.
src=$(fetch imgui)
for f in imgui.cpp imgui_draw.cpp imgui_tables.cpp imgui_widgets.cpp imgui.h imgui_internal.h imconfig.h \
  imstb_rectpack.h imstb_textedit.h imstb_truetype.h LICENSE.txt; do
  [[ -f "$src/$f" ]] || { echo "web/build-deps.sh: $f is missing from Debian's imgui source" >&2; exit 1; }
  cp "$src/$f" "$out/imgui/"
done
