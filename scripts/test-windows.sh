#!/usr/bin/env bash
# Cross-builds the platform layer, the engine, the tools and their GoogleTest
# tests for 64-bit Windows with MinGW-w64 and runs the tests under Wine, in a
# Wine prefix of this build's own. The Qt front end is left out: Qt for Windows
# is not in Debian.
#
#   scripts/test-windows.sh
#
# Everything comes from Debian: the compilers and Wine as packages; SQLite and
# libsodium built from their Debian source packages, fetched with
# `apt-get source` through an apt configuration of this build's own (the
# system's apt set-up is left as it is); GoogleTest from the sources that the
# googletest package installs. All lands in build-windows/ (QUILLAN_WINDOWS_BUILD
# names another folder); the cross-built libraries are built once there and
# reused by later runs in the same folder.
#
# The tests run with the Chinese ANSI code page (936), as on the ERP's
# machines; the zh_CN locale that Wine takes it from is made inside the build
# folder, so the system's locales stay as they are.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out=$root/${QUILLAN_WINDOWS_BUILD:-build-windows}
jobs=${QUILLAN_JOBS:-$(nproc)}
triple=x86_64-w64-mingw32
toolchain=$root/cmake/toolchains/mingw-w64-x86_64-posix.cmake
started=$(date +%s)

say() { printf '== %s (%ss)\n' "$*" "$(($(date +%s) - started))"; }

# --- packages -----------------------------------------------------------------
packages=(
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix wine wine64
  dpkg-dev googletest tcl autoconf automake libtool locales cmake ninja-build make xz-utils
  # the native build of the Linux reader's test, and the host's ODBC, to which Wine hands its ODBC calls
  g++ pkgconf libsqlite3-dev libsodium-dev unixodbc-dev unixodbc libsqliteodbc libgtest-dev libgmock-dev
)
QUILLAN_PACKAGES="${packages[*]}" bash "$root/scripts/install-deps.sh"
wine64=/usr/lib/wine/wine64
[ -x "$wine64" ] || wine64=$(command -v wine64 || command -v wine)

# --- Wine -----------------------------------------------------------------------
# A prefix of our own; no Mono or Gecko installer is asked for, nothing is
# drawn on a display. The zh_CN locale, made here, gives Wine the code page 936.
locales=$out/locale
if [ ! -d "$locales/zh_CN.UTF-8" ]; then
  mkdir -p "$locales"
  localedef -i zh_CN -f UTF-8 "$locales/zh_CN.UTF-8"
fi
export WINEPREFIX=$out/wine-prefix
wine_env=(-u DISPLAY -u WAYLAND_DISPLAY WINEPREFIX="$WINEPREFIX" WINEARCH=win64 WINEDEBUG=-all
  "WINEDLLOVERRIDES=mscoree,mshtml=" LOCPATH="$locales" LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8)
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
# Made while the libraries build; waited for before the first test runs.
prefix_pid=""
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  say "making the Wine prefix"
  (env "${wine_env[@]}" "$wine64" wineboot -i >/dev/null 2>&1 || true; wineserver -w) &
  prefix_pid=$!
fi
emulator=$(IFS=';'; echo "env;${wine_env[*]};$wine64")


deps=$out/deps
prefix=$deps/prefix
mkdir -p "$deps/src" "$prefix/include" "$prefix/lib"

# --- Debian source packages, through an apt configuration of our own ----------
# deb-src lines for the mirrors the machine already uses, state and cache in
# the build folder.
fetch_sources() {
  local apt=$deps/apt
  mkdir -p "$apt/sources.list.d" "$apt/lists/partial" "$apt/cache/archives/partial"
  : >"$apt/sources.list"
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    sed -e 's/^Types:.*$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources >"$apt/sources.list.d/debian-src.sources"
  fi
  if [ -f /etc/apt/sources.list ]; then
    sed -n -e 's/^[[:space:]]*deb[[:space:]]/deb-src /p' /etc/apt/sources.list >"$apt/sources.list"
  fi
  cat >"$apt/apt.conf" <<EOF
Dir::Etc::SourceList "$apt/sources.list";
Dir::Etc::SourceParts "$apt/sources.list.d";
Dir::State::Lists "$apt/lists";
Dir::Cache "$apt/cache";
Dir::Cache::pkgcache "";
Dir::Cache::srcpkgcache "";
APT::Sandbox::User "root";
EOF
  export APT_CONFIG=$apt/apt.conf
  apt-get update -qq
  (cd "$deps/src" && apt-get source --download-only -qq "$@")
  unset APT_CONFIG
}

unpack() { # unpack NAME DIR: the newest .dsc of source package NAME, patches applied
  local dsc
  dsc=$(ls -1 "$deps/src/$1"_*.dsc | sort -V | tail -n 1)
  rm -rf "$2"
  # apt has checked every downloaded file against the hashes of the signed
  # Sources index; the maintainer's signature on the .dsc, whose keyring is not
  # installed, adds nothing to that.
  dpkg-source --no-check -x "$dsc" "$2" >/dev/null
}

