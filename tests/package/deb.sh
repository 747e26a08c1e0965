#!/bin/sh
# Builds the Debian package with CPack, checks its contents and control fields, runs
# lintian on it (every tag, info and pedantic ones included, is a failure but those
# overridden with a reason), installs it with apt-get, runs the installed programs and
# man, and removes it again, checking that no file is left. Needs root (apt-get),
# dpkg-dev, lintian and man-db; slow, so it runs from .ci/run rather than ctest.
#
# Usage: tests/package/deb.sh [BUILD_DIR]     (default build-deb)
set -eu
cd "$(dirname "$0")/../.."

build=${1:-build-deb}
if [ "$(id -u)" -ne 0 ]; then
    echo "deb.sh installs a package with apt-get: run it as root"
    exit 1
fi
if dpkg-query -W -f='${Status}' accessgate 2>/dev/null | grep -q "ok installed"; then
    echo "a package accessgate is installed already; remove it first (apt-get remove accessgate)"
    exit 1
fi

failed=0
fail() {
    echo "FAIL: $*"
    failed=1
}

# The programs only, in the project's default build type (optimised, with debug
# information, which CPack strips).
cmake --preset package -B "$build" >/dev/null
cmake --build "$build"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
# Where the command finds the gate when its own path cannot be read: under /usr too.
grep -aq '/usr/libexec/accessgate/accessgate' "$build/accessgate" ||
    fail "the command's fallback path to the gate is not under /usr"
[ -n "$version" ] || { echo "no project version in $build/CMakeCache.txt"; exit 1; }

rm -f "$build"/accessgate_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
set -- "$build"/accessgate_"$version"_*.deb
case $1 in
    /*) deb=$1 ;;
    *) deb=./$1 ;;  # apt-get takes a package file only as a path
esac
[ -f "$deb" ] || { echo "cpack made no $build/accessgate_${version}_*.deb"; exit 1; }
echo "built $deb"

# The control fields.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = accessgate ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)', not $version"
[ "$(field Section)" = misc ] || fail "Section is '$(field Section)'"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
[ -n "$(field Description)" ] || fail "no Description"
# The changelog's first entry is this version, by the package's maintainer.
changelog_head=$(head -n 1 packaging/changelog)
[ "$changelog_head" = "accessgate ($version) unstable; urgency=medium" ] ||
    fail "packaging/changelog does not start with version $version: $changelog_head"
grep -q "^ -- $(field Maintainer)  " packaging/changelog ||
    fail "packaging/changelog's entries are not by the Maintainer, $(field Maintainer)"

# lintian: no tag at all, but the overrides (each with its reason in the package). It
# warns when run as root, as here; --show-overrides makes it fail, so the overrides
# are shown by a second run.
lintian_flags="--info --display-info --display-experimental --pedantic"
# shellcheck disable=SC2086
lintian_out=$(lintian $lintian_flags --fail-on error,warning,info,pedantic,experimental \
    "$deb" 2>&1) || fail "lintian finds tags:
$lintian_out"
lintian_out=$(printf '%s\n' "$lintian_out" | grep -v '^running with root privileges' || true)
[ -z "$lintian_out" ] || fail "lintian says more than nothing:
$lintian_out"
echo "lintian $lintian_flags: no tags; the overrides:"
# shellcheck disable=SC2086
lintian $lintian_flags --show-overrides "$deb" 2>&1 | grep -E '^(O|N): [^ ]' | sed 's/^/  /'
# The package that holds a library file. On a merged /usr, dpkg knows each file under
# the one name its package gave it, /lib/... or /usr/lib/..., with or without links.
owner_of() {
    real=$(readlink -f "$1")
    for candidate in "$1" "$real" "/usr${real#/usr}" "${real#/usr}"; do
        found=$(dpkg -S "$candidate" 2>/dev/null | head -n 1 | sed 's/[:,].*//') || true
        [ -z "$found" ] || { echo "$found"; return; }
    done
}

# Every shared library that the programs load comes with a dependency on its package.
depends=$(field Depends)
for library in $(for program in accessgate libexec/accessgate/accessgate \
    libexec/accessgate/accessgate-locker libexec/accessgate/accessgate-release accessgate-setup accessgate-sim; do
    readelf -d "$build/$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'
done | sort -u); do
    path=$(ldconfig -p | awk -v lib="$library" '$1 == lib { print $NF; exit }')
    [ -n "$path" ] || { fail "cannot find $library"; continue; }
    owner=$(owner_of "$path")
    [ -n "$owner" ] || { fail "no package owns $path"; continue; }
    case ", $depends," in
        *", $owner "* | *", $owner,"*) ;;
        *) fail "Depends lacks $owner (for $library): $depends" ;;
    esac
done
echo "Depends: $depends"

