#!/bin/bash
# Helpers for tests of the gate on the Linux console of an emulated PC: QEMU (software
# emulation, one processor) boots Debian's own kernel, unpacked from its package into a
# cache in the build tree, with a small initramfs of busybox, the built gate and the
# libraries it loads. The kernel's VGA text console shows the gate (no framebuffer); the
# PC speaker is recorded to a WAV file. Keys go in through the monitor (QMP's human
# monitor commands: sendkey), screens come out with screendump, and a shell on the
# serial port runs commands in the guest. The guest's clock counts its own instructions
# (one a nanosecond) and skips its idle time, so what runs inside keeps the same timing
# however busy the host is; the recording follows that clock too. Every KIOCSOUND of the
# gate is traced inside the guest with its time on that clock (speaker_trace,
# preloaded). The tests' own helpers live in the guest at $PC_HELPERS, a folder of its
# own (the guest's /tmp is a tmpfs, and the checkout's path means nothing there). Waits
# are bounded polls.
#
#   source "$(dirname "$0")/pc_lib.sh"
#   pc_boot "$CONSOLE_PROBE"   # in the guest as $PC_HELPERS/console_probe
#   pc_run 'accessgate' ...     # the gate on tty1, its status in /tmp/status
#   pc_wait_screen "ENTER PASSWORD?"
#   pc_key ret
# pc_stop runs on exit.

set -u
source "$(dirname "${BASH_SOURCE[0]}")/../lib/poll.sh"

PC_TEST_NAME="${PC_TEST_NAME:-$(basename "$0" .sh)}"
PC_CACHE="${CONSOLE_PC_CACHE:?CONSOLE_PC_CACHE not set}"
PC_WORK="$(mktemp -d "${TMPDIR:-/tmp}/accessgate-pc.XXXXXX")"
PC_QEMU_PID=""
PC_SERIAL_PID=""
PC_QMP_PID=""
PC_HELPERS=/opt/accessgate-test
PC_SPEAKER_TRACE_LIB="${SPEAKER_TRACE_LIB:?SPEAKER_TRACE_LIB not set}"

fail() {
    echo "FAIL: $PC_TEST_NAME: $*" >&2
    if [ -s "$PC_WORK/serial.log" ]; then
        echo "--- serial (last lines) ---" >&2
        tail -n 20 "$PC_WORK/serial.log" >&2
    fi
    exit 1
}

pass() {
    echo "PASS: $PC_TEST_NAME${1:+: $1}"
    exit 0
}

skip() {
    echo "SKIP: $*"
    exit 77
}

pc_stop() {
    [ -n "$PC_QEMU_PID" ] && kill "$PC_QEMU_PID" 2>/dev/null && wait "$PC_QEMU_PID" 2>/dev/null
    [ -n "$PC_SERIAL_PID" ] && kill "$PC_SERIAL_PID" 2>/dev/null
    [ -n "$PC_QMP_PID" ] && kill "$PC_QMP_PID" 2>/dev/null
    rm -rf "$PC_WORK"
}
trap pc_stop EXIT

for tool in qemu-system-x86_64 cpio socat sox apt-get apt-cache dpkg; do
    command -v "$tool" >/dev/null 2>&1 || skip "$tool not found"
done
[ -x /bin/busybox ] || skip "busybox not found (Debian package busybox-static)"
file -L /bin/busybox | grep -q 'statically linked' || skip "/bin/busybox is not the static one"
ACCESSGATE="${ACCESSGATE_BIN:?ACCESSGATE_BIN not set}"
ACCESSGATE_GATE="$(dirname "$ACCESSGATE")/libexec/accessgate/accessgate"
[ -x "$ACCESSGATE_GATE" ] || skip "the gate is not built"

# --- The kernel: Debian's current one, from its package, never installed ---

# The package of the Debian release's current kernel (what linux-image-amd64 names).
pc_kernel_package() {
    apt-cache depends linux-image-amd64 2>/dev/null |
        awk '/Depends: linux-image-[0-9]/ { print $2; exit }'
}

