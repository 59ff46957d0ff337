# One place for the language level, warnings and defines of every target.
add_library(quillan_common INTERFACE)
target_compile_features(quillan_common INTERFACE cxx_std_20)
set(CMAKE_CXX_EXTENSIONS OFF)
target_include_directories(quillan_common INTERFACE "${PROJECT_SOURCE_DIR}")
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  target_compile_options(quillan_common INTERFACE -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
endif()
target_compile_definitions(quillan_common INTERFACE QT_NO_KEYWORDS)

if(QUILLAN_FUZZ)
  set(_fz -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_compile_options(quillan_common INTERFACE ${_fz})
  target_link_options(quillan_common INTERFACE -fsanitize=address,undefined)
elseif(QUILLAN_SANITIZE)
  set(_san -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_compile_options(quillan_common INTERFACE ${_san})
  target_link_options(quillan_common INTERFACE ${_san})
endif()

# A static library from globbed sources; while a folder holds no source yet it
# stands as an interface library so that the tree still configures.
function(quillan_library name)
  if(ARGN)
    add_library(${name} STATIC ${ARGN})
    set(${name}_KIND PUBLIC PARENT_SCOPE)
  else()
    add_library(${name} INTERFACE)
    set(${name}_KIND INTERFACE PARENT_SCOPE)
  endif()
endfunction()

# Globbed sources for this platform: a file ending in _win32.cpp is built only
# for Windows, one ending in _posix.cpp everywhere else.
function(quillan_platform_sources out)
  file(GLOB _sources CONFIGURE_DEPENDS ${ARGN})
  if(WIN32)
    list(FILTER _sources EXCLUDE REGEX "_posix\\.cpp$")
  else()
    list(FILTER _sources EXCLUDE REGEX "_win32\\.cpp$")
  endif()
  set(${out} ${_sources} PARENT_SCOPE)
endfunction()
