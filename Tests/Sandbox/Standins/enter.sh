# Enters a test root: see kit.sh.
# shellcheck shell=bash
set -euo pipefail
scratch=$1 repository=$2 programs=$3
layers=$scratch/layers
mkdir -p "$layers"
mount -t tmpfs none "$layers"
ip link set lo up
mkdir -p "$layers"/{root,upper,work,merged}
# The laid root must not lie inside another layer, so it is laid on the namespace's own file system.
"$repository/Sandbox/Standins/install" "$layers/root" "$programs"
mount -t overlay overlay -o "lowerdir=$layers/root:/,upperdir=$layers/upper,workdir=$layers/work" "$layers/merged"
merged=$layers/merged
mount --rbind /dev "$merged/dev"
mount -t proc proc "$merged/proc"
mount -t tmpfs none "$merged/tmp"
chmod 1777 "$merged/tmp"
mount -t tmpfs none "$merged/run"
for folder in "$repository" "$programs" "$scratch"; do
    mkdir -p "$merged$folder"
    mount --bind "$folder" "$merged$folder"
done
exec chroot "$merged" /bin/bash "$repository/Tests/Sandbox/Standins/inside.sh" "$repository" "$scratch/checks"
