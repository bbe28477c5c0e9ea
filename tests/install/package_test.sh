#!/usr/bin/env bash
# The Debian packages that cpack makes of the build: liborvane0, liborvane-dev and orvane, each
# with the packages it needs; unpacked into a scratch root with dpkg -x, the root's hostscreen
# signs on to the demo host, on the root's libraries.
#   package_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build_dir=$(realpath "$1")
source_dir=$(realpath "$2")
fail() { echo "FAIL: $*" >&2; exit 1; }
source "$source_dir/examples/demo_host.sh"
work=$(mktemp -d)
scratch+=("$work")
end_children_with_script

source "$source_dir/tests/install/kept_manifests.sh"
keep_manifests "$build_dir" "$work" install_manifest_libraries.txt install_manifest_development.txt \
  install_manifest_programs.txt
status=0
cpack --config "$build_dir/CPackConfig.cmake" -B "$work/packages" >"$work/cpack.log" 2>&1 || status=$?
put_back_manifests
[ "$status" -eq 0 ] || { cat "$work/cpack.log"; fail "cpack"; }
deb() { find "$work/packages" -maxdepth 1 -name "$1_*.deb" -print -quit; }
lib=$(deb liborvane0)
dev=$(deb liborvane-dev)
programs=$(deb orvane)
for package in "$lib" "$dev" "$programs"; do
  [ -n "$package" ] || { ls "$work/packages"; fail "a package is missing"; }
done

# What each needs: shared libraries found by dpkg-shlibdeps, those loaded on first use, and
# the library package of the same version.
field() { dpkg-deb --field "$1" "$2"; }
version=$(field "$lib" Version)
depends() {
  local package=$1
  shift
  local have want
  have=$(field "$package" Depends)
  for want in "$@"; do
    grep -qE "(^|, )$want( |,|$)" <<<"$have" || fail "$(field "$package" Package) does not depend on $want: $have"
  done
}
depends "$lib" libc6 libstdc\\+\\+6 libqt6widgets6 libssl3 libcurl4 libcups2
depends "$programs" liborvane0 libc6
depends "$dev" liborvane0 libpugixml-dev qt6-base-dev
field "$programs" Depends | grep -qF "liborvane0 (= $version)" || fail "orvane does not ask for liborvane0 $version"

# Each file where its package puts it. (A list is read whole first: grep -q ending a pipe early
# would fail it under pipefail.)
contents() { dpkg-deb --contents "$1" | awk '{ print $6 }'; }
lib_files=$(contents "$lib")
dev_files=$(contents "$dev")
program_files=$(contents "$programs")
grep -qE '/liborvlib\.so\.0$' <<<"$lib_files" || fail "liborvane0 lacks liborvlib.so.0"
grep -qE '/liborvlib\.so$' <<<"$lib_files" && fail "liborvane0 holds the linker's liborvlib.so"
grep -qE '/include/orvane/engine/tn3270/Orv3270E\.h$' <<<"$dev_files" || fail "liborvane-dev lacks the headers"
grep -qE '/cmake/Orvane/OrvaneConfig\.cmake$' <<<"$dev_files" || fail "liborvane-dev lacks the CMake package"
grep -qE '/pkgconfig/orvlib\.pc$' <<<"$dev_files" || fail "liborvane-dev lacks orvlib.pc"
grep -qE '^\./usr/bin/kilnex$' <<<"$program_files" || fail "orvane lacks kilnex"
grep -qE '/man1/hostscreen\.1' <<<"$program_files" || fail "orvane lacks hostscreen's man page"

root=$work/root
for package in "$lib" "$programs"; do dpkg -x "$package" "$root"; done
start_demo 3270
out=$("$root/usr/bin/hostscreen" --timeout 10000 --keys 'joe{TAB}demo{ENTER}' "127.0.0.1:$port")
echo "$out"
grep -qF 'Signed on as JOE' <<<"$out" || fail "the unpacked hostscreen did not sign on"
found=$(ldd "$root/usr/bin/hostscreen")
grep -F liborvcore <<<"$found" | grep -qF "$root/usr/" || fail "hostscreen took another liborvcore: $found"
echo "packages ok: $(basename "$lib") $(basename "$dev") $(basename "$programs")"