build_sqlite() {
  local src=$deps/src/sqlite3 bld=$deps/sqlite-build
  unpack sqlite3 "$src"
  # The single-file form is generated on the build machine (lemon, tclsh) ...
  rm -rf "$bld" && mkdir -p "$bld"
  (cd "$bld" && "$src/configure" --disable-tcl --disable-readline >/dev/null && make -s sqlite3.c >/dev/null)
  # ... and compiled for Windows with the options of Debian's own build.
  local flags
  flags=$(sed -n '/^export CFLAGS += /,/[^\\]$/p' "$src/debian/rules" | grep -o -- '-DSQLITE_[A-Za-z0-9_]*\(=[^ \\]*\)\?')
  [ -n "$flags" ] || { echo "no SQLite options found in debian/rules" >&2; return 1; }
  # shellcheck disable=SC2086
  $triple-gcc-posix -O2 -fno-strict-aliasing $flags -c "$bld/sqlite3.c" -o "$bld/sqlite3.o"
  rm -f "$prefix/lib/libsqlite3.a"
  $triple-ar rcs "$prefix/lib/libsqlite3.a" "$bld/sqlite3.o"
  cp "$bld/sqlite3.h" "$bld/sqlite3ext.h" "$prefix/include/"
}

build_sodium() {
  local src=$deps/src/libsodium bld=$deps/sodium-build
  unpack libsodium "$src"
  # Debian's source is the upstream tree without the generated configure.
  (cd "$src" && autoreconf -fi >/dev/null 2>&1)
  rm -rf "$bld" && mkdir -p "$bld"
  (cd "$bld" && "$src/configure" --host=$triple --prefix="$prefix" --disable-shared --enable-static --enable-minimal \
    --disable-dependency-tracking CC=$triple-gcc-posix >/dev/null && make -s -j "$jobs" install >/dev/null)
}

build_gtest() {
  local bld=$deps/gtest-build
  rm -rf "$bld"
  cmake -S /usr/src/googletest -B "$bld" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" >/dev/null
  cmake --build "$bld" -j "$jobs" >/dev/null
  cmake --install "$bld" >/dev/null
}

# Each library is built once per build folder; a stamp says it is complete.
wanted=()
[ -f "$prefix/.sqlite3" ] || wanted+=(sqlite3)
[ -f "$prefix/.libsodium" ] || wanted+=(libsodium)
if [ ${#wanted[@]} -gt 0 ]; then
  say "fetching the Debian sources of ${wanted[*]}"
  fetch_sources "${wanted[@]}"
fi
pids=()
names=()
for lib in sqlite3 libsodium googletest; do
  [ -f "$prefix/.$lib" ] && continue
  case $lib in
    sqlite3) build_sqlite >"$deps/sqlite3.log" 2>&1 && touch "$prefix/.sqlite3" & ;;
    libsodium) build_sodium >"$deps/libsodium.log" 2>&1 && touch "$prefix/.libsodium" & ;;
    googletest) build_gtest >"$deps/googletest.log" 2>&1 && touch "$prefix/.googletest" & ;;
  esac
  pids+=($!)
  names+=("$lib")
done
if [ ${#pids[@]} -gt 0 ]; then
  say "building ${names[*]} for Windows"
  failed=0
  for i in "${!pids[@]}"; do
    if ! wait "${pids[$i]}"; then
      echo "building ${names[$i]} failed:" >&2
      tail -n 40 "$deps/${names[$i]}.log" >&2
      failed=1
    fi
  done
  [ $failed -eq 0 ] || exit 1
fi

# --- the project ----------------------------------------------------------------
# The Linux build of the registry reader's test, made beside the cross-build:
# it reads the prefix that the Windows tests write.
native=$out/native
(cmake -S "$root" -B "$native" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLAN_BUILD_FRONTEND=OFF \
  -DQUILLAN_BUILD_BENCH=OFF >/dev/null &&
  cmake --build "$native" -j "$jobs" --target platform_test_registry_wine_prefix) >"$out/native.log" 2>&1 &
native_pid=$!

if [ -n "$prefix_pid" ]; then
  wait "$prefix_pid"
  [ -f "$WINEPREFIX/system.reg" ] || { echo "wineboot made no prefix in $WINEPREFIX" >&2; exit 1; }
fi
# One Wine server for all test programs: one that ends after each program's
# last one leaves a new program starting at that moment without a server. Its
# first program starts Wine's own services, which live on with the server and
# keep that program's output open: let that be one whose output nobody reads.
wineserver -k >/dev/null 2>&1 || true # one left by a run that was cut short
wineserver -w
wineserver -p
env "${wine_env[@]}" "$wine64" cmd.exe /c exit </dev/null >/dev/null 2>&1

say "building the project for Windows"
cmake -S "$root" -B "$out/build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DQUILLAN_MINGW_PREFIX="$prefix" \
  -DCMAKE_CROSSCOMPILING_EMULATOR="$emulator" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLAN_BUILD_FRONTEND=OFF \
  -DQUILLAN_BUILD_BENCH=OFF >/dev/null
# Test discovery runs each test program under Wine as soon as it is linked.
cmake --build "$out/build" -j "$jobs"

say "running the tests under Wine"
# Now and then Wine fails to start a program at all (it never reaches main and
# prints nothing); such a test gets up to two more tries, and only a test that
# fails three times in a row fails the run.
ctest --test-dir "$out/build" -j "$jobs" --output-on-failure --repeat until-pass:3
wineserver -k # the server writes system.reg as it ends
wineserver -w

say "reading the prefix that the Windows tests wrote through the Linux reader"
if ! wait "$native_pid"; then
  tail -n 40 "$out/native.log" >&2
  exit 1
fi
QUILLAN_REG_CASES_PREFIX=$WINEPREFIX "$native/tests/platform_test_registry_wine_prefix"
say "done"