# Unpacks the kernel into the cache once; sets PC_KERNEL and PC_MODULES.
pc_fetch_kernel() {
    local package
    package="$(pc_kernel_package)"
    [ -n "$package" ] || skip "apt-cache names no linux-image-amd64 kernel"
    local folder="$PC_CACHE/$package"
    mkdir -p "$PC_CACHE"
    # Tests run side by side: one unpacks, the others wait for it.
    exec {PC_CACHE_LOCK}>"$PC_CACHE/.lock"
    flock "$PC_CACHE_LOCK"
    if [ ! -e "$folder/.unpacked" ]; then
        mkdir -p "$PC_CACHE/download"
        (cd "$PC_CACHE/download" && apt-get download -q "$package" >/dev/null 2>&1) ||
            skip "cannot download $package"
        rm -rf "$folder"
        dpkg -x "$PC_CACHE/download/${package}"_*.deb "$folder" || fail "cannot unpack $package"
        rm -f "$PC_CACHE/download/${package}"_*.deb
        touch "$folder/.unpacked"
    fi
    flock -u "$PC_CACHE_LOCK"
    PC_KERNEL="$(ls "$folder"/boot/vmlinuz-* | head -n 1)"
    PC_MODULES="$(ls -d "$folder"/lib/modules/* | head -n 1)"
    [ -f "$PC_KERNEL" ] || fail "no kernel in $package"
}

# --- The initramfs ---

# pc_add_program TREE PROGRAM [PATH]: copies PROGRAM into the tree at PATH (its own
# path when not given), with the libraries ldd names at theirs.
pc_add_program() {
    local tree="$1" program="$2" path="${3:-$2}" lib
    mkdir -p "$tree$(dirname "$path")"
    cp -L "$program" "$tree$path"
    for lib in $(ldd "$program" 2>/dev/null | awk '/=> \// { print $3 } /^\t\// { print $1 }'); do
        mkdir -p "$tree$(dirname "$lib")"
        [ -e "$tree$lib" ] || cp -L "$lib" "$tree$lib"
    done
}

# The guest's first program: busybox's applets, the file systems, the speaker's driver,
# then a shell on the serial port for the test (kernel messages go there too, so the
# text console holds only what runs on it).
pc_write_init() {
    cat >"$1/init" <<'INIT'
#!/bin/busybox sh
/bin/busybox --install -s /bin
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev
mount -t tmpfs tmpfs /tmp
[ -f /lib/modules/pcspkr.ko ] && insmod /lib/modules/pcspkr.ko
# Consoles 2 and 3 in use, as a getty would have them: only those can be switched to.
for n in 2 3; do
    echo "console $n" >/dev/tty$n
done
# The test's commands are not echoed back.
stty -F /dev/ttyS0 -echo
echo "pc-ready $(cut -d ' ' -f 1 /proc/uptime)" >/dev/ttyS0
export PS1='' PS2=''
while :; do
    sh </dev/ttyS0 >/dev/ttyS0 2>&1
done
INIT
    chmod 755 "$1/init"
}

pc_build_initramfs() {
    local tree="$PC_WORK/tree"
    rm -rf "$tree"
    mkdir -p "$tree"/{bin,dev,proc,sys,tmp,etc,lib/modules,usr/share/terminfo/l,opt/ag/libexec/accessgate}
    cp /bin/busybox "$tree/bin/busybox"
    pc_add_program "$tree" "$ACCESSGATE_GATE" /opt/ag/libexec/accessgate/accessgate
    cp "$ACCESSGATE" "$tree/opt/ag/accessgate"
    local helper
    for helper in "$PC_SPEAKER_TRACE_LIB" "$@"; do
        pc_add_program "$tree" "$helper" "$PC_HELPERS/$(basename "$helper")"
    done
    cp "$(find /lib/terminfo /usr/share/terminfo -name linux -path '*/l/*' | head -n 1)" \
        "$tree/usr/share/terminfo/l/linux"
    local pcspkr
    pcspkr="$(find "$PC_MODULES" -name 'pcspkr.ko*' | head -n 1)"
    case "$pcspkr" in
        *.ko) cp "$pcspkr" "$tree/lib/modules/pcspkr.ko" ;;
        *.ko.xz) xz -dc "$pcspkr" >"$tree/lib/modules/pcspkr.ko" ;;
        *.ko.zst) zstd -dqc "$pcspkr" >"$tree/lib/modules/pcspkr.ko" ;;
    esac
    printf 'password = "%s"\nexit_key = "q"\n\n[sound]\noutput = "%s"\n' \
        "$(pc_password_hash)" "${PC_SOUND:-speaker}" >"$tree/etc/accessgate.toml"
    chmod 600 "$tree/etc/accessgate.toml"
    pc_write_init "$tree"
    (cd "$tree" && find . | cpio -o -H newc --quiet -R 0:0) >"$PC_WORK/initramfs.cpio" ||
        fail "cpio failed"
}

# A yescrypt hash of the password "letmein" at a low cost (software emulation is slow).
pc_password_hash() {
    command -v mkpasswd >/dev/null 2>&1 || skip "mkpasswd not found (Debian package whois)"
    mkpasswd -m yescrypt -R 5 letmein
}

