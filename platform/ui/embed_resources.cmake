# Writes OUTPUT, a C++ source that registers every resource listed in
# MANIFEST with the module's state when the library loads.
# Manifest lines: type number file [hotX hotY]; '#' starts a comment.
get_filename_component(dir ${MANIFEST} DIRECTORY)
file(STRINGS ${MANIFEST} lines)
set(arrays "")
set(entries "")
set(index 0)
foreach(line IN LISTS lines)
  string(STRIP "${line}" line)
  if(line STREQUAL "" OR line MATCHES "^#")
    continue()
  endif()
  string(REGEX REPLACE "[ \t]+" ";" fields "${line}")
  list(LENGTH fields n)
  if(n LESS 3)
    message(FATAL_ERROR "${MANIFEST}: '${line}' needs a type, a number and a file")
  endif()
  list(GET fields 0 type)
  list(GET fields 1 id)
  list(GET fields 2 file)
  set(hot_x 0)
  set(hot_y 0)
  if(n GREATER_EQUAL 5)
    list(GET fields 3 hot_x)
    list(GET fields 4 hot_y)
  endif()
  if(type STREQUAL "dialog")
    set(kind Dialog)
  elseif(type STREQUAL "icon")
    set(kind Icon)
  elseif(type STREQUAL "cursor")
    set(kind Cursor)
  else()
    message(FATAL_ERROR "${MANIFEST}: unknown resource type '${type}'")
  endif()
  if(NOT id MATCHES "^[0-9]+$" OR NOT hot_x MATCHES "^[0-9]+$" OR NOT hot_y MATCHES "^[0-9]+$")
    message(FATAL_ERROR "${MANIFEST}: '${line}': numbers expected")
  endif()
  file(READ ${dir}/${file} hex HEX)
  string(LENGTH "${hex}" hex_length)
  math(EXPR size "${hex_length} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(APPEND arrays "// ${file}\nconst unsigned char kData${index}[] = {${bytes} 0x00};\n")
  string(APPEND entries "    {ResourceType::${kind}, ${id}, kData${index}, ${size}, ${hot_x}, ${hot_y}},\n")
  math(EXPR index "${index} + 1")
endforeach()
file(WRITE ${OUTPUT}.tmp "// Generated from resources/resources.txt; do not edit.
#include <iterator>

#include \"mensura/platform/resource.h\"
#include \"mensura/platform/winapp.h\"

namespace {

using mensura::ui::ResourceType;

${arrays}
const mensura::ui::ResourceEntry kEntries[] = {
${entries}};

const bool kRegistered = [] {
  mensura::ui::RegisterResources(AfxGetStaticModuleState(), kEntries, std::size(kEntries));
  return true;
}();

}  // namespace
")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
