# The HTTP side of the server: the front end over real HTTP on 127.0.0.1 and the
# mervolite-server program as a process. Included from this folder's CMakeLists.txt.
pkg_check_modules(SERVERTEST_ZLIB REQUIRED IMPORTED_TARGET zlib)
add_library(mv_servertestsupport STATIC
  ${CMAKE_CURRENT_LIST_DIR}/RawHttp.h ${CMAKE_CURRENT_LIST_DIR}/RawHttp.cpp)
target_include_directories(mv_servertestsupport PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(mv_servertestsupport PUBLIC Qt6::Core PRIVATE PkgConfig::SERVERTEST_ZLIB)

mervolite_add_test(NAME test_MervoliteServer
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/MervoliteServer_test.cpp
  LIBS mv_server mv_servertestsupport)

mervolite_add_test(NAME test_MervoliteServerProcess
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/MervoliteServerProcess_test.cpp
  LIBS mv_servertestsupport mv_platform)
target_compile_definitions(test_MervoliteServerProcess PRIVATE MERVOLITE_SERVER_EXE="$<TARGET_FILE:mervolite-server>")
add_dependencies(test_MervoliteServerProcess mervolite-server)

# The page cache, alone and in a real server.
mervolite_add_test(NAME test_PageCache
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/PageCache_test.cpp
  LIBS mv_server mv_servertestsupport)

# Release files sent from disk: ranges, the bound on downloads, memory per download.
mervolite_add_test(NAME test_FolderService
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/FolderService_test.cpp
  LIBS mv_server mv_servertestsupport)
