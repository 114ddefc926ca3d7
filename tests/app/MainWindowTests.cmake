# Application shell: HTTP client, server addresses, the main and mini windows and the usage report.
# Included from this folder's CMakeLists.txt.
pkg_check_modules(APP_HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
add_library(mv_apptestsupport STATIC
  LoopbackServer.h LoopbackServer.cpp
  MainWindowTestSupport.h MainWindowTestSupport.cpp
)
target_include_directories(mv_apptestsupport PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(mv_apptestsupport PUBLIC mv_platform mv_testsupport Qt6::Core Qt6::Test PRIVATE PkgConfig::APP_HTTPLIB)

mervolite_add_test(NAME test_HttpClient
  SOURCES HttpClient_test.cpp
  LIBS mv_platform mv_apptestsupport)

mervolite_add_test(NAME test_ContentUrl
  SOURCES ContentUrl_test.cpp
  LIBS mv_core mv_platform mv_apptestsupport)

mervolite_add_test(NAME test_UFrmMain
  SOURCES UFrmMain_test.cpp
  LIBS mv_app mv_apptestsupport Qt6::Test
  TIMEOUT 600)

mervolite_add_test(NAME test_UsageReport
  SOURCES UsageReport_test.cpp
  LIBS mv_app mv_apptestsupport)

# The mini window on the program's real window set (the fixture of the bridge tests).
mervolite_add_test(NAME test_UFrmMini
  SOURCES UFrmMini_test.cpp
  LIBS mv_appwindowsfixture mv_apptestsupport Qt6::Test
  TIMEOUT 600)

mervolite_add_test(NAME test_HostileServer
  SOURCES HostileServer_test.cpp
  LIBS mv_app mv_apptestsupport)
