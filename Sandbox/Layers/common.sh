# shellcheck shell=bash
# What Sandbox/enter and ./run share: the build of the sandbox's programs, and the state layers, each made once and
# cached under /var/tmp/vintora-sandbox/<hash of its inputs>/ until those inputs change.

sandbox_repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
sandbox_cache=/var/tmp/vintora-sandbox

sandbox_fail() {
    echo "Sandbox: $*" >&2
    exit 1
}

# The build folder: VINTORA_BUILD_DIR, else the dev build, else the release build, else a new dev build.
sandbox_build_dir() {
    if [ -n "${VINTORA_BUILD_DIR:-}" ]; then
        echo "$VINTORA_BUILD_DIR"
    elif [ -f "$sandbox_repo/build/dev/build.ninja" ] || [ ! -f "$sandbox_repo/build/release/build.ninja" ]; then
        echo "$sandbox_repo/build/dev"
    else
        echo "$sandbox_repo/build/release"
    fi
}

# Builds the sandbox's programs when a source is newer than they are; sets sandbox_build and sandbox_programs.
sandbox_build_programs() {
    sandbox_build=$(sandbox_build_dir)
    sandbox_programs=$sandbox_build/Sandbox/programs
    local built=$sandbox_programs/.built
    if [ -f "$built" ] && [ -z "$(find "$sandbox_repo/Sandbox" -newer "$built" \
        \( -name '*.cpp' -o -name '*.h' -o -name CMakeLists.txt \) -print -quit)" ]; then
        return
    fi
    mkdir -p "$sandbox_cache"
    (
        flock 9
        export CCACHE_DIR="${CCACHE_DIR:-$sandbox_repo/.cache/ccache}"
        if [ ! -f "$sandbox_build/build.ninja" ]; then
            cmake -S "$sandbox_repo" --preset "$(basename "$sandbox_build")" >/dev/null
        fi
        cmake --build "$sandbox_build" --target sandbox-programs >&2
        touch "$sandbox_programs/.built"
    ) 9>"$sandbox_cache/build.lock" || sandbox_fail "the sandbox's programs do not build"
}

# A short hash of standard input.
sandbox_hash() { sha256sum | cut -c1-16; }

# The inputs of the mac layer: its script, the stand-ins as written and as built, and the host's accounts, which the
# layer's copies replace.
sandbox_mac_inputs() {
    echo "mac layer 1"
    cat /etc/passwd /etc/group
    local folder
    for folder in Layers Standins; do
        [ -d "$sandbox_repo/Sandbox/$folder" ] || continue
        (cd "$sandbox_repo/Sandbox" && find "$folder" -type f -print0 | sort -z | xargs -0r sha256sum)
    done
    if [ -d "$sandbox_build/Sandbox/Standins" ]; then
        find "$sandbox_build/Sandbox/Standins" -maxdepth 1 -type f -perm -u+x -print0 | sort -z | xargs -0r sha256sum
    fi
}

# The built vnta, which is on every sandbox's PATH.
sandbox_vnta_folder() { echo "$sandbox_build/Vintora.app/Contents/MacOS"; }

# The PATH of people inside.
sandbox_path() { echo "/opt/homebrew/bin:/opt/homebrew/sbin:$(sandbox_vnta_folder):/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin"; }

# Homebrew's install script, for the people inside: the sandbox's own, as a Mac that installs from a mirror has.
sandbox_homebrew_script=VINTORA_HOMEBREW_INSTALL_SCRIPT=file:///usr/libexec/vintora-sandbox/homebrew-install.sh

# Packs the upper folder of a sandbox into an ext4 image that a later sandbox mounts as a lower layer. The overlay's
# marks (whiteouts, opaque folders) travel with it.
sandbox_pack() {
    local upper=$1 image=$2
    find "$upper" -type s -delete
    local bytes files
    bytes=$(du -sb "$upper" | cut -f1)
    files=$(find "$upper" | wc -l)
    mkfs.ext4 -q -F -O ^has_journal -m 0 -N $((files * 2 + 1024)) -d "$upper" "$image" \
        "$(((bytes * 3 / 2 + files * 4096) / 1048576 + 16))M" >/dev/null
}

# Makes the layer of `state` with `hash` when it is not cached: runs `command` as `user` in a sandbox over the layers
# in sandbox_lowers, and packs what it changed. Layers of the same state that no sandbox has used for a day are
# removed: another checkout's sandboxes, with other inputs, may still be using the others.
sandbox_make_layer() {
    local state=$1 hash=$2 user=$3
    shift 3
    local folder=$sandbox_cache/$hash
    if [ -f "$folder/layer.img" ]; then
        touch "$folder/state"
        return
    fi
    mkdir -p "$sandbox_cache/stage"
    exec 8>"$sandbox_cache/$hash.lock"
    flock 8
    if [ ! -f "$folder/layer.img" ]; then
        echo "Sandbox: making the $state state (once; it is cached)" >&2
        local work
        work=$(mktemp -d "$sandbox_cache/$hash.XXXXXX")
        local lower_options=()
        for image in "${sandbox_lowers[@]}"; do lower_options+=(--lower "$image"); done
        if ! "$sandbox_programs/sandbox" enter --stage "$sandbox_cache/stage" "${lower_options[@]}" --upper "$work" \
            --graceful --user "$user" --bind "$sandbox_repo:$sandbox_repo:ro" --env "PATH=$(sandbox_path)" \
            --env "$sandbox_homebrew_script" --env "VINTORA_BUILD_DIR=$sandbox_build" -- "$@" </dev/null >&2; then
            rm -rf "$work"
            exec 8>&-
            sandbox_fail "the $state state could not be made"
        fi
        sandbox_pack "$work/upper" "$work/layer.img" || { rm -rf "$work"; sandbox_fail "the $state layer cannot be packed"; }
        rm -rf "$work/upper" "$work/work"
        for old in "$sandbox_cache"/*/state; do
            if [ -f "$old" ] && [ "$(cat "$old")" = "$state" ] && [ -n "$(find "$old" -mmin +1440)" ]; then
                rm -rf "$(dirname "$old")"
            fi
        done
        echo "$state" >"$work/state"
        mv "$work" "$folder"
        chmod 755 "$folder"
    fi
    exec 8>&-
}

# Sets sandbox_lowers to the layers of `state` (blank, brewed or ready), top first, making those that are missing.
sandbox_layers() {
    local state=$1
    sandbox_lowers=()
    local mac brewed ready
    mac=$(sandbox_mac_inputs | sandbox_hash)
    sandbox_make_layer blank "$mac" root "$sandbox_repo/Sandbox/Layers/mac"
    sandbox_lowers=("$sandbox_cache/$mac/layer.img")
    [ "$state" = blank ] && return

    brewed=$(echo "brewed layer 1 $mac" | sandbox_hash)
    sandbox_make_layer brewed "$brewed" root "$sandbox_repo/Sandbox/Layers/brewed"
    sandbox_lowers=("$sandbox_cache/$brewed/layer.img" "${sandbox_lowers[@]}")
    [ "$state" = brewed ] && return

    local vnta
    vnta=$(sandbox_vnta_folder)/vnta
    ready=$({ echo "ready layer 1 $brewed"; stat -c '%Y %s %i' "$vnta" 2>/dev/null || true; } | sandbox_hash)
    sandbox_make_layer ready "$ready" alice "$sandbox_repo/Sandbox/Layers/ready"
    sandbox_lowers=("$sandbox_cache/$ready/layer.img" "${sandbox_lowers[@]}")
}
