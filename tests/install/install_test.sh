#!/usr/bin/env bash
# `cmake --install` into a scratch prefix, which then moves: nothing may lead back to the source
# or build tree, or to where the prefix was made. On the moved prefix: every program and library
# finds the libraries through its own folder, the man pages and desktop entries are there and
# valid, and pkg-config answers for both libraries. Then, with the source and build trees hidden
# under empty folders and another working folder: the installed hostscreen signs on to the demo
# host, examples/outside builds against the prefix and prints the first screen, a Qt program built
# with pkg-config's flags makes a widget of the library, printfile prints through the Qt half it
# loads from beside liborvcore.so, `orvcom register` records the installed library and a
# script's CreateObject makes its control, and the desktop entries' commands open their windows.
#   install_test.sh BUILD_DIR SOURCE_DIR PROGRAM...   (the programs that are installed)
set -euo pipefail
build_dir=$(realpath "$1")
source_dir=$(realpath "$2")
shift 2
programs=("$@")
fail() { echo "FAIL: $*" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf -- "$work"' EXIT
made=$work/made
prefix=$work/moved/orvane
source "$source_dir/tests/install/kept_manifests.sh"
keep_manifests "$build_dir" "$work" install_manifest.txt
status=0
cmake --install "$build_dir" --prefix "$made" >"$work/install.log" || status=$?
put_back_manifests
[ "$status" -eq 0 ] || { cat "$work/install.log"; fail "cmake --install"; }
mkdir -p "$work/moved"
mv "$made" "$prefix"

# What the hidden part needs of the source tree: the demo host, its helpers, the outside project.
copy=$work/copy
mkdir -p "$copy/examples" "$copy/tests/support" "$copy/tests/install" "$copy/tests/data/print"
cp "$source_dir/examples/demo_host.sh" "$copy/examples/"
cp -r "$source_dir/examples/outside" "$copy/examples/"
cp "$source_dir"/tests/support/*.py "$source_dir/tests/support/x_window.sh" "$copy/tests/support/"
cp "$source_dir/tests/install/installed_run.sh" "$copy/tests/install/"
cp "$source_dir/tests/data/print/longline.scs" "$copy/tests/data/print/"

libdir=$(dirname "$(find "$prefix" -name 'liborvcore.so.0' -print -quit)")
[ -d "$libdir" ] || fail "no liborvcore.so.0 under the prefix"
[ "${#programs[@]}" -gt 0 ] || fail "name the installed programs"

# Versioned names and SONAMEs.
for lib in orvcore orvlib; do
  [ -L "$libdir/lib$lib.so" ] || fail "no lib$lib.so link for the linker"
  soname=$(readelf -d "$libdir/lib$lib.so" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
  [ "$soname" = "lib$lib.so.0" ] || fail "lib$lib.so's SONAME is '$soname'"
  [[ "$(readlink -f "$libdir/lib$lib.so")" =~ lib$lib\.so\.0\.[0-9]+\.[0-9]+$ ]] || fail "lib$lib.so is no versioned file"
done

# Search paths only relative to the file, and every library found in the moved prefix.
elves=("$libdir"/liborvcore.so.0 "$libdir"/liborvlib.so.0)
for program in "${programs[@]}"; do
  [ -x "$prefix/bin/$program" ] || fail "$program is not installed"
  elves+=("$prefix/bin/$program")
done
for elf in "${elves[@]}"; do
  paths=$(readelf -d "$elf" | sed -n 's/.*(\(RUNPATH\|RPATH\)).*\[\(.*\)\]/\2/p')
  tr ':' '\n' <<<"$paths" | grep -v '^$' | grep -v '^\$ORIGIN' &&
    fail "$(basename "$elf") searches outside its own folder: $paths"
  found=$(ldd "$elf")
  grep -q 'not found' <<<"$found" && fail "$(basename "$elf") misses: $(grep 'not found' <<<"$found")"
  ours=$(grep -E 'liborv(core|lib)' <<<"$found" || true)
  if [ -n "$ours" ] && grep -vqF "$prefix/" <<<"$ours"; then
    fail "$(basename "$elf") loads the library from elsewhere: $ours"
  fi
  if grep -qF -e "$source_dir" -e "$build_dir" -e "$made" <<<"$found"; then fail "$(basename "$elf") reaches a tree"; fi
done
# No text file names the trees or where the prefix was made.
if stale=$(grep -rlIF -e "$source_dir" -e "$build_dir" -e "$made" "$prefix"); then
  fail "files naming the trees: $stale"
fi

# Headers, the CMake package and pkg-config.
[ -f "$prefix/include/orvane/engine/tn3270/Orv3270E.h" ] || fail "no headers under include/orvane"
headers=$(find "$prefix/include" -name '*.h')
grep -vq "^$prefix/include/orvane/" <<<"$headers" && fail "headers outside include/orvane"
export PKG_CONFIG_PATH=$libdir/pkgconfig
for pc in orvcore orvlib; do
  flags=$(pkg-config --cflags --libs "$pc") || fail "pkg-config $pc"
  echo "pkg-config $pc: $flags"
  include=$(sed -n 's/.*-I\([^ ]*orvane\).*/\1/p' <<<"$flags")
  [ "$(realpath "$include")" = "$prefix/include/orvane" ] || fail "$pc's include folder is '$include'"
  grep -q -- "-l$pc" <<<"$flags" || fail "$pc's flags do not link it"
done
grep -q QtWidgets <<<"$(pkg-config --cflags orvlib)" || fail "orvlib's flags lack Qt's"

# A man page for each program, made from its --help; the desktop entries and their icons.
for program in "${programs[@]}"; do
  page=$prefix/share/man/man1/$program.1
  [ -f "$page" ] || fail "no man page for $program"
  [[ "$(grep -A1 '^\.SH SYNOPSIS' "$page")" == *"$program"* ]] || fail "$program's man page shows no usage"
done
export MANPATH=$prefix/share/man
man_hostscreen=$(MANWIDTH=100 man -P cat hostscreen)
grep -qE '^ +hostscreen +- +Connects' <<<"$man_hostscreen" || fail "man hostscreen has no name line"
grep -q -- '--keys' <<<"$man_hostscreen" || fail "man hostscreen lacks --keys"
grep -q 'kilnex' <<<"$(man -l -P cat "$prefix/share/man/man1/kilnex.1")" || fail "man -l kilnex.1"
for entry in kilnex hostterm; do
  desktop=$prefix/share/applications/orvane-$entry.desktop
  desktop-file-validate "$desktop" || fail "$desktop does not validate"
  icon=$(sed -n 's/^Icon=//p' "$desktop")
  [ -s "$prefix/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "no icon $icon"
done
[ -s "$prefix/share/orvane/demo/models/demo.hsv" ] || fail "the demo's files are not installed"
[ -s "$prefix/share/orvane/typelib/OrvLib.tld" ] || fail "the type library's text is not installed"

# The rest with the trees out of reach: a mount namespace lays empty folders over them.
hide=(unshare --mount)
[ "$(id -u)" -eq 0 ] || hide=(unshare --mount --map-root-user)
mkdir -p "$work/cwd"
cd "$work/cwd"
"${hide[@]}" bash -c 'set -e
  mount -t tmpfs hidden "$1"
  [ "$1" = "$2" ] || [ ! -d "$2" ] || mount -t tmpfs hidden "$2"
  shift 2
  exec bash "$@"' hide "$build_dir" "$source_dir" "$copy/tests/install/installed_run.sh" "$prefix" "$libdir" \
    "$copy" "$work" "$source_dir" "$build_dir"
