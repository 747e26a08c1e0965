#!/bin/bash
# Helpers for tests of the systemd unit in an emulated PC that boots a Debian root under
# real systemd: the root is made once with debootstrap (minbase, systemd-sysv and the
# libraries the package needs) from the machine's own package source and kept in the
# build tree's console cache beside the kernel; the Debian package is built from the
# source tree with the package's prefix (/usr), also cached. Each boot copies the root,
# installs the package into it with dpkg, enables accessgate@tty1.service and boots it
# as the initramfs (systemd runs from it as from a root file system). A root shell on the
# serial port runs the test's commands; everything else (keys, screens, pc_sh) is
# pc_lib.sh's.
#
#   source "$(dirname "$0")/systemd_pc.sh"
#   spc_boot
#   pc_wait_screen "ENTER PASSWORD?"
source "$(dirname "${BASH_SOURCE[0]}")/pc_lib.sh"

[ "$(id -u)" = 0 ] || skip "debootstrap and dpkg --root need root"
# The package's programs are built here from the source, the same in every build folder:
# a sanitized build's run would only repeat the default build's.
[ "${ACCESSGATE_SANITIZED:-0}" = 1 ] && skip "the package is not a sanitized build's"
for tool in debootstrap cmake cpack ninja systemctl; do
    command -v "$tool" >/dev/null 2>&1 || skip "$tool not found"
done
SPC_SOURCE="${ACCESSGATE_SOURCE_DIR:?ACCESSGATE_SOURCE_DIR not set}"
SPC_PROBE="${CONSOLE_PROBE:?CONSOLE_PROBE not set}"

# The package, built (or brought up to date) in the cache; sets SPC_DEB.
spc_package() {
    local build="$PC_CACHE/package-build"
    exec {SPC_PACKAGE_LOCK}>"$PC_CACHE/.package-lock"
    flock "$SPC_PACKAGE_LOCK"
    if [ ! -f "$build/CMakeCache.txt" ]; then
        cmake -S "$SPC_SOURCE" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
            -DCMAKE_INSTALL_PREFIX=/usr -DACCESSGATE_TESTS=OFF -DACCESSGATE_BENCH=OFF \
            -DACCESSGATE_FUZZ=OFF >"$PC_WORK/package.log" 2>&1 ||
            fail "cannot configure the package build: $(tail -n 5 "$PC_WORK/package.log")"
    fi
    cmake --build "$build" >>"$PC_WORK/package.log" 2>&1 ||
        fail "cannot build the package's programs: $(tail -n 20 "$PC_WORK/package.log")"
    rm -f "$build"/accessgate_*.deb
    (cd "$build" && cpack -G DEB) >>"$PC_WORK/package.log" 2>&1 ||
        fail "cpack failed: $(tail -n 20 "$PC_WORK/package.log")"
    mkdir -p "$PC_WORK/deb"
    cp "$build"/accessgate_*.deb "$PC_WORK/deb/accessgate.deb"
    flock -u "$SPC_PACKAGE_LOCK"
    exec {SPC_PACKAGE_LOCK}>&-
    SPC_DEB="$PC_WORK/deb/accessgate.deb"
}

# The first package source of the machine's apt configuration and its release.
spc_mirror() {
    apt-get indextargets --format '$(SITE)' 'Created-By: Packages' 2>/dev/null | head -n 1
}
spc_suite() {
    . /etc/os-release && echo "$VERSION_CODENAME"
}

