# Installs the library into a scratch prefix, then builds and runs a consumer against it.
file(REMOVE_RECURSE ${WORK_DIR})
foreach(step
    "${CMAKE_COMMAND};-S;${SOURCE_DIR};-B;${WORK_DIR}/lib;-DHYCONV_BUILD_TESTS=OFF;-DHYCONV_BUILD_CLI=OFF;-DHYCONV_BUILD_GUI=OFF;-DCMAKE_INSTALL_PREFIX=${WORK_DIR}/prefix"
    "${CMAKE_COMMAND};--build;${WORK_DIR}/lib;-j2"
    "${CMAKE_COMMAND};--install;${WORK_DIR}/lib"
    "${CMAKE_COMMAND};-S;${SOURCE_DIR}/tests/consumer;-B;${WORK_DIR}/app;-DCMAKE_PREFIX_PATH=${WORK_DIR}/prefix"
    "${CMAKE_COMMAND};--build;${WORK_DIR}/app"
    "${WORK_DIR}/app/consumer"
    "${WORK_DIR}/app/consumer_shared")
  execute_process(COMMAND ${step} RESULT_VARIABLE rc OUTPUT_QUIET)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "failed: ${step}")
  endif()
endforeach()
