# Writes a C++ source holding the bytes of the program's own resources:
#   cmake -DOUT=file.cpp -DINPUTS="name=path;..." -P embed.cmake
# Each name becomes `const unsigned char name[]` and `const std::size_t name_size`.
set(body "// Generated from app/res at build time; do not edit.\n#include <cstddef>\n\n")
foreach(entry IN LISTS INPUTS)
  string(REPLACE "=" ";" pair "${entry}")
  list(GET pair 0 name)
  list(GET pair 1 path)
  file(READ "${path}" hex HEX)
  string(LENGTH "${hex}" length)
  math(EXPR size "${length} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){24})" "\\1\n    " bytes "${bytes}")
  string(APPEND body "extern const unsigned char ${name}[] = {\n    ${bytes}0x00};\n")
  string(APPEND body "extern const std::size_t ${name}_size = ${size};\n\n")
endforeach()
file(WRITE "${OUT}.tmp" "${body}")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.tmp")
