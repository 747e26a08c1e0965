#!/bin/sh
# Installs a built tree into a scratch DESTDIR with the prefix /usr and checks what lands
# where: exactly the programs, the gzipped man pages, the systemd unit, the PAM service
# file, the example, the
# copyright file and the changelog, with their modes; man pages and the changelog compressed with gzip -9n
# and equal to the files they were made from; the example
# refused by accessgate-setup check with a pointer to accessgate-setup password.
#
# Usage: install_tree.sh BUILD_DIR
set -eu

build=$1
root=$(mktemp -d)
trap 'rm -rf "$root" "$root".*' EXIT

DESTDIR="$root" cmake --install "$build" --prefix /usr >/dev/null

failed=0
fail() {
    echo "FAIL: $*"
    failed=1
}

expected="/etc/pam.d/accessgate 644
/usr/bin/accessgate 755
/usr/bin/accessgate-setup 755
/usr/bin/accessgate-sim 755
/usr/lib/systemd/system/accessgate-consoles@.service 644
/usr/lib/systemd/system/accessgate@.service 644
/usr/libexec/accessgate/accessgate 755
/usr/libexec/accessgate/accessgate-locker 755
/usr/libexec/accessgate/accessgate-release 755
/usr/libexec/accessgate/console-ended 755
/usr/share/doc/accessgate/accessgate.toml.example 644
/usr/share/doc/accessgate/changelog.gz 644
/usr/share/doc/accessgate/copyright 644
/usr/share/man/man1/accessgate-setup.1.gz 644
/usr/share/man/man1/accessgate-sim.1.gz 644
/usr/share/man/man1/accessgate.1.gz 644
/usr/share/man/man5/accessgate.toml.5.gz 644"
(cd "$root" && find . ! -type d -printf '/%P %m\n') | LC_ALL=C sort >"$root.actual"
printf '%s\n' "$expected" >"$root.expected"
diff -u "$root.expected" "$root.actual" >"$root.diff" ||
    fail "installed files (path, mode) differ from the list:
$(cat "$root.diff")"

for gz in "$root"/usr/share/man/man*/*.gz "$root"/usr/share/doc/accessgate/changelog.gz; do
    [ -f "$gz" ] || continue
    name=$(basename "$gz" .gz)
    gzip -t "$gz" || fail "$name.gz is not a valid gzip file"
    # gzip -n: no name flag (byte 4, bit 3) and a zero time (bytes 5 to 8).
    header=$(od -An -tu1 -j3 -N5 "$gz" | tr -s ' ')
    [ "$header" = " 0 0 0 0 0" ] || fail "$name.gz was not made with gzip -n (header:$header)"
    made_from="$build/man/$name"
    [ "$name" = changelog ] && made_from="$build/changelog"
    gzip -dc "$gz" | cmp -s - "$made_from" || fail "$name.gz differs from $made_from"
done

# The example must be refused for its placeholder password, not for its mode or owner.
example=$root/check/settings.toml
mkdir -m 700 "$root/check"
install -m 600 "$root/usr/share/doc/accessgate/accessgate.toml.example" "$example"
if message=$("$root/usr/bin/accessgate-setup" check --config "$example" 2>&1); then
    fail "accessgate-setup check accepts the example: $message"
fi
case $message in
    *password*"accessgate-setup password"*) ;;
    *) fail "the refusal of the example does not point to accessgate-setup password: $message" ;;
esac

[ "$failed" -eq 0 ] && echo "install tree: as expected"
exit "$failed"
