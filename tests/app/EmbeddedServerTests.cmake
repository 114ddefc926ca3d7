# The program's own server, started in-process when set.ini names no content server.
# Included from this folder's CMakeLists.txt.
mervolite_add_test(NAME test_EmbeddedServer
  SOURCES EmbeddedServer_test.cpp
  LIBS mv_app mv_apptestsupport Qt6::Test
  TIMEOUT 600)

# The program's windows with no [Server] section on the real content service and a fixture dictionary.
mervolite_add_test(NAME test_EmbeddedContent
  SOURCES EmbeddedContent_test.cpp
  LIBS mv_app mv_apptestsupport mv_pagestestsupport Qt6::Test
  TIMEOUT 600)
target_compile_definitions(test_EmbeddedContent PRIVATE MERVOLITE_DATA_DIR="${PROJECT_SOURCE_DIR}/assets/Data")

# The search box: pinyin, fuzzy pairs, traditional text and suggestions, on both paths.
mervolite_add_test(NAME test_SearchBox
  SOURCES SearchBox_test.cpp
  LIBS mv_app mv_apptestsupport mv_pagestestsupport Qt6::Test
  TIMEOUT 600)
target_compile_definitions(test_SearchBox PRIVATE MERVOLITE_DATA_DIR="${PROJECT_SOURCE_DIR}/assets/Data")
