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

# The installed Python module, imported with nothing set but the PYTHONPATH
# the README gives: it finds the project's libraries by itself.
if(PYTHON_DIR)
  run(env -i PYTHONPATH=${prefix}/${PYTHON_DIR} ${PYTHON} ${PYTHON_HOST} ${WORK_DIR}/host.set)
  expect("python: 20 records, world \\(10\\.0[0-9]*, -?0\\.0[0-9]*\\)")
endif()
