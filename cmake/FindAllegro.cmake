# Finds a static Allegro 4 for a Windows target, where there is no pkg-config, and makes it the imported target
# Allegro::allegro. scripts/windows builds one and passes its prefix as Allegro_ROOT (include/, lib/).
#
# Allegro_ROOT lies outside the cross compiler's root path, so it is searched as it is and alone: the build
# machine's own Allegro must never be picked up by mistake.
include(FindPackageHandleStandardArgs)

find_path(Allegro_INCLUDE_DIR allegro.h HINTS "${Allegro_ROOT}/include" NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
find_library(Allegro_LIBRARY NAMES alleg-static alleg HINTS "${Allegro_ROOT}/lib" NO_DEFAULT_PATH
  NO_CMAKE_FIND_ROOT_PATH)

if(Allegro_INCLUDE_DIR AND EXISTS "${Allegro_INCLUDE_DIR}/allegro/base.h")
  file(STRINGS "${Allegro_INCLUDE_DIR}/allegro/base.h" _allegro_versao REGEX "#define ALLEGRO_VERSION_STR")
  string(REGEX REPLACE ".*\"([0-9.]+)\".*" "\\1" Allegro_VERSION "${_allegro_versao}")
  unset(_allegro_versao)
endif()

find_package_handle_standard_args(Allegro
  REQUIRED_VARS Allegro_LIBRARY Allegro_INCLUDE_DIR
  VERSION_VAR Allegro_VERSION
  REASON_FAILURE_MESSAGE "scripts/windows builds it and sets Allegro_ROOT")

if(Allegro_FOUND AND NOT TARGET Allegro::allegro)
  add_library(Allegro::allegro STATIC IMPORTED)
  # ALLEGRO_STATICLINK makes the headers declare the library's symbols as plain externs, not DLL imports; the
  # system libraries are those the library itself links on Windows.
  set_target_properties(Allegro::allegro PROPERTIES
    IMPORTED_LOCATION "${Allegro_LIBRARY}"
    INTERFACE_INCLUDE_DIRECTORIES "${Allegro_INCLUDE_DIR}"
    INTERFACE_COMPILE_DEFINITIONS ALLEGRO_STATICLINK
    INTERFACE_LINK_LIBRARIES "kernel32;user32;gdi32;comdlg32;ole32;dinput;ddraw;dxguid;winmm;dsound")
endif()

mark_as_advanced(Allegro_INCLUDE_DIR Allegro_LIBRARY)
