# The program's own server, started in-process when set.ini names no content server.
# Included from this folder's CMakeLists.txt.
mervolite_add_test(NAME test_EmbeddedServer
  SOURCES EmbeddedServer_test.cpp
  LIBS mv_appui mv_apptestsupport Qt6::Test
  TIMEOUT 600)
