# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 (g++-mingw-w64-x86-64): used by the `windows`
# preset for the game and by scripts/windows for the Allegro library it links.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(MINGW_PREFIXO x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${MINGW_PREFIXO}-gcc)
set(CMAKE_CXX_COMPILER ${MINGW_PREFIXO}-g++)
set(CMAKE_RC_COMPILER ${MINGW_PREFIXO}-windres)

# Headers and libraries come from the target's own tree, never from the build machine's; programs run here.
set(CMAKE_FIND_ROOT_PATH /usr/${MINGW_PREFIXO})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