# The Debian root, made once for the package's dependencies; sets SPC_ROOT.
spc_root() {
    local depends includes key
    depends="$(dpkg-deb -f "$SPC_DEB" Depends | tr ',' '\n' | sed 's/[(|].*//; s/ //g' |
        grep -v '^$' | sort -u | tr '\n' ',')"
    includes="systemd-sysv,${depends%,}"
    key="$(printf '%s %s %s' "$(spc_suite)" "$(spc_mirror)" "$includes" | md5sum | cut -c1-12)"
    SPC_ROOT="$PC_CACHE/debian-root-$key"
    exec {SPC_ROOT_LOCK}>"$PC_CACHE/.root-lock"
    flock "$SPC_ROOT_LOCK"
    if [ ! -e "$SPC_ROOT/.made" ]; then
        local mirror
        mirror="$(spc_mirror)"
        [ -n "$mirror" ] || skip "apt names no package source for debootstrap"
        rm -rf "$SPC_ROOT"
        # debootstrap breaks on a target path with blanks, which the build tree may have:
        # it works in a folder of its own under /tmp, moved into the cache afterwards.
        local made
        made="$(mktemp -d /tmp/accessgate-root.XXXXXX)"
        debootstrap --variant=minbase --include="$includes" "$(spc_suite)" "$made/root" \
            "$mirror" >"$PC_WORK/debootstrap.log" 2>&1 || {
            rm -rf "$made"
            skip "debootstrap failed: $(tail -n 3 "$PC_WORK/debootstrap.log")"
        }
        # What a booted console system does not need.
        rm -rf "$made"/root/var/cache/apt/archives/*.deb "$made"/root/var/lib/apt/lists/* \
            "$made"/root/usr/share/doc "$made"/root/usr/share/man "$made"/root/usr/share/locale
        mv "$made/root" "$SPC_ROOT" || fail "cannot move the root into the cache"
        rm -rf "$made"
        touch "$SPC_ROOT/.made"
    fi
    flock -u "$SPC_ROOT_LOCK"
    exec {SPC_ROOT_LOCK}>&-
}

# The root's own additions for the test: the serial shell, the settings, the probe.
spc_prepare_tree() {
    local tree="$1"
    cat >"$tree/etc/systemd/system/test-shell.service" <<'UNIT'
[Unit]
Description=The test's shell on the serial port
After=systemd-journald.service
[Service]
ExecStartPre=/bin/stty -F /dev/ttyS0 -echo
# The mark from the shell that reads the commands: systemd flushes the terminal's input
# as it hands it to a command, so nothing may be sent before this one runs.
ExecStart=/bin/sh -c 'echo "pc-ready $(cut -d " " -f 1 /proc/uptime)"; exec sh'
Environment=PS1= PS2= TERM=dumb
StandardInput=tty-force
StandardOutput=tty
StandardError=tty
TTYPath=/dev/ttyS0
Restart=always
[Install]
WantedBy=multi-user.target
UNIT
    systemctl --root="$tree" enable test-shell.service >/dev/null 2>&1 || fail "cannot enable the shell"
    systemctl --root="$tree" mask serial-getty@ttyS0.service >/dev/null 2>&1
    mkdir -p "$tree/etc/accessgate"
    printf 'password = "%s"\nexit_key = "q"\n\n[sound]\noutput = "off"\n' \
        "$(pc_password_hash)" >"$tree/etc/accessgate/settings.toml"
    chmod 600 "$tree/etc/accessgate/settings.toml"
    mkdir -p "$tree/opt/test"
    cp "$SPC_PROBE" "$tree/opt/test/console_probe"
    echo accessgate-pc >"$tree/etc/hostname"
    : >"$tree/etc/machine-id"
}

# spc_boot [PREPARE]: the package installed and its unit enabled in a copy of the root,
# PREPARE (a function) run on the copy, then the PC booted up to its serial shell. Sets
# PC_BOOT_SECONDS (QEMU's start to the shell).
spc_boot() {
    pc_fetch_kernel
    spc_package
    spc_root
    local tree="$PC_WORK/tree"
    rm -rf "$tree"
    cp -a "$SPC_ROOT" "$tree"
    dpkg --root="$tree" --force-script-chrootless -i "$SPC_DEB" >"$PC_WORK/dpkg.log" 2>&1 ||
        fail "dpkg cannot install the package: $(tail -n 5 "$PC_WORK/dpkg.log")"
    systemctl --root="$tree" enable accessgate@tty1.service >/dev/null 2>&1 ||
        fail "cannot enable accessgate@tty1.service"
    spc_prepare_tree "$tree"
    [ -n "${1:-}" ] && "$1" "$tree"
    (cd "$tree" && find . | cpio -o -H newc --quiet) >"$PC_WORK/initramfs.cpio" ||
        fail "cpio failed"
    rm -rf "$tree"
    rm -f "$PC_WORK"/{serial.sock,qmp.sock,serial.in,qmp.in,serial.log,qmp.log}
    local accel=tcg
    [ "${PC_KVM:-0}" = 1 ] && [ -w /dev/kvm ] && accel=kvm
    local started
    started="$(date +%s.%N)"
    qemu-system-x86_64 -machine pc,accel="$accel" -m 1536 -smp "${PC_CPUS:-2}" \
        -kernel "$PC_KERNEL" -initrd "$PC_WORK/initramfs.cpio" \
        -append "console=ttyS0 rdinit=/sbin/init loglevel=3 systemd.show_status=0 nomodeset vga=normal panic=-1" \
        -vga std -display none -no-reboot \
        -chardev socket,id=serial0,path="$PC_WORK/serial.sock",server=on,wait=off \
        -serial chardev:serial0 \
        -qmp unix:"$PC_WORK/qmp.sock",server=on,wait=off \
        </dev/null >"$PC_WORK/qemu.log" 2>&1 &
    PC_QEMU_PID=$!
    pc_connect
    pc_until 300 grep -q '^pc-ready' "$PC_WORK/serial.log" || fail "the guest did not boot"
    PC_BOOT_SECONDS="$(awk -v a="$(date +%s.%N)" -v b="$started" 'BEGIN { printf "%.2f", a - b }')"
    pc_sh_quiet true
}

# The state of the gate's unit (ActiveState/SubState/Result, as systemctl show gives them).
spc_unit() {
    pc_sh "systemctl show -p ActiveState -p SubState -p Result --value accessgate@tty1.service | tr '\n' ' '; echo"
}

# The switching of console 1 now: "process" while the gate holds it.
spc_mode() {
    pc_sh '/opt/test/console_probe mode </dev/tty1'
}
