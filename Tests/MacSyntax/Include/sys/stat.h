// The C library's sys/stat.h, with the Mac's names for the times of `struct stat`.
#include_next <sys/stat.h>

#ifndef VINTORA_MAC_SYS_STAT_H
#define VINTORA_MAC_SYS_STAT_H

#define st_mtimespec st_mtim
#define st_ctimespec st_ctim

#endif