# --- Booting and talking to the guest ---

# Waits (bounded, polling) until COMMAND succeeds: pc_until SECONDS COMMAND...
pc_until() {
    poll_until "$@"
}

# pc_boot [HELPER...]: the emulated PC up to its serial shell, with the helpers inside.
# Sets PC_BOOT_SECONDS (from QEMU's start to the init script's first line). The kernel
# writes its messages to the consoles PC_CONSOLES names (default: the serial port alone;
# "tty0 ttyS0" puts them on the virtual console shown too). The last one named is
# /dev/console, so the serial port stays last.
pc_boot() {
    pc_fetch_kernel
    pc_build_initramfs "$@"
    # A second boot in the same test starts afresh.
    rm -f "$PC_WORK"/{serial.sock,qmp.sock,serial.in,qmp.in,serial.log,qmp.log,speaker.wav}
    local accel=tcg
    [ "${PC_KVM:-0}" = 1 ] && [ -w /dev/kvm ] && accel=kvm
    local started
    started="$(date +%s.%N)"
    # The instruction counter's clock (icount) needs software emulation.
    local clock="-icount shift=0,sleep=off"
    [ "$accel" = kvm ] && clock=""
    # shellcheck disable=SC2086
    qemu-system-x86_64 -machine pc,accel="$accel",pcspk-audiodev=snd0 -m 512 -smp "${PC_CPUS:-1}" $clock \
        -kernel "$PC_KERNEL" -initrd "$PC_WORK/initramfs.cpio" \
        -append "$(printf 'console=%s ' ${PC_CONSOLES:-ttyS0})loglevel=3 nomodeset vga=normal panic=-1 ${PC_APPEND:-}" \
        -vga std -display none -no-reboot ${PC_QEMU_OPTIONS:-} \
        -audiodev wav,id=snd0,path="$PC_WORK/speaker.wav",timer-period=1000,out.buffer-length=2000 \
        -chardev socket,id=serial0,path="$PC_WORK/serial.sock",server=on,wait=off \
        -serial chardev:serial0 \
        -qmp unix:"$PC_WORK/qmp.sock",server=on,wait=off \
        </dev/null >"$PC_WORK/qemu.log" 2>&1 &
    PC_QEMU_PID=$!
    pc_connect
    pc_until 120 grep -q '^pc-ready' "$PC_WORK/serial.log" || fail "the guest did not boot"
    PC_BOOT_SECONDS="$(awk -v a="$(date +%s.%N)" -v b="$started" 'BEGIN { printf "%.2f", a - b }')"
    # The serial shell prints its banner when it starts, after the mark above; one command
    # answered first keeps that banner out of the next command's output.
    pc_sh_quiet true
}

# Connects to a QEMU just started with its serial port and QMP on PC_WORK's sockets: the
# serial port (one connection), what the guest writes going to serial.log and the
# commands in through a pipe; QMP, one connection for the whole test, its replies in
# qmp.log.
pc_connect() {
    pc_until 10 test -S "$PC_WORK/qmp.sock" || fail "QEMU did not start: $(cat "$PC_WORK/qemu.log")"
    pc_until 10 test -S "$PC_WORK/serial.sock" || fail "no serial socket"
    mkfifo "$PC_WORK/serial.in"
    exec {PC_SERIAL_FD}<>"$PC_WORK/serial.in"
    socat UNIX-CONNECT:"$PC_WORK/serial.sock" - <"$PC_WORK/serial.in" \
        >>"$PC_WORK/serial.log" 2>/dev/null &
    PC_SERIAL_PID=$!
    mkfifo "$PC_WORK/qmp.in"
    exec {PC_QMP_FD}<>"$PC_WORK/qmp.in"
    socat UNIX-CONNECT:"$PC_WORK/qmp.sock" - <"$PC_WORK/qmp.in" >"$PC_WORK/qmp.log" 2>/dev/null &
    PC_QMP_PID=$!
    echo '{"execute":"qmp_capabilities"}' >&"$PC_QMP_FD"
}

