#pragma once

// The line each command prints when it is misused, beginning "Usage: vnta ".
namespace Usage {

inline constexpr char list[] = "Usage: vnta list [--unmanaged]";
inline constexpr char info[] = "Usage: vnta info <name>";
inline constexpr char add[] = "Usage: vnta add <name> <path>";
inline constexpr char import[] = "Usage: vnta import <name> [<name> ...]   (see vnta list --unmanaged)";
inline constexpr char remove[] = "Usage: vnta remove <name> [--drop-database]";
inline constexpr char ssl[] = "Usage: vnta ssl <name> on|off";
inline constexpr char open[] = "Usage: vnta open <name>";
inline constexpr char privileges[] =
    "Usage: vnta privileges install [--this-account|--every-account]|remove [--everyone]|status";
inline constexpr char mail[] = "Usage: vnta mail status|install|start|stop|open";
inline constexpr char templates[] =
    "Usage: vnta template list | plan <site> <template> [--php <version>] [--db <name>] "
    "| apply <site> <template> [--php <version>] [--db <name>] --yes";
inline constexpr char templateList[] = "Usage: vnta template list";

} // namespace Usage
