#!/usr/bin/env bash
# Builds the Debian package from the release build and checks it: tools/package.sh [BUILD_DIR]
# -> BUILD_DIR/kesta-awp_VERSION_ARCH.deb. The check lists the files a user relies on, then runs
# kestactl from the unpacked package (Qt from the system), as an installed copy runs.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
[ -f "$build/CMakeCache.txt" ] || { echo "configure and build $build first (tools/build.sh release)" >&2; exit 2; }
cmake --build "$build" -j "$(nproc)" >/dev/null
out=$(cd "$build" && cpack -G DEB 2>&1) || { echo "$out" >&2; exit 1; }
deb=$(ls -t "$build"/kesta-awp_*.deb | head -n 1)
echo "package: $deb"

fail() { echo "package check failed: $*" >&2; exit 1; }
files=$(dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|')
for want in /usr/bin/kestactl /usr/bin/kesta-awp \
    /usr/lib/udev/rules.d/70-kesta.rules \
    /usr/share/applications/org.kestaawp.Workstation.desktop \
    /usr/share/metainfo/org.kestaawp.Workstation.metainfo.xml \
    /usr/share/man/man1/kestactl.1 \
    /usr/share/kesta-awp/translations/kesta_ru.qm /usr/share/kesta-awp/translations/kesta_en.qm \
    /usr/share/icons/hicolor/48x48/apps/kesta-awp.png /usr/share/icons/hicolor/256x256/apps/kesta-awp.png; do
    grep -qx "$want" <<<"$files" || fail "$want is missing"
done
depends=$(dpkg-deb -f "$deb" Depends)
for want in libusb-0.1-4 libqt6sql6-sqlite libqt6sql6-psql libqt6core6; do
    grep -q "$want" <<<"$depends" || fail "Depends lacks $want: $depends"
done

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"
rules="$root/usr/lib/udev/rules.d/70-kesta.rules"
grep -q 'TAG+="uaccess"' "$rules" || fail "the udev rule does not use uaccess"
grep -q '0666' "$rules" && fail "the udev rule opens the detector to everyone"
appstreamcli validate --no-net "$root/usr/share/metainfo/org.kestaawp.Workstation.metainfo.xml" >/dev/null ||
    fail "appstreamcli rejects the metainfo file"
if command -v groff >/dev/null; then
    warnings=$(groff -man -ww -z "$root/usr/share/man/man1/kestactl.1" 2>&1)
    [ -z "$warnings" ] || fail "the manual page: $warnings"
fi

# The unpacked programs as a user runs them: their own settings and tables in a throw-away home,
# nothing written beside them.
export HOME="$root/home" XDG_CONFIG_HOME="$root/home/.config" XDG_DATA_HOME="$root/home/.local/share"
kestactl="$root/usr/bin/kestactl"
"$kestactl" --help >/dev/null || fail "kestactl --help"
sim="$root/sim"
"$kestactl" sim init "$sim" --preset system >/dev/null || fail "kestactl sim init"
info=$("$kestactl" --lang ru --simulator "$sim" info) || fail "kestactl --simulator info: $info"
grep -q "00042" <<<"$info" || fail "kestactl info shows no serial number: $info"
# The window's texts in Russian come from the translations the package installs.
list=$("$kestactl" --lang ru --simulator "$sim" list) || fail "kestactl list: $list"
grep -q "Всего программ" <<<"$list" || fail "kestactl list is not translated: $list"
extra=$(find "$root/usr" -newer "$deb" -not -type d | head -n 5)
[ -z "$extra" ] || fail "the programs wrote under /usr: $extra"
echo "package checked: $(wc -l <<<"$files") entries, $depends"
