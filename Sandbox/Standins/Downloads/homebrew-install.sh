#!/bin/bash
# Homebrew's install script as the sandbox serves it, downloaded whole and run by bash as the person who installs
# Homebrew. It lays the sandbox's brew at /opt/homebrew, with no formula, for that person. It never asks anything:
# NONINTERACTIVE=1 is required. Making /opt/homebrew takes root, through `sudo -A` with SUDO_ASKPASS; with
# HOMEBREW_NO_SUDO=1 the folder must be writable by that person already.
set -euo pipefail

readonly prefix=/opt/homebrew
readonly homebrew=/usr/libexec/vintora-sandbox/homebrew
readonly tools_git=/Library/Developer/CommandLineTools/usr/bin/git

abort() {
    printf 'Error: %s\n' "$*" >&2
    exit 1
}

((EUID != 0)) || abort "Don't run this as root!"
[[ ${NONINTERACTIVE-} == 1 ]] || abort "This script asks no questions here: run it with NONINTERACTIVE=1."
[[ $(uname -m) == arm64 ]] || abort "Homebrew goes to $prefix here, which needs Apple silicon; this Mac is $(uname -m)."
[[ -x $tools_git ]] || abort "The Command Line Tools for Xcode are not installed ($tools_git is missing)."

user=$(id -un)
if [[ -d $prefix && -w $prefix ]]; then
    echo "==> $prefix is writable already"
elif [[ ${HOMEBREW_NO_SUDO-} == 1 ]]; then
    abort "$prefix is not writable by $user, and HOMEBREW_NO_SUDO=1 forbids sudo."
elif [[ -n ${SUDO_ASKPASS-} ]]; then
    echo "==> Making $prefix (sudo asks for your password)"
    /usr/bin/sudo -A /bin/mkdir -p "$prefix" || abort "sudo could not make $prefix."
    /usr/bin/sudo -A /usr/sbin/chown "$user:admin" "$prefix" || abort "sudo could not give $prefix to $user."
    /usr/bin/sudo -k
else
    abort "Making $prefix needs sudo: set SUDO_ASKPASS, or make it yours and set HOMEBREW_NO_SUDO=1."
fi

echo "==> Installing Homebrew to $prefix"
"$homebrew/lay" "$prefix"
echo "==> Installation successful!"
echo "==> Next steps: add Homebrew to your PATH with"
echo "    eval \"\$($prefix/bin/brew shellenv)\""