# The contents: exactly these files, under /usr but for the PAM service file, which is
# the package's one configuration file.
expected_files="./etc/pam.d/accessgate
./usr/bin/accessgate
./usr/bin/accessgate-setup
./usr/bin/accessgate-sim
./usr/lib/systemd/system/accessgate-consoles@.service
./usr/lib/systemd/system/accessgate@.service
./usr/libexec/accessgate/accessgate
./usr/libexec/accessgate/accessgate-locker
./usr/libexec/accessgate/accessgate-release
./usr/libexec/accessgate/console-ended
./usr/share/doc/accessgate/accessgate.toml.example
./usr/share/doc/accessgate/changelog.gz
./usr/share/doc/accessgate/copyright
./usr/share/lintian/overrides/accessgate
./usr/share/man/man1/accessgate-setup.1.gz
./usr/share/man/man1/accessgate-sim.1.gz
./usr/share/man/man1/accessgate.1.gz
./usr/share/man/man5/accessgate.toml.5.gz"
files=$(dpkg-deb --fsys-tarfile "$deb" | tar -tf - | grep -v '/$' | LC_ALL=C sort)
[ "$files" = "$expected_files" ] || fail "the package holds other files:
$files"
if dpkg-deb --fsys-tarfile "$deb" | tar -tvf - | grep -v ' root/root '; then
    fail "files in the package that do not belong to root"
fi

# Installing: with the man pages and the docs, unless dpkg is told to drop them.
if grep -rqs '^path-exclude.*/usr/share/\(man\|doc\)' /etc/dpkg/dpkg.cfg.d/; then
    echo "note: /etc/dpkg/dpkg.cfg.d/ excludes man pages or docs; the checks of them will fail"
fi
cleanup() {
    if dpkg-query -W accessgate >/dev/null 2>&1; then
        env DEBIAN_FRONTEND=noninteractive apt-get purge -y -q accessgate >/dev/null 2>&1 || true
    fi
}
trap cleanup EXIT
env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "$deb" >/dev/null ||
    { echo "FAIL: apt-get install $deb"; exit 1; }
installed=$(dpkg -L accessgate | LC_ALL=C sort)

[ "$(command -v accessgate-setup)" = /usr/bin/accessgate-setup ] ||
    fail "accessgate-setup is not /usr/bin/accessgate-setup"
shown=$(accessgate-setup --version) || fail "accessgate-setup --version failed"
[ "$shown" = "accessgate-setup $version" ] || fail "accessgate-setup --version says '$shown'"

for page in accessgate accessgate-setup accessgate-sim "5 accessgate.toml"; do
    # shellcheck disable=SC2086
    where=$(man -w $page 2>&1) || fail "man -w $page: $where"
    # shellcheck disable=SC2086
    header=$(MANWIDTH=80 man $page 2>/dev/null | tail -n 1)
    case $header in
        *"accessgate $version"*) ;;
        *) fail "man $page does not end with the version $version: $header" ;;
    esac
done

example=/usr/share/doc/accessgate/accessgate.toml.example
if message=$(accessgate-setup check --config "$example" 2>&1); then
    fail "accessgate-setup check accepts the installed example: $message"
fi
case $message in
    *"accessgate-setup password"*) echo "the example is refused: $message" ;;
    *) fail "the refusal of the example does not point to accessgate-setup password: $message" ;;
esac

# The installed PAM service is the one that unlock = "account" finds.
account_settings=$(mktemp -d)
printf 'unlock = "account"\nexit_key = "q"\n' >"$account_settings/settings.toml"
chmod 600 "$account_settings/settings.toml"
message=$(accessgate-setup check --config "$account_settings/settings.toml" 2>&1) ||
    fail "accessgate-setup check refuses unlock = \"account\": $message"
rm -rf "$account_settings"
case $message in
    *"PAM service:   /etc/pam.d/accessgate exists"*) ;;
    *) fail "accessgate-setup check does not find the installed PAM service: $message" ;;
esac

# Removing: nothing of the package is left.
env DEBIAN_FRONTEND=noninteractive apt-get purge -y -q accessgate >/dev/null ||
    fail "apt-get purge accessgate"
if dpkg -L accessgate >/dev/null 2>&1; then
    fail "dpkg -L accessgate still lists files after the removal"
fi
for path in $installed; do
    case $path in
        /etc/pam.d/accessgate | /usr/bin/* | /usr/libexec/accessgate* | \
            /usr/share/man/man?/accessgate* | /usr/share/doc/accessgate* | \
            /usr/share/lintian/overrides/accessgate)
            [ ! -e "$path" ] || fail "$path is left after the removal" ;;
    esac
done

[ "$failed" -eq 0 ] && echo "deb: built, installed, checked and removed accessgate $version"
exit "$failed"
