# The start of every check run inside a test root: the accounts, Homebrew, and the helpers the checks use.
# shellcheck shell=bash
set -euo pipefail
repository=$1
export LANG=C.UTF-8 PATH=/usr/bin:/bin:/usr/sbin:/sbin

{
    groupadd -g 80 admin
    groupadd -g 70 _www
    useradd -u 70 -g 70 -d /var/empty -s /usr/bin/false _www
    mkdir -p /Users
    useradd -u 501 -g staff -G admin -m -d /Users/alice -s /bin/bash alice
    useradd -u 502 -g staff -m -d /Users/bob -s /bin/bash bob
} >/dev/null 2>&1
"$repository/Sandbox/Standins/lay-homebrew" / alice
mkdir -p /run/sandbox/prompt
: >/run/sandbox/opened
chmod 666 /run/sandbox/opened

checks=0 failures=0
# check NAME COMMAND...: one named check; its output is shown only when it fails.
check() {
    local name=$1 output
    shift
    checks=$((checks + 1))
    if output=$("$@" 2>&1); then
        return 0
    fi
    failures=$((failures + 1))
    printf 'FAILED: %s\n%s\n' "$name" "$output" | sed '2,$s/^/    /'
}

# Runs a command line as an account, in its home, with a login-like environment.
as() {
    local user=$1
    shift
    local home
    home=$(getent passwd "$user" | cut -d: -f6)
    (cd "$home" && setpriv --reuid="$user" --regid="$(id -g "$user")" --init-groups \
        env -i HOME="$home" USER="$user" LOGNAME="$user" PATH=/opt/homebrew/bin:/usr/bin:/bin:/usr/sbin:/sbin \
        LANG=C.UTF-8 bash -c "$1")
}

# Passes when the command succeeds and prints exactly the expected text.
prints() {
    local expected=$1 actual
    shift
    actual=$("$@" 2>&1) || { echo "failed: $actual"; return 1; }
    [[ $actual == "$expected" ]] || { printf 'expected: %s\nactual:   %s\n' "$expected" "$actual"; return 1; }
}

# Passes when the command fails with the given status and its output holds the text.
fails_with() {
    local status=$1 text=$2 actual result=0
    shift 2
    actual=$("$@" 2>&1) || result=$?
    ((result == status)) || { printf 'status %s, expected %s: %s\n' "$result" "$status" "$actual"; return 1; }
    [[ $actual == *"$text"* ]] || { printf 'output lacks "%s": %s\n' "$text" "$actual"; return 1; }
}

# shellcheck source=/dev/null
source "$2"
echo "$((checks - failures)) passed, $failures failed"
((failures == 0))
