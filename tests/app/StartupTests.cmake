# Application shell: utilities, settings and the start-up roles, with real files and real
# processes. Tests that run the program need it built. Included from this folder's
# CMakeLists.txt.
add_library(mv_processtestutil STATIC ProcessTestUtil.h ProcessTestUtil.cpp)
target_include_directories(mv_processtestutil PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(mv_processtestutil PUBLIC Qt6::Core)

mervolite_add_test(NAME test_SystemCtrl SOURCES SystemCtrl_test.cpp
  LIBS mv_core mv_processtestutil)
target_compile_definitions(test_SystemCtrl PRIVATE MERVOLITE_PROJECT_VERSION="${PROJECT_VERSION}")
add_dependencies(test_SystemCtrl mervolite mervolite-testhooks)

mervolite_add_test(NAME test_FileFun SOURCES FileFun_test.cpp LIBS mv_core)

mervolite_add_test(NAME test_UIni SOURCES UIni_test.cpp LIBS mv_core)

# Programs named "mervolite" that others run on this machine must not meet the ones under
# test: run the test in a PID namespace of its own when unprivileged namespaces work here.
execute_process(COMMAND unshare -rpf --mount-proc --kill-child true
  RESULT_VARIABLE MERVOLITE_UNSHARE_RC OUTPUT_QUIET ERROR_QUIET)
if(MERVOLITE_UNSHARE_RC EQUAL 0)
  set(MERVOLITE_PIDNS_PREFIX unshare -rpf --mount-proc --kill-child)
else()
  message(STATUS "No PID namespace for test_Startup: other running copies of mervolite may disturb it")
  set(MERVOLITE_PIDNS_PREFIX "")
endif()
mervolite_add_test(NAME test_Startup SOURCES Startup_test.cpp
  LIBS mv_app mv_processtestutil
  PREFIX ${MERVOLITE_PIDNS_PREFIX})
add_dependencies(test_Startup mervolite mervolite-testhooks)

mervolite_add_test(NAME test_Lookup SOURCES Lookup_test.cpp
  LIBS mv_app mv_processtestutil mv_apptestsupport
  PREFIX ${MERVOLITE_PIDNS_PREFIX})
add_dependencies(test_Lookup mervolite mervolite-testhooks)

# The primary selection needs a real X display: the selection test again, under xvfb-run.
find_program(MERVOLITE_XVFB_RUN xvfb-run)
if(MERVOLITE_XVFB_RUN)
  add_test(NAME test_Lookup_x11
    COMMAND ${MERVOLITE_XVFB_RUN} -a ${MERVOLITE_PIDNS_PREFIX} $<TARGET_FILE:test_Lookup>
            --gtest_filter=LookupProcessTest.SelectionOfAnotherProgramIsLookedUp)
  set_tests_properties(test_Lookup_x11 PROPERTIES
    TIMEOUT 300
    ENVIRONMENT "QT_QPA_PLATFORM=xcb;QTWEBENGINE_DISABLE_SANDBOX=1;QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu --no-sandbox;MERVOLITE_SOURCE_DIR=${PROJECT_SOURCE_DIR};MERVOLITE_APPDIR=${MERVOLITE_APPDIR};MERVOLITE_BINARY_DIR=${CMAKE_BINARY_DIR}")
endif()
