#!/usr/bin/env bash
# Builds the Debian package from the release build and checks it as a Debian packager would:
#   tools/package.sh [BUILD_DIR] [--install]
# -> BUILD_DIR/kesta-awp_VERSION-REV_ARCH.deb and its kesta-awp-dbgsym .ddeb. The check lists the
# files a user relies on, runs lintian, desktop-file-validate, appstreamcli and hardening-check,
# then runs kestactl from the unpacked package (Qt from the system), as an installed copy runs.
# With --install it also installs the package with apt-get, runs the installed kestactl and
# removes the package again (root or sudo; skipped when kesta-awp is installed already).
set -euo pipefail
cd "$(dirname "$0")/.."
build=build
install=0
for arg in "$@"; do
    case "$arg" in
    --install) install=1 ;;
    -*) echo "usage: tools/package.sh [BUILD_DIR] [--install]" >&2; exit 2 ;;
    *) build=$arg ;;
    esac
done
[ -f "$build/CMakeCache.txt" ] || { echo "configure and build $build first (tools/build.sh release)" >&2; exit 2; }
cmake --build "$build" -j "$(nproc)" >/dev/null
rm -f "$build"/kesta-awp_*.deb "$build"/kesta-awp-dbgsym_*.ddeb
out=$(cd "$build" && cpack -G DEB 2>&1) || { echo "$out" >&2; exit 1; }
fail() { echo "package check failed: $*" >&2; exit 1; }
deb=$(ls "$build"/kesta-awp_*.deb)
deb=$(cd "$(dirname "$deb")" && pwd)/$(basename "$deb")
dbgsym=$(ls "$build"/kesta-awp-dbgsym_*.ddeb 2>/dev/null) || fail "no kesta-awp-dbgsym package beside $deb"
echo "package: $deb ($(dpkg-deb -f "$deb" Installed-Size) KiB installed), debug symbols: $dbgsym"

files=$(dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|')
for want in /usr/bin/kestactl /usr/bin/kesta-awp \
    /usr/lib/udev/rules.d/70-kesta.rules \
    /usr/share/applications/org.kestaawp.Workstation.desktop \
    /usr/share/metainfo/org.kestaawp.Workstation.metainfo.xml \
    /usr/share/man/man1/kestactl.1.gz /usr/share/man/man1/kesta-awp.1.gz \
    /usr/share/doc/kesta-awp/copyright /usr/share/doc/kesta-awp/changelog.Debian.gz \
    /usr/share/kesta-awp/translations/kesta_ru.qm /usr/share/kesta-awp/translations/kesta_en.qm \
    /usr/share/icons/hicolor/48x48/apps/kesta-awp.png /usr/share/icons/hicolor/256x256/apps/kesta-awp.png; do
    grep -qx "$want" <<<"$files" || fail "$want is missing"
done
depends=$(dpkg-deb -f "$deb" Depends)
for want in libusb-0.1-4 libqt6sql6-sqlite libqt6sql6-psql libqt6core6; do
    grep -q "$want" <<<"$depends" || fail "Depends lacks $want: $depends"
done
debug=$(dpkg-deb -c "$dbgsym" | grep -c '/usr/lib/debug/\.build-id/.*\.debug$' || true)
[ "$debug" = 2 ] || fail "the dbgsym package holds $debug debug symbol files, not one per program"

# What a Debian packager runs on a package; lintian's own notes on running as root go to stderr.
for package in "$deb" "$dbgsym"; do
    lint=$(lintian --fail-on error,warning "$package" 2>/dev/null) || fail "lintian: $lint"
done
echo "lintian --fail-on error,warning: clean on both packages"

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"
rules="$root/usr/lib/udev/rules.d/70-kesta.rules"
grep -q 'TAG+="uaccess"' "$rules" || fail "the udev rule does not use uaccess"
grep -q '0666' "$rules" && fail "the udev rule opens the detector to everyone"
appstreamcli validate --no-net "$root/usr/share/metainfo/org.kestaawp.Workstation.metainfo.xml" >/dev/null ||
    fail "appstreamcli rejects the metainfo file"
desktop-file-validate "$root/usr/share/applications/org.kestaawp.Workstation.desktop" ||
    fail "desktop-file-validate rejects the desktop entry"
for page in kestactl kesta-awp; do
    warnings=$(zcat "$root/usr/share/man/man1/$page.1.gz" | groff -man -ww -z 2>&1)
    [ -z "$warnings" ] || fail "the manual page of $page: $warnings"
done
# Debian 12's own C start-up files carry no control-flow marks, so no program linked there can
# pass that check (its own /usr/bin/ls does not); every other check must pass.
for program in kestactl kesta-awp; do
    file "$root/usr/bin/$program" | grep -q ', stripped' || fail "$program is not stripped"
    report=$(hardening-check --nocfprotection "$root/usr/bin/$program") || fail "hardening-check: $report"
done
echo "hardening-check: both programs hardened"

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

[ "$install" = 1 ] || exit 0
# Installed as a user installs it, run from /usr/bin, and removed so the machine is as before.
if dpkg-query -W -f='${Status}' kesta-awp 2>/dev/null | grep -q "install ok installed"; then
    echo "kesta-awp is installed on this machine already: the install check is left out"
    exit 0
fi
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
remove() { DEBIAN_FRONTEND=noninteractive $sudo apt-get remove -y -qq kesta-awp >/dev/null; }
trap 'remove || true; rm -rf "$root"' EXIT
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "$deb" >/dev/null ||
    fail "apt-get install $deb"
version=$(/usr/bin/kestactl --version) || fail "the installed kestactl --version: $version"
[ "$version" = "kestactl $(dpkg-deb -f "$deb" Version | sed 's/-[^-]*$//')" ] ||
    fail "the installed kestactl says \"$version\""
sim="$root/installed-sim"
/usr/bin/kestactl sim init "$sim" --preset demo >/dev/null || fail "the installed kestactl sim init"
list=$(/usr/bin/kestactl --lang en --simulator "$sim" list) || fail "the installed kestactl list: $list"
grep -qi "eddy" <<<"$list" || fail "the installed kestactl list shows no demo programs: $list"
remove || fail "apt-get remove kesta-awp"
trap 'rm -rf "$root"' EXIT
[ ! -e /usr/bin/kestactl ] || fail "/usr/bin/kestactl is left after removal"
echo "installed, ran $version, removed"