# pc_sh COMMAND: runs COMMAND in the guest's serial shell and prints its output; its
# status is the command's. Bounded by PC_SH_TIMEOUT seconds (default 30).
pc_sh() {
    # A mark of its own: pc_sh also runs in subshells (pipelines), which share no counter.
    local mark="__done_$(date +%s%N)_${BASHPID}__"
    local start
    start="$(wc -l <"$PC_WORK/serial.log")"
    printf '%s\n%s\n' "$1" "echo \"$mark \$?\"" >&"$PC_SERIAL_FD"
    pc_until "${PC_SH_TIMEOUT:-30}" grep -q "^$mark" "$PC_WORK/serial.log" ||
        fail "the guest did not finish: $1"
    local out
    out="$(tail -n +"$((start + 1))" "$PC_WORK/serial.log" | tr -d '\r')"
    # The guest's echo of the command line is not there: its shell reads a pipe, not a tty.
    printf '%s\n' "$out" | sed -n "/^$mark/q;p"
    return "$(printf '%s\n' "$out" | awk -v m="$mark" '$1 == m { print $2; exit }')"
}

# pc_clock_paced, then pc_clock_skipping: between the two, a spinner of the lowest
# priority keeps the guest from idling, so that its clock runs at the pace of its
# instructions instead of skipping ahead, and a screen that shows for a moment of the
# guest's time stays long enough for the monitor's screendumps to catch it.
pc_clock_paced() {
    pc_sh_quiet '(while :; do :; done) </dev/null >/dev/null 2>&1 & echo $! >/tmp/pacer; renice -n 19 -p $!'
}
pc_clock_skipping() { pc_sh_quiet 'kill $(cat /tmp/pacer)'; }

# pc_run COMMAND: runs COMMAND (a shell command line) on the first text console as its
# controlling terminal, in the background; its status goes to /tmp/status in the guest.
# Its KIOCSOUND calls are added to the guest's /tmp/speaker-trace (a sanitized build's
# run-time lets the tracer be loaded before it).
PC_TRACE_ENVIRONMENT="SPEAKER_TRACE=/tmp/speaker-trace LD_PRELOAD=$PC_HELPERS/$(basename "$PC_SPEAKER_TRACE_LIB") \
ASAN_OPTIONS=verify_asan_link_order=0"
pc_run() {
    pc_sh "rm -f /tmp/status; setsid -c sh -c 'export TERM=linux ACCESSGATE_CONFIG=/etc/accessgate.toml PATH=/opt/ag:/bin $PC_TRACE_ENVIRONMENT; $1; echo \$? >/tmp/status' </dev/tty1 >/dev/tty1 2>/tmp/stderr &" >/dev/null
}

# The tones of the speaker trace so far, one line each: "tone DIVISOR MS", from each
# KIOCSOUND that sounds to the next call, on the guest's clock; "open DIVISOR" when the
# last call left the speaker sounding.
pc_traced_tones() {
    pc_sh 'cat /tmp/speaker-trace 2>/dev/null' | awk '
        NF == 2 {
            if (sounding) printf "tone %d %.3f\n", divisor, ($1 - since) * 1000
            sounding = $2 != 0; divisor = $2; since = $1
        }
        END { if (sounding) printf "open %d\n", divisor }'
}

# The gate's exit status once it ended (bounded wait), or a failure.
pc_status() {
    # -s: the shell makes the file before it writes the status into it.
    pc_until "${1:-20}" pc_sh_quiet 'test -s /tmp/status' || fail "the program did not end"
    pc_sh 'cat /tmp/status'
}
pc_sh_quiet() { pc_sh "$1" >/dev/null; }

# pc_monitor COMMAND: one human monitor command (sendkey, screendump, ...), waited for.
PC_QMP_IDS=0
pc_monitor() {
    PC_QMP_IDS=$((PC_QMP_IDS + 1))
    local id="m$PC_QMP_IDS"
    printf '{"execute":"human-monitor-command","arguments":{"command-line":"%s"},"id":"%s"}\n' \
        "$1" "$id" >&"$PC_QMP_FD"
    pc_until 20 grep -q "\"id\": \"$id\"" "$PC_WORK/qmp.log" || fail "the monitor did not answer: $1"
}

# pc_key NAME...: keys through the monitor, in order (names as sendkey takes them).
pc_key() {
    local key
    for key in "$@"; do
        pc_monitor "sendkey $key"
    done
}

