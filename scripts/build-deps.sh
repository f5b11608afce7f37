#!/usr/bin/env bash
# Cross-builds the third-party libraries from Debian's source packages into one
# static prefix, cached outside the work tree and keyed by a hash of this recipe.
# Prints the prefix path on its last line.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
cache_root=${TARVO_DEPS_CACHE:-$HOME/.cache/tarvo-deps}
jobs=${JOBS:-$(nproc)}
host=x86_64-w64-mingw32
CC=$host-gcc-posix
CXX=$host-g++-posix
winnt=0x0A00

# The cache key covers the recipe below its marker, the toolchain file and the compiler.
recipe_hash=$( { sed -n '/^# recipe begins/,$p' "$0"; cat "$root/cmake/mingw-toolchain.cmake"; $CXX --version | head -1; } \
  | sha256sum | cut -c1-16)
prefix="$cache_root/$recipe_hash"
mkdir -p "$cache_root"
# One build at a time per cache: a second caller waits and then reuses the result.
exec 9>"$cache_root/.lock"
flock 9
if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi

# recipe begins

work="$cache_root/build-$recipe_hash"
rm -rf "$work" "$prefix"
mkdir -p "$work/src" "$prefix/include" "$prefix/lib"
logdir="$work/logs"; mkdir -p "$logdir"

fetch_sources() {
  cd "$work/src"
  apt-get source --download-only openssl/bookworm curl/bookworm libcrypto++/bookworm \
    zlib/bookworm duktape/bookworm pugixml/bookworm googletest/bookworm >/dev/null
  apt-get download rapidjson-dev/bookworm >/dev/null
}

unpack() { # tarball-glob -> directory name
  local tarball
  tarball=$(ls "$work"/src/$1 | head -1)
  tar -C "$work" -xf "$tarball"
}

build_zlib() {
  unpack 'zlib_*.orig.tar.*'
  cd "$(ls -d "$work"/zlib-1.2.13*/ | head -1)"
  local objs=()
  for f in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast inflate \
           inftrees trees uncompr zutil; do
    $CC -O2 -c $f.c -o $f.o & objs+=($f.o)
  done
  wait
  $host-ar rcs "$prefix/lib/libz.a" "${objs[@]}"
  cp zlib.h zconf.h "$prefix/include/"
  mkdir -p "$prefix/include/minizip"
  # minizip from zlib's contrib folder, with Debian's fix for CVE-2023-45853 applied by hand
  cd contrib/minizip
  python3 - <<'PY'
import re
p = 'zip.c'
s = open(p).read()
old = "    if (filename==NULL)\n        filename=\"-\";\n"
new = old + "\n    // The filename and comment length must fit in 16 bits.\n    if ((filename!=NULL) && (strlen(filename)>0xffff))\n        return ZIP_PARAMERROR;\n    if ((comment!=NULL) && (strlen(comment)>0xffff))\n        return ZIP_PARAMERROR;\n"
if 'must fit in 16 bits' not in s:
    assert old in s
    s = s.replace(old, new, 1)
open(p, 'w').write(s)
PY
  for f in ioapi unzip zip iowin32; do $CC -O2 -I"$prefix/include" -c $f.c -o $f.o; done
  $host-ar rcs "$prefix/lib/libminizip.a" ioapi.o unzip.o zip.o iowin32.o
  cp ioapi.h unzip.h zip.h iowin32.h "$prefix/include/minizip/"
}

build_openssl() {
  unpack 'openssl_*.orig.tar.*'
  cd "$work"/openssl-3.*/
  # No configuration file is read: its built-in folder is this build machine's, which on Windows
  # names a folder on the current drive that any user may create.
  ./Configure mingw64 no-shared no-tests no-module no-autoload-config --prefix="$prefix" --libdir=lib \
    CC=$CC AR=$host-ar RANLIB=$host-ranlib RC=$host-windres
  make -j"$jobs" build_libs
  make install_dev
}

build_curl() {
  unpack 'curl_*.orig.tar.*'
  cd "$work"/curl-7.88.1
  PKG_CONFIG="pkg-config --static" PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig" \
  ./configure --host=$host CC=$CC --prefix="$prefix" --disable-shared --enable-static \
    --with-openssl="$prefix" --without-zlib --without-brotli --without-zstd \
    --without-libpsl --without-libidn2 --without-nghttp2 --without-libssh2 --without-librtmp \
    --disable-ldap --disable-ldaps --disable-manual --disable-docs \
    --without-ca-bundle --without-ca-path --disable-openssl-auto-load-config \
    LIBS="-lws2_32 -lcrypt32 -lbcrypt -ladvapi32 -luser32"
  make -j"$jobs" -C lib
  make -C lib install; make -C include install
}

