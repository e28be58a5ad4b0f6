#include "VintoraCore/Platform/ChildProcessSpawn.h"

pid_t spawnChild(const ChildSpawn& spawn)
{
    announceSpawn(spawn);
    SpawnParts parts(spawn);
    parts.setFlags(0);
    // Anything the parent opened without O_CLOEXEC (a library's descriptor, say) stays out of the child.
    posix_spawn_file_actions_addclosefrom_np(parts.actions(), parts.highestDescriptor() + 1);
    return parts.start(spawn.program.constData());
}