# pc_type TEXT: lower-case letters and digits typed one by one, then nothing else.
pc_type() {
    local text="$1" i
    for ((i = 0; i < ${#text}; i++)); do
        pc_key "${text:i:1}"
    done
}

# pc_screendump FILE: the screen as the VGA shows it now (a PPM of 720 x 400).
pc_screendump() {
    rm -f "$1"
    pc_monitor "screendump $1"
    pc_until 10 test -s "$1" || fail "no screendump"
}

# The text on the first console now, as the guest reads it (/dev/vcs1, 25 rows).
pc_screen_text() {
    pc_sh 'dd if=/dev/vcs1 bs=80 count=25 2>/dev/null | tr -c "\040-\176" " " | fold -w 80; echo'
}

# pc_wait_screen TEXT [SECONDS]: polls the console's text until TEXT shows.
pc_wait_screen() {
    local tries=$((${2:-20} * 4))
    while ((tries-- > 0)); do
        pc_screen_text | grep -qF -- "$1" && return 0
        sleep 0.25
    done
    fail "timed out waiting for \"$1\" on the console; it shows:
$(pc_screen_text)"
}

# pc_speaker_recording OUT: ends the emulated PC (QEMU writes the rest of the WAV and its
# header only as it closes the file) and converts the speaker's recording into 48 kHz
# mono for the tone measurer: OUT.
pc_speaker_recording() {
    printf '{"execute":"quit"}\n' >&"$PC_QMP_FD"
    local tries=200
    while kill -0 "$PC_QEMU_PID" 2>/dev/null && ((tries-- > 0)); do
        sleep 0.05
    done
    kill -0 "$PC_QEMU_PID" 2>/dev/null && fail "QEMU did not quit"
    wait "$PC_QEMU_PID" 2>/dev/null
    PC_QEMU_PID=""
    kill "$PC_SERIAL_PID" "$PC_QMP_PID" 2>/dev/null
    PC_SERIAL_PID=""
    PC_QMP_PID=""
    [ -s "$PC_WORK/speaker.wav" ] || fail "nothing was recorded from the speaker"
    sox "$PC_WORK/speaker.wav" -r 48000 -c 1 -b 16 "$1" 2>/dev/null ||
        fail "the speaker's recording can't be read"
}

# --- The screen against the tests' own drawing of the expected cells ---

PC_FONT=/usr/share/consolefonts/default8x16.psf.gz

# pc_reference NAME SCRIPT: the simulator's screen after SCRIPT (accessgate-sim's
# language) drawn from the VGA's font with the cursor on and off, at the levels of the
# VGA's 6-bit DAC as QEMU shows them (a level v as 4v, plus 3 when v is odd: AA is 168,
# 55 is 87, FF is 255): NAME-on.ppm and NAME-off.ppm in the test's folder.
pc_reference() {
    local name="$1" state
    [ -x "${ACCESSGATE_SIM:-}" ] && [ -x "${RENDER_REFERENCE:-}" ] ||
        skip "ACCESSGATE_SIM or RENDER_REFERENCE not set"
    [ -f "$PC_FONT" ] || skip "$PC_FONT not found (Debian package console-data)"
    command -v convert >/dev/null 2>&1 || skip "convert not found (Debian package imagemagick)"
    printf '%bscreen\nattrs\n' "$2" | "$ACCESSGATE_SIM" >"$PC_WORK/$name.sim" 2>&1
    for state in on off; do
        "$RENDER_REFERENCE" "$PC_FONT" "$PC_WORK/$name-8bit.ppm" "cursor-$state" \
            <"$PC_WORK/$name.sim" || fail "no reference picture for $name"
        convert "$PC_WORK/$name-8bit.ppm" -fx '(4*floor(u*255/4+0.01)+3*(floor(u*255/4+0.01)%2))/255' \
            "$PC_WORK/$name-$state.ppm" || fail "cannot convert the reference for $name"
    done
}

# Number of dots that differ between two pictures.
pc_differing_dots() {
    compare -metric AE "$1" "$2" null: 2>&1 | cut -d' ' -f1
}

# pc_wait_picture NAME [SECONDS]: polls screendumps until one is NAME's reference with
# the cursor on or off, dot for dot. The last one is kept as NAME-shown.ppm.
pc_wait_picture() {
    local name="$1" deadline=$(($(date +%s) + ${2:-20})) state
    while [ "$(date +%s)" -le "$deadline" ]; do
        pc_screendump "$PC_WORK/$name-shown.ppm"
        for state in on off; do
            [ "$(pc_differing_dots "$PC_WORK/$name-$state.ppm" "$PC_WORK/$name-shown.ppm")" = 0 ] &&
                return 0
        done
    done
    local kept="${TMPDIR:-/tmp}/accessgate-pc-$PC_TEST_NAME-$name"
    cp "$PC_WORK/$name-shown.ppm" "$kept-shown.ppm"
    cp "$PC_WORK/$name-on.ppm" "$kept-expected.ppm"
    fail "the screen never showed $name dot for dot ($(pc_differing_dots \
        "$PC_WORK/$name-on.ppm" "$PC_WORK/$name-shown.ppm") dots differ; kept as $kept-*.ppm)"
}
