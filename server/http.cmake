# The HTTP side of the server: caching and compression over the services, the Data and release
# folders, the usage report, and the mervolite-server program. Included from this folder's
# CMakeLists.txt.
pkg_check_modules(SERVER_ZLIB REQUIRED IMPORTED_TARGET zlib)
add_library(mervolite_server_http STATIC
  ${CMAKE_CURRENT_LIST_DIR}/ServerTypes.h
  ${CMAKE_CURRENT_LIST_DIR}/MervoliteServer.h ${CMAKE_CURRENT_LIST_DIR}/MervoliteServer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FolderService.h ${CMAKE_CURRENT_LIST_DIR}/FolderService.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UsageLogService.h ${CMAKE_CURRENT_LIST_DIR}/UsageLogService.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ContentServiceFactory.h ${CMAKE_CURRENT_LIST_DIR}/ContentServiceFactory.cpp
)
target_include_directories(mervolite_server_http PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(mervolite_server_http PUBLIC mv_platform Qt6::Core PRIVATE mervolite_server_content PkgConfig::SERVER_ZLIB)
target_compile_definitions(mervolite_server_http PRIVATE MERVOLITE_SERVER_VERSION="${PROJECT_VERSION}")

add_executable(mervolite-server ${CMAKE_CURRENT_LIST_DIR}/mervolite_server_main.cpp)
target_link_libraries(mervolite-server PRIVATE mervolite_server_http)
