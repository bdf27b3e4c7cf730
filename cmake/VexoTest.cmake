find_package(GTest REQUIRED)
include(GoogleTest)

# vexo_add_test(<name> SOURCES <files...> LIBS <targets...>)
# One executable per unit; CTest lists every case. A host that a test starts listens on
# loopback only.
function(vexo_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  vexo_warnings(${name})
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 30
    PROPERTIES ENVIRONMENT "VEXO_TEST_TMP=${CMAKE_BINARY_DIR}/test-tmp"
               ENVIRONMENT_MODIFICATION "VEXO_HOST_BIND_ADDRESS=set:127.0.0.1")
endfunction()
