# Script mode: install, configure the host against the prefix, build, run.
cmake_policy(VERSION 3.25)
file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "failed (${rc}): ${ARGN}\n${out}\n${err}")
  endif()
  set(last_output "${out}" PARENT_SCOPE)
endfunction()

function(expect pattern)
  if(NOT last_output MATCHES "${pattern}")
    message(FATAL_ERROR "expected '${pattern}' in:\n${last_output}")
  endif()
  message(STATUS "${last_output}")
endfunction()

run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})

# Every target the package exports has a host below: a target installed
# without its standard and umbrella headers recorded fails here.
include(${TARGETS_FILE})
file(GLOB_RECURSE targets_files ${prefix}/*/MensuraTargets.cmake)
file(STRINGS ${targets_files} declared REGEX "^add_library\\(Mensura::")
foreach(line IN LISTS declared)
  string(REGEX REPLACE "^add_library\\(Mensura::([A-Za-z0-9_]+) .*" "\\1" name "${line}")
  if(NOT name IN_LIST MENSURA_TARGETS)
    message(FATAL_ERROR "Mensura::${name} is exported but not recorded with mensura_package_target")
  endif()
endforeach()
run(${CMAKE_COMMAND} -S ${HOST_SOURCE} -B ${WORK_DIR}/host -G ${GENERATOR}
    -DCMAKE_PREFIX_PATH=${prefix} -DMENSURA_TARGETS_FILE=${TARGETS_FILE}
    "-DCMAKE_CXX_FLAGS=${HOST_FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${HOST_FLAGS}")
run(${CMAKE_COMMAND} --build ${WORK_DIR}/host)

# The same host built by clang, the other compiler hosts use (its warnings
# differ from g++'s). A sanitized package needs the sanitizer runtime of the
# compiler that built it, so only a plain build is checked this way.
find_program(CLANGXX clang++)
if(CLANGXX AND HOST_FLAGS STREQUAL "")
  run(${CMAKE_COMMAND} -S ${HOST_SOURCE} -B ${WORK_DIR}/host_clang -G ${GENERATOR}
      -DCMAKE_PREFIX_PATH=${prefix} -DMENSURA_TARGETS_FILE=${TARGETS_FILE} -DCMAKE_CXX_COMPILER=${CLANGXX})
  run(${CMAKE_COMMAND} --build ${WORK_DIR}/host_clang)
endif()

# The example target's second circle is 10 mm from the first along x.
run(${WORK_DIR}/host/calibration_host ${EXAMPLE} ${WORK_DIR}/host.set)
expect("pixel \\(599, 895\\) -> world \\(10\\.0[0-9]*, -?0\\.0[0-9]*\\), 20 records")
run(${prefix}/bin/mensura show ${WORK_DIR}/host.set)
expect("Records: 20")

# Without CMake: the pkg-config files installed beside the CMake package
# build the README's host with the plain compiler, and every module's file
# resolves with what it requires.
file(GLOB_RECURSE pc_files ${prefix}/*/pkgconfig/mensura.pc ${prefix}/*/pkgconfig/mensura-*.pc)
if(NOT pc_files)
  message(FATAL_ERROR "no pkg-config file installed")
endif()
list(GET pc_files 0 first_pc)
get_filename_component(pc_dir ${first_pc} DIRECTORY)
find_program(PKG_CONFIG pkg-config REQUIRED)
set(ENV{PKG_CONFIG_PATH} ${pc_dir})
foreach(pc IN LISTS pc_files)
  get_filename_component(pc_name ${pc} NAME_WE)
  run(${PKG_CONFIG} --print-errors --cflags --libs ${pc_name})
endforeach()
list(LENGTH pc_files pc_count)
list(LENGTH MENSURA_TARGETS target_count)
if(NOT pc_count EQUAL target_count)
  message(FATAL_ERROR "${pc_count} pkg-config files for ${target_count} targets: ${pc_files}")
endif()
run(${PKG_CONFIG} --cflags --libs mensura-calibration)
separate_arguments(pc_flags UNIX_COMMAND "${last_output}")
separate_arguments(host_flags UNIX_COMMAND "${HOST_FLAGS}")
run(${CXX} ${host_flags} ${HOST_SOURCE}/main.cpp ${pc_flags} -o ${WORK_DIR}/pkg_config_host)
# The flags alone find the libraries at run time: the host sets nothing of its own.
run(env -u LD_LIBRARY_PATH ${WORK_DIR}/pkg_config_host ${EXAMPLE} ${WORK_DIR}/pkg_config_host.set)
expect("pixel \\(599, 895\\) -> world \\(10\\.0[0-9]*, -?0\\.0[0-9]*\\), 20 records")

# A host compiled for an older standard is told first that C++20 is needed,
# not with an error deep inside a header.
foreach(target IN LISTS MENSURA_TARGETS)
  foreach(header IN LISTS MENSURA_UMBRELLA_${target})
    file(WRITE ${WORK_DIR}/cxx17_${target}.cpp "#include <${header}>\nint main() { return 0; }\n")
    execute_process(COMMAND ${CXX} -std=c++17 -fsyntax-only -I${prefix}/include ${WORK_DIR}/cxx17_${target}.cpp
                    RESULT_VARIABLE rc ERROR_VARIABLE err OUTPUT_QUIET)
    string(REGEX MATCH "error: [^\n]*" first_error "${err}")
    if(rc EQUAL 0 OR NOT first_error MATCHES "need C\\+\\+20")
      message(FATAL_ERROR "<${header}> under C++17: the first error is '${first_error}'")
    endif()
  endforeach()
endforeach()

# The installed Python module, imported with nothing set but the PYTHONPATH
# the README gives: it finds the project's libraries by itself.
if(PYTHON_DIR)
  run(env -i PYTHONPATH=${prefix}/${PYTHON_DIR} ${PYTHON} ${PYTHON_HOST} ${WORK_DIR}/host.set)
  expect("python: 20 records, world \\(10\\.0[0-9]*, -?0\\.0[0-9]*\\)")
endif()
