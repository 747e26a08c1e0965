#!/bin/bash
# accessgate-setup on paths that others can tamper with, and on things that are no
# settings file. Run as root, it must never change a folder or write a file where a
# planted or swapped-in link leads; the file it writes is private whatever stood in its
# place; and it reads only a regular file of a settings file's size, without waiting.
# Another user is played by a uid of no account (setpriv), so no account is made.
source "$(dirname "$0")/lib.sh"
require setpriv stat timeout
SETUP="${ACCESSGATE_SETUP:?}"
[ -f "${SWAP_NEW_FOLDER:-}" ] || { echo "SKIP: the folder-swapping library is not built"; exit 77; }
OTHER_UID=54321
AS_ROOT=$([ "$(id -u)" = 0 ] && echo yes || echo no)

# The tests' own folders: reachable by the other user, changeable only by this one.
BASE="$TMUX_WORK/files"
mkdir -p "$BASE" && chmod 755 "$TMUX_WORK" "$BASE"

# setup ARGS...: runs accessgate-setup with a bound on its time; its status goes to
# $status and its error output to $err.
setup() {
    local out="$BASE/out.$$" pid tries=100
    "$SETUP" "$@" >"$out" 2>"$out.err" &
    pid=$!
    while ! process_gone "$pid" && ((tries-- > 0)); do
        sleep 0.05
    done
    if ! process_gone "$pid"; then
        kill -KILL "$pid"
        fail "accessgate-setup $* still ran after 5 s (rss $(ps -o rss= -p "$pid") kB)"
    fi
    wait "$pid"
    status=$?
    err="$(cat "$out.err")"
}

# expect_refused WHAT PART: the last run failed (status 1) saying PART.
expect_refused() {
    [ "$status" = 1 ] || fail "$1: status $status, not 1 ($err)"
    grep -qF -- "$2" <<<"$err" || fail "$1: the message does not say '$2': $err"
    echo "ok: $1: $err"
}

# untouched VICTIM: the folder still has mode 755 and nothing in it.
untouched() {
    [ "$(stat -c %a "$1")" = 755 ] || fail "the mode of $1 was changed to $(stat -c %a "$1")"
    [ -z "$(ls -A "$1")" ] || fail "something was written into $1: $(ls -A "$1")"
}

fresh() { rm -rf "${BASE:?}/case" && mkdir -m 755 "$BASE/case" && mkdir -m 755 "$BASE/case/victim"; }

# --- Folders ---

# A new folder swapped for a link to a folder of root's between its mkdir and its mode.
fresh
mkdir -m 755 "$BASE/case/parent"
# The loader splits LD_PRELOAD at blanks and colons: the library goes in from a copy at
# a path of the test's own.
cp "$SWAP_NEW_FOLDER" "$TMUX_WORK/swap_new_folder.so"
SWAP_FOLDER_NAME=accessgate SWAP_FOLDER_TARGET="$BASE/case/victim" LD_PRELOAD="$TMUX_WORK/swap_new_folder.so" \
    setup --config "$BASE/case/parent/accessgate/settings.toml" exit-key q
expect_refused "new folder swapped for a link" "was replaced while it was made"
untouched "$BASE/case/victim"

# A link planted beforehand by the user who owns a folder on the way.
if [ "$AS_ROOT" = yes ]; then
    fresh
    mkdir -m 755 "$BASE/case/home" && chown "$OTHER_UID:$OTHER_UID" "$BASE/case/home"
    setpriv --reuid="$OTHER_UID" --regid="$OTHER_UID" --clear-groups \
        ln -s "$BASE/case/victim" "$BASE/case/home/accessgate"
    setup --config "$BASE/case/home/accessgate/settings.toml" exit-key q
    expect_refused "link planted by another user" "a symbolic link in a folder that another user"
    untouched "$BASE/case/victim"
else
    echo "skip: a link planted by another user (needs root)"
fi

# A link in a folder of one's own is one's own: followed.
fresh
mkdir -m 700 "$BASE/case/real"
ln -s "$BASE/case/real" "$BASE/case/mine"
setup --config "$BASE/case/mine/settings.toml" exit-key q
[ "$status" = 0 ] || fail "a link of one's own was not followed: $err"
[ "$(stat -c %a "$BASE/case/real/settings.toml")" = 600 ] || fail "the file is not private"
echo "ok: link in a folder of one's own followed"

# --- The file's mode ---

# The settings file a link to a file all may read: refused, and the target untouched.
fresh
printf 'exit_key = "x"\n' >"$BASE/case/victim/shared.toml"
chmod 644 "$BASE/case/victim/shared.toml"
ln -s "$BASE/case/victim/shared.toml" "$BASE/case/settings.toml"
setup --config "$BASE/case/settings.toml" exit-key q
expect_refused "settings file a link" "it is a symbolic link"
[ "$(stat -c %a "$BASE/case/victim/shared.toml")" = 644 ] &&
    [ "$(cat "$BASE/case/victim/shared.toml")" = 'exit_key = "x"' ] ||
    fail "the link's target was changed"
[ -L "$BASE/case/settings.toml" ] || fail "the link was replaced"

# Root keeps the system-wide file readable by all; another user's file stays theirs, private.
if [ "$AS_ROOT" = yes ]; then
    fresh
    printf 'exit_key = "x"\n' >"$BASE/case/system.toml" && chmod 644 "$BASE/case/system.toml"
    setup --config "$BASE/case/system.toml" exit-key q
    [ "$status" = 0 ] && [ "$(stat -c '%a %u' "$BASE/case/system.toml")" = "644 0" ] ||
        fail "the system-wide file became $(stat -c '%a %u' "$BASE/case/system.toml"): $err"
    printf 'exit_key = "x"\n' >"$BASE/case/users.toml" && chmod 644 "$BASE/case/users.toml"
    chown "$OTHER_UID" "$BASE/case/users.toml"
    setup --config "$BASE/case/users.toml" exit-key q
    [ "$status" = 0 ] && [ "$(stat -c '%a %u' "$BASE/case/users.toml")" = "600 $OTHER_UID" ] ||
        fail "another user's file became $(stat -c '%a %u' "$BASE/case/users.toml"): $err"
    echo "ok: system-wide file kept 644, another user's file 600 and theirs"
fi

# --- What is read ---

fresh
mkfifo "$BASE/case/fifo.toml"
head -c 70000 /dev/zero | tr '\0' '#' >"$BASE/case/large.toml"
for command in show check "exit-key q"; do
    # shellcheck disable=SC2086
    {
        setup --config /dev/zero $command
        expect_refused "/dev/zero, $command" "it is not a regular file but a device"
        setup --config "$BASE/case/fifo.toml" $command
        expect_refused "a FIFO, $command" "it is not a regular file but a FIFO"
        setup --config "$BASE/case/large.toml" $command
        expect_refused "65 KiB, $command" "larger than 64 KiB"
    }
done
pass
