#include "VintoraCore/Platform/ChildProcessSpawn.h"

pid_t spawnChild(const ChildSpawn& spawn)
{
    announceSpawn(spawn);
    SpawnParts parts(spawn);
    parts.setFlags(POSIX_SPAWN_CLOEXEC_DEFAULT);
    // With CLOEXEC_DEFAULT only descriptors named in a file action survive, so standard streams that are not
    // redirected must be inherited by name.
    for (int stream = 0; stream <= 2; ++stream) {
        const bool redirected = std::any_of(spawn.descriptors.begin(), spawn.descriptors.end(),
                                            [stream](const auto& pair) { return pair.first == stream; });
        if (!redirected)
            posix_spawn_file_actions_addinherit_np(parts.actions(), stream);
    }
    return parts.start(spawn.program.constData());
}
