# Script mode: install, configure the host against the prefix, build, run.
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
run(${CMAKE_COMMAND} -S ${HOST_SOURCE} -B ${WORK_DIR}/host -G ${GENERATOR}
    -DCMAKE_PREFIX_PATH=${prefix} -DMENSURA_TARGETS_FILE=${TARGETS_FILE}
    "-DCMAKE_CXX_FLAGS=${HOST_FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${HOST_FLAGS}")
run(${CMAKE_COMMAND} --build ${WORK_DIR}/host)

# The example target's second circle is 10 mm from the first along x.
run(${WORK_DIR}/host/calibration_host ${EXAMPLE} ${WORK_DIR}/host.set)
expect("pixel \\(599, 895\\) -> world \\(10\\.0[0-9]*, -?0\\.0[0-9]*\\), 20 records")
run(${prefix}/bin/mensura show ${WORK_DIR}/host.set)
expect("Records: 20")
