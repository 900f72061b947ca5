# Compiler flags shared by every target of the project.
function(mensura_target_options target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic
    $<IF:$<CXX_COMPILER_ID:GNU>,-Wshadow=local,-Wshadow-uncaptured-local>)
  if(MENSURA_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# mensura_needs(<target> <target needed> <libraries>...): a benchmark or fuzz
# target of a layer that may not be built (the GUI's) links the libraries when
# the target needed is built, and is left out of the build when it is not.
function(mensura_needs name needed)
  if(NOT TARGET ${name})
    return()
  endif()
  if(TARGET ${needed})
    target_link_libraries(${name} PRIVATE ${ARGN})
  else()
    set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL ON)
  endif()
endfunction()

if(MENSURA_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# mensura_package_target(<target>): a target of the installed package. It
# carries the language standard its headers need, so a host sets none, and
# is recorded with its umbrella headers (include/mensura/*.h of the current
# folder) for the package's components and the install test. Call it after
# EXPORT_NAME is set.
function(mensura_package_target target)
  target_compile_features(${target} PUBLIC cxx_std_20)
  get_target_property(export_name ${target} EXPORT_NAME)
  if(NOT export_name)
    set(export_name ${target})
  endif()
  file(GLOB umbrellas RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}/include ${CMAKE_CURRENT_SOURCE_DIR}/include/mensura/*.h)
  set_property(GLOBAL APPEND PROPERTY MENSURA_EXPORTED_TARGETS ${export_name})
  set_property(GLOBAL PROPERTY MENSURA_UMBRELLA_${export_name} "${umbrellas}")
  mensura_pkg_config(${target} ${export_name})
endfunction()

# The pkg-config name of an exported target: mensura-<export name>, and
# plain mensura for the dialog's library.
function(mensura_pkg_config_name export_name out)
  if(export_name STREQUAL "mensura")
    set(${out} mensura PARENT_SCOPE)
  else()
    set(${out} mensura-${export_name} PARENT_SCOPE)
  endif()
endfunction()

# mensura_pkg_config(<target> <export name>): a pkg-config file beside the
# CMake package (LIBDIR/pkgconfig), for hosts built without CMake: the
# include folder, C++20 and the library, with the package's libraries it
# links publicly as Requires. The prefix is found from the file's place, so
# an installed tree can move. Libs carries the library folder as a run path
# too: a host linked with these flags starts without LD_LIBRARY_PATH or
# ldconfig, wherever the package was installed.
function(mensura_pkg_config target export_name)
  mensura_pkg_config_name(${export_name} pc_name)
  get_target_property(output ${target} OUTPUT_NAME)
  get_target_property(links ${target} INTERFACE_LINK_LIBRARIES)
  set(requires "")
  foreach(link IN LISTS links)
    if(link MATCHES "^Mensura::(.+)$")
      mensura_pkg_config_name(${CMAKE_MATCH_1} required)
      list(APPEND requires ${required})
    endif()
  endforeach()
  list(JOIN requires ", " requires)
  file(RELATIVE_PATH to_prefix /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
  string(REGEX REPLACE "/$" "" to_prefix "${to_prefix}")
  set(text "prefix=\${pcfiledir}/${to_prefix}\n")
  string(APPEND text "libdir=\${prefix}/${CMAKE_INSTALL_LIBDIR}\n")
  string(APPEND text "includedir=\${prefix}/${CMAKE_INSTALL_INCLUDEDIR}\n\n")
  string(APPEND text "Name: ${pc_name}\n")
  string(APPEND text "Description: Mensura's ${export_name} library (in CMake: Mensura::${export_name})\n")
  string(APPEND text "Version: ${PROJECT_VERSION}\n")
  if(requires)
    string(APPEND text "Requires: ${requires}\n")
  endif()
  string(APPEND text "Cflags: -I\${includedir} -std=c++20\n")
  string(APPEND text "Libs: -L\${libdir} -Wl,-rpath,\${libdir} -l${output}\n")
  file(WRITE ${CMAKE_BINARY_DIR}/pkgconfig/${pc_name}.pc "${text}")
  install(FILES ${CMAKE_BINARY_DIR}/pkgconfig/${pc_name}.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endfunction()

# mensura_add_library(<name> [DEPS <targets>...] [PRIVATE_DEPS <targets>...])
# One library per folder: sources in src/, public headers in include/.
# The target is exported as Mensura::<name> and installs its headers (see
# mensura_package_target). A folder without sources is a configure error,
# not a silently missing library.
function(mensura_add_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp)
  if(NOT sources)
    message(FATAL_ERROR "${name}: no sources in ${CMAKE_CURRENT_SOURCE_DIR}/src")
  endif()
  add_library(${name} ${sources})
  add_library(Mensura::${name} ALIAS ${name})
  target_include_directories(${name} PUBLIC
    $<BUILD_INTERFACE:${CMAKE_CURRENT_SOURCE_DIR}/include>
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>
    PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  set_target_properties(${name} PROPERTIES EXPORT_NAME ${name} OUTPUT_NAME mensura_${name})
  mensura_package_target(${name})
  mensura_target_options(${name})
  install(TARGETS ${name} EXPORT MensuraTargets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/include/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
endfunction()

# What every test executable gets: the shared test-support headers (with the
# printers of the geometry types forced into every source, so that every
# translation unit prints a CRect the same way) and, in the sanitizer build,
# leak-checker suppressions.
function(mensura_test_support target)
  target_link_libraries(${target} PRIVATE mensura_test_support)
  if(MENSURA_SANITIZE)
    target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests/lsan_suppressions.cpp)
  endif()
endfunction()

# mensura_add_test(<name> DEPS <targets>...): every *.cpp of the current test
# folder becomes one GoogleTest executable; its tests run under the offscreen
# Qt platform so that GUI tests need no display.
function(mensura_add_test name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    message(FATAL_ERROR "${name}: no test sources in ${CMAKE_CURRENT_SOURCE_DIR}")
  endif()
  add_executable(${name} ${sources})
  mensura_test_support(${name})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE MENSURA_TEST_DATA="${CMAKE_SOURCE_DIR}/tests/data")
  mensura_target_options(${name})
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
