# 64-bit Windows with Debian's MinGW-w64 compilers, posix thread model
# (g++-mingw-w64-x86-64-posix): std::thread and std::mutex work as on Linux.
# Executables are linked statically, so no MinGW runtime DLL has to ship beside
# them. Tests run through Wine; scripts/test-windows.sh sets the Wine prefix.
#
# QUILLAN_MINGW_PREFIX names a directory with the cross-built libraries
# (SQLite, libsodium, GoogleTest): it is searched besides the compilers' own.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(_quillan_triple x86_64-w64-mingw32)

find_program(CMAKE_C_COMPILER NAMES ${_quillan_triple}-gcc-posix REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${_quillan_triple}-g++-posix REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${_quillan_triple}-windres)

list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES QUILLAN_MINGW_PREFIX)
set(CMAKE_FIND_ROOT_PATH /usr/${_quillan_triple} ${QUILLAN_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
if(QUILLAN_MINGW_PREFIX)
  # pkg-config sees only the cross-built libraries, never the host's.
  set(ENV{PKG_CONFIG_LIBDIR} "${QUILLAN_MINGW_PREFIX}/lib/pkgconfig")
  set(ENV{PKG_CONFIG_PATH} "")
endif()

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
# CMake brackets libraries by -Bstatic/-Bdynamic; end the line static so that
# the C++ runtime and winpthread are linked in too.
set(CMAKE_LINK_SEARCH_START_STATIC ON)
set(CMAKE_LINK_SEARCH_END_STATIC ON)

# Tests (and their discovery at build time) run under Wine. A build that sets
# CMAKE_CROSSCOMPILING_EMULATOR itself (scripts/test-windows.sh: Wine with its
# own prefix and locale) keeps it; otherwise plain wine64. Debian's wine64
# package keeps the loader out of PATH.
if(NOT DEFINED CMAKE_CROSSCOMPILING_EMULATOR)
  find_program(QUILLAN_WINE64 NAMES wine64 PATHS /usr/lib/wine /usr/lib64/wine NO_DEFAULT_PATH)
  if(NOT QUILLAN_WINE64)
    find_program(QUILLAN_WINE64 NAMES wine64 wine)
  endif()
  if(QUILLAN_WINE64)
    set(CMAKE_CROSSCOMPILING_EMULATOR "${QUILLAN_WINE64}")
  endif()
endif()
