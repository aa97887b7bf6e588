# kestrova_add_test(NAME name SOURCES a.cpp b.cpp LIBS lib1 lib2)
# One GoogleTest executable registered with CTest. Tests run on Qt's offscreen
# platform and with the accounting stand-in's home pointed at a scratch folder,
# so that no test ever touches a person's real company.
function(kestrova_add_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest kestrova_test_main)
  set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  set_tests_properties(${T_NAME} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;KESTROVA_BIZAPP_HOME=${CMAKE_BINARY_DIR}/test-bizapp-home-${T_NAME}"
    TIMEOUT 300)
endfunction()

# kestrova_add_benchmark(NAME name SOURCES a.cpp LIBS lib1 [SMOKE arg...])
# With SMOKE (and testing on), CTest runs the benchmark once with those
# arguments (its smallest sizes) as the test name_smoke.
function(kestrova_add_benchmark)
  cmake_parse_arguments(B "" "NAME" "SOURCES;LIBS;SMOKE" ${ARGN})
  add_executable(${B_NAME} ${B_SOURCES})
  target_link_libraries(${B_NAME} PRIVATE ${B_LIBS} benchmark::benchmark)
  set_target_properties(${B_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/benchmarks)
  if(BUILD_TESTING AND B_SMOKE)
    add_test(NAME ${B_NAME}_smoke COMMAND ${B_NAME} ${B_SMOKE})
    set_tests_properties(${B_NAME}_smoke PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;KESTROVA_BIZAPP_HOME=${CMAKE_BINARY_DIR}/test-bizapp-home-${B_NAME}"
      TIMEOUT 900)
  endif()
endfunction()
