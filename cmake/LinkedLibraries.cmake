# Libraries of the system that the program needs before its first frame (fonts, pictures, the
# browser's page layout, the client id) are linked into the program from their static archives:
# every shared library costs each start a mapping, its relocations and their page faults. Each
# target names the archive and what the archive itself needs, so that the link puts them in order;
# where a system has no archive, the shared library is used.
#
# The program exports none of their functions (no shared library it links with at build time uses
# them), so a library loaded later that brings its own shared copy, such as zlib with libzip, keeps
# its own.

function(parlavo_system_library target name)
  cmake_parse_arguments(S "" "" "NEEDS;INCLUDES" ${ARGN})
  find_library(PARLAVO_${name}_ARCHIVE NAMES lib${name}.a)
  if(NOT PARLAVO_${name}_ARCHIVE)
    find_library(PARLAVO_${name}_ARCHIVE NAMES ${name} REQUIRED)
  endif()
  add_library(${target} UNKNOWN IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES IMPORTED_LOCATION ${PARLAVO_${name}_ARCHIVE})
  if(S_NEEDS)
    set_property(TARGET ${target} PROPERTY INTERFACE_LINK_LIBRARIES ${S_NEEDS})
  endif()
  if(S_INCLUDES)
    set_property(TARGET ${target} PROPERTY INTERFACE_INCLUDE_DIRECTORIES ${S_INCLUDES})
  endif()
endfunction()

pkg_check_modules(PARLAVO_FONT_HEADERS REQUIRED freetype2 fontconfig libpng uuid)
parlavo_system_library(Parlavo::z z NEEDS m)
parlavo_system_library(Parlavo::png png16 NEEDS Parlavo::z m INCLUDES "${PARLAVO_FONT_HEADERS_INCLUDE_DIRS}")
parlavo_system_library(Parlavo::brotlicommon brotlicommon)
parlavo_system_library(Parlavo::brotlidec brotlidec NEEDS Parlavo::brotlicommon)
parlavo_system_library(Parlavo::freetype freetype NEEDS Parlavo::png Parlavo::brotlidec Parlavo::z m
  INCLUDES "${PARLAVO_FONT_HEADERS_INCLUDE_DIRS}")
# expat stays shared: the window system's libraries load it anyway.
parlavo_system_library(Parlavo::fontconfig fontconfig NEEDS Parlavo::freetype expat m
  INCLUDES "${PARLAVO_FONT_HEADERS_INCLUDE_DIRS}")
parlavo_system_library(Parlavo::uuid uuid INCLUDES "${PARLAVO_FONT_HEADERS_INCLUDE_DIRS}")
parlavo_system_library(Parlavo::gumbo gumbo)
find_path(PARLAVO_LITEHTML_INCLUDE litehtml/litehtml.h REQUIRED)
parlavo_system_library(Parlavo::litehtml litehtml NEEDS Parlavo::gumbo INCLUDES "${PARLAVO_LITEHTML_INCLUDE}")