build_cryptopp() {
  mkdir -p "$work/cryptopp"; cd "$work/cryptopp"
  tar -xf "$(ls "$work"/src/libcrypto++_*.orig.tar.* | head -1)" --strip-components=1 2>/dev/null || \
    tar -xf "$(ls "$work"/src/libcrypto++_*.orig.tar.* | head -1)"
  [ -f GNUmakefile ] || cd "$(dirname "$(find . -name GNUmakefile | head -1)")"
  make -f GNUmakefile -j"$jobs" static CXX=$CXX AR=$host-ar RANLIB=$host-ranlib \
    CXXFLAGS="-O2 -g0 -DNDEBUG -D_WIN32_WINNT=$winnt"
  mkdir -p "$prefix/include/cryptopp"
  cp ./*.h "$prefix/include/cryptopp/"; cp libcryptopp.a "$prefix/lib/"
}

build_cmake_project() { # source-dir build-name extra-args...
  local src=$1 name=$2; shift 2
  cmake -S "$src" -B "$work/$name-build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-toolchain.cmake" \
    -DCMAKE_CROSSCOMPILING_EMULATOR= -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DBUILD_SHARED_LIBS=OFF "$@" >/dev/null
  cmake --build "$work/$name-build" -j"$jobs"
  cmake --install "$work/$name-build" >/dev/null
}

build_googletest() {
  unpack 'googletest_*.orig.tar.*'
  build_cmake_project "$(ls -d "$work"/googletest-*/ | head -1)" googletest -DINSTALL_GTEST=ON
}

build_pugixml() {
  unpack 'pugixml_*.orig.tar.*'
  build_cmake_project "$work/pugixml-1.13" pugixml -DPUGIXML_BUILD_TESTS=OFF
}

build_duktape() {
  unpack 'duktape_*.orig.tar.*'
  cd "$work/duktape-2.7.0/src"
  # Page scripts run under a time budget: while it runs bytecode the engine asks the browser layer's
  # libcef_script_over_budget(heap udata) and ends the script when it answers true.
  sed -i -e 's|^#undef DUK_USE_INTERRUPT_COUNTER$|#define DUK_USE_INTERRUPT_COUNTER|' \
    -e 's|^#undef DUK_USE_EXEC_TIMEOUT_CHECK$|#if defined(__cplusplus)\nextern "C"\n#endif\nduk_bool_t libcef_script_over_budget(void *udata);\n#define DUK_USE_EXEC_TIMEOUT_CHECK(udata) libcef_script_over_budget(udata)|' \
    duk_config.h
  grep -q '^#define DUK_USE_EXEC_TIMEOUT_CHECK' duk_config.h
  $CC -O2 -c duktape.c -o duktape.o
  $host-ar rcs "$prefix/lib/libduktape.a" duktape.o
  cp duktape.h duk_config.h "$prefix/include/"
}

install_rapidjson() {
  dpkg -x "$(ls "$work"/src/rapidjson-dev_*.deb | head -1)" "$work/rapidjson"
  cp -r "$work/rapidjson/usr/include/rapidjson" "$prefix/include/"
}

run_step() { # name: runs one step with its output in a log, failing loudly
  local rc
  set +e
  ( set -e; "$@" ) >"$logdir/$1.log" 2>&1
  rc=$?
  set -e
  if [ "$rc" -ne 0 ]; then
    echo "dependency step $1 failed; last lines of $logdir/$1.log:" >&2
    tail -n 30 "$logdir/$1.log" >&2
  fi
  return "$rc"
}

echo "building dependencies into $prefix" >&2
run_step fetch_sources
pids=()
run_step build_zlib & pids+=($!)
( run_step build_openssl && run_step build_curl ) & pids+=($!)
run_step build_cryptopp & pids+=($!)
run_step build_googletest & pids+=($!)
run_step build_pugixml & pids+=($!)
run_step build_duktape & pids+=($!)
run_step install_rapidjson & pids+=($!)
failed=0
for p in "${pids[@]}"; do wait "$p" || failed=1; done
[ "$failed" -eq 0 ] || exit 1
touch "$prefix/.complete"
rm -rf "$work"
echo "$prefix"
