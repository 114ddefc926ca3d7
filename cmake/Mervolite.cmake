# Shared CMake helpers.

# mervolite_add_test(NAME <name> SOURCES <files...> LIBS <targets...> [LABELS <labels...>]
#                    [PREFIX <command...>])
# PREFIX runs the test executable through another command (for example a namespace wrapper).
# One GoogleTest executable per module, registered with CTest. Tests run Qt offscreen,
# with WebEngine's sandbox off (CI runs as root) and each test gets its own temporary
# application directory from the test fixtures.
function(mervolite_add_test)
  cmake_parse_arguments(T "" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS;PREFIX" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} mv_testsupport GTest::gtest)
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  if(T_PREFIX)
    add_test(NAME ${T_NAME} COMMAND ${T_PREFIX} $<TARGET_FILE:${T_NAME}>)
  else()
    add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  endif()
  set_tests_properties(${T_NAME} PROPERTIES
    TIMEOUT ${T_TIMEOUT}
    LABELS "${T_LABELS}"
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QTWEBENGINE_DISABLE_SANDBOX=1;QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu --no-sandbox;MERVOLITE_SOURCE_DIR=${PROJECT_SOURCE_DIR};MERVOLITE_APPDIR=${MERVOLITE_APPDIR};MERVOLITE_BINARY_DIR=${CMAKE_BINARY_DIR}")
endfunction()
