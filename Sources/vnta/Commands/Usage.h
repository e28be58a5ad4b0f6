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
inline constexpr char dump[] = "Usage: vnta dump <name> | vnta dump --all";
inline constexpr char importDatabase[] = "Usage: vnta import <name> <file.sql|file.sql.gz>";
inline constexpr char restore[] = "Usage: vnta restore <file>";
inline constexpr char proxy[] = "Usage: vnta proxy run|status|restore|hint [path]";
inline constexpr char stack[] = "Usage: vnta stack status | install [--php <version>]";
inline constexpr char stackInstall[] = "Usage: vnta stack install [--php <version>]";
inline constexpr char privileges[] =
    "Usage: vnta privileges install [--this-account|--every-account]|remove [--everyone]|status";
inline constexpr char nginx[] = "Usage: vnta nginx status | install";
inline constexpr char server[] = "Usage: vnta server <site> apache|nginx";
inline constexpr char php[] = "Usage: vnta php <site> <version|legacy>";
inline constexpr char logs[] = "Usage: vnta logs <site> [-f] [--level warning|error] [--lines N]";
inline constexpr char opcache[] = "Usage: vnta opcache status|apply|remove";
inline constexpr char eject[] =
    "Usage: vnta eject <volume-name|/Volumes/path> [--close-sessions] [--interrupt-queries]";
inline constexpr char renameFolder[] =
    "Usage: vnta rename-folder <folder> [<new-name>] [--yes] [--close-sessions] | --finish | --rollback";
inline constexpr char mail[] = "Usage: vnta mail status|install|start|stop|open";
inline constexpr char templates[] =
    "Usage: vnta template list | plan <site> <template> [--php <version>] [--db <name>] "
    "| apply <site> <template> [--php <version>] [--db <name>] --yes";
inline constexpr char templateList[] = "Usage: vnta template list";

} // namespace Usage
