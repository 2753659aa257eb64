#!/usr/bin/env bash
# The installed layout works on its own: a Rexx program that finds the
# package through REGINA_ADDON_DIR alone, starts a VM from the installed jar
# and calls Java.
# usage: installed.sh BUILD_DIR BUILD
set -u
build_dir=$1 build=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build_dir" --prefix "$prefix" >/dev/null || { echo "install failed"; exit 1; }
cat >"$prefix/tour.rexx" <<REXX
call RxFuncAdd 'KesLoadFuncs', 'KESTRANE', 'KESLOADFUNCS'
say KesLoadFuncs() KesLoadJava('$prefix/share/java/kestrane.jar') KES('static', 'Math', 'max', 3, 7)
REXX
out=$(cd "$prefix" && env -u LD_LIBRARY_PATH -u CLASSPATH -u KESTRANE_HANDLER \
      REGINA_ADDON_DIR="$prefix/lib/kestrane/$build" /usr/bin/regina "$prefix/tour.rexx" 2>&1)
if [ "$out" != "0 0 7" ]; then
    echo "expected '0 0 7', got:"; echo "$out"; exit 1
fi
# A wrong class path: KesLoadJava's advice names the installed jar.
cat >"$prefix/wrong.rexx" <<REXX
call RxFuncAdd 'KesLoadFuncs', 'KESTRANE', 'KESLOADFUNCS'
call KesLoadFuncs
signal on syntax
call KesLoadJava '$prefix/nothing-here'
syntax: exit 0
REXX
err=$(cd "$prefix" && env -u LD_LIBRARY_PATH -u CLASSPATH -u KESTRANE_HANDLER \
      REGINA_ADDON_DIR="$prefix/lib/kestrane/$build" /usr/bin/regina "$prefix/wrong.rexx" 2>&1 >/dev/null)
advice="KesLoadJava(): the VM's class path is '$prefix/nothing-here'; kestrane.jar is '$prefix/share/java/kestrane.jar'"
if ! grep -qxF "$advice" <<<"$err"; then
    echo "expected the line: $advice"; echo "got:"; echo "$err"; exit 1
fi
# Without the jar the advice says so, naming the library it looked beside.
rm "$prefix/share/java/kestrane.jar"
err=$(cd "$prefix" && env -u LD_LIBRARY_PATH -u CLASSPATH -u KESTRANE_HANDLER \
      REGINA_ADDON_DIR="$prefix/lib/kestrane/$build" /usr/bin/regina "$prefix/wrong.rexx" 2>&1 >/dev/null)
advice="KesLoadJava(): the VM's class path is '$prefix/nothing-here'; no kestrane.jar was found near '$prefix/lib/kestrane/$build/libkestrane.so'"
if ! grep -qxF "$advice" <<<"$err"; then
    echo "expected the line: $advice"; echo "got:"; echo "$err"; exit 1
fi
