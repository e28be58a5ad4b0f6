# Picks Clang, lld and ccache where the caller has not chosen otherwise.
if(NOT CMAKE_CXX_COMPILER AND NOT DEFINED ENV{CXX})
    find_program(CMAKE_CXX_COMPILER NAMES clang++-19 clang++ REQUIRED)
endif()
find_program(CMAKE_CXX_COMPILER_LAUNCHER ccache)
if(CMAKE_HOST_SYSTEM_NAME STREQUAL "Linux")
    set(CMAKE_EXE_LINKER_FLAGS_INIT -fuse-ld=lld)
    set(CMAKE_MODULE_LINKER_FLAGS_INIT -fuse-ld=lld)
endif()
