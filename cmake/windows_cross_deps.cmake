# Libraries of the Windows cross build that Debian ships only for the build machine:
# nlohmann-json is header-only, so the build machine's headers serve; GoogleTest is
# built from Debian's source package with the cross compiler.

# Only nlohmann/ is exposed: /usr/include as a whole would put glibc's headers
# ahead of MinGW's.
set(host_json_headers /usr/include/nlohmann)
if(NOT EXISTS ${host_json_headers}/json.hpp)
  message(FATAL_ERROR "nlohmann-json headers not found in ${host_json_headers} (install nlohmann-json3-dev)")
endif()
set(json_include_dir ${CMAKE_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${json_include_dir})
file(CREATE_LINK ${host_json_headers} ${json_include_dir}/nlohmann SYMBOLIC)
add_library(nlohmann_json INTERFACE)
target_include_directories(nlohmann_json SYSTEM INTERFACE ${json_include_dir})
add_library(nlohmann_json::nlohmann_json ALIAS nlohmann_json)

if(PELMORA_BUILD_TESTS)
  set(googletest_source /usr/src/googletest)
  if(NOT EXISTS ${googletest_source}/CMakeLists.txt)
    message(FATAL_ERROR "GoogleTest sources not found in ${googletest_source} (install googletest)")
  endif()
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
  add_subdirectory(${googletest_source} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  # GoogleTest's own build names its targets GTest::gtest, GTest::gmock, … already.
endif()
