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

# The desktop program's toolkit: Debian's source packages of Dear ImGui (1.86, as
# libimgui-dev), GLFW (3.3.8, as libglfw3-dev) and stb, fetched with a private apt
# configuration into PELMORA_SOURCE_CACHE and built here with the cross compiler.
set(PELMORA_SOURCE_CACHE ${PROJECT_SOURCE_DIR}/.cache/deb-src
    CACHE PATH "Where Debian source packages for the Windows build are fetched and unpacked")

function(pelmora_debian_source package out_var)
  execute_process(
    COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/fetch-debian-source.sh ${package} ${PELMORA_SOURCE_CACHE}
    OUTPUT_VARIABLE dir OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR NOT IS_DIRECTORY "${dir}")
    message(FATAL_ERROR "Could not fetch the Debian source package ${package}")
  endif()
  set(${out_var} ${dir} PARENT_SCOPE)
endfunction()

pelmora_debian_source(glfw3 glfw_source)
pelmora_debian_source(imgui imgui_source)
pelmora_debian_source(libstb stb_source)

set(GLFW_BUILD_DOCS OFF CACHE BOOL "" FORCE)
set(GLFW_BUILD_TESTS OFF CACHE BOOL "" FORCE)
set(GLFW_BUILD_EXAMPLES OFF CACHE BOOL "" FORCE)
set(GLFW_INSTALL OFF CACHE BOOL "" FORCE)
add_subdirectory(${glfw_source} ${CMAKE_BINARY_DIR}/glfw EXCLUDE_FROM_ALL SYSTEM)
target_compile_options(glfw PRIVATE -w)

# Laid out as libimgui-dev installs it: <imgui.h>, <imgui_stdlib.h> and
# <backends/imgui_impl_*.h>.
add_library(pelmora_imgui STATIC
  ${imgui_source}/imgui.cpp
  ${imgui_source}/imgui_draw.cpp
  ${imgui_source}/imgui_tables.cpp
  ${imgui_source}/imgui_widgets.cpp
  ${imgui_source}/misc/cpp/imgui_stdlib.cpp
  ${imgui_source}/backends/imgui_impl_glfw.cpp
  ${imgui_source}/backends/imgui_impl_opengl3.cpp)
target_include_directories(pelmora_imgui SYSTEM PUBLIC ${imgui_source} ${imgui_source}/misc/cpp)
target_link_libraries(pelmora_imgui PUBLIC glfw opengl32)
target_compile_options(pelmora_imgui PRIVATE -w)

# stb_image for decoding the window icon; the header holds the code.
set(stb_image_unit ${CMAKE_BINARY_DIR}/stb_image.c)
file(CONFIGURE OUTPUT ${stb_image_unit} CONTENT "#define STB_IMAGE_IMPLEMENTATION\n#include <stb_image.h>\n")
add_library(pelmora_stb_image STATIC ${stb_image_unit})
target_include_directories(pelmora_stb_image SYSTEM PUBLIC ${stb_source})
target_compile_options(pelmora_stb_image PRIVATE -w)

# SQLite for the flight journal: Debian's source package, turned into its one-file
# form by its own build (configure and tclsh run on the build machine), then
# compiled with the cross compiler as the journal's SQLite::SQLite3.
pelmora_debian_source(sqlite3 sqlite_source)
set(sqlite_one_file ${CMAKE_BINARY_DIR}/sqlite3-one-file)
if(NOT EXISTS ${sqlite_one_file}/sqlite3.c)
  file(MAKE_DIRECTORY ${sqlite_one_file})
  # The build machine's compiler makes SQLite's generators; the cross compiler's
  # settings must not reach them.
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env --unset=CC --unset=CFLAGS --unset=CPPFLAGS --unset=LDFLAGS
            sh ${sqlite_source}/configure --disable-tcl --disable-readline
    WORKING_DIRECTORY ${sqlite_one_file}
    OUTPUT_QUIET ERROR_VARIABLE configure_errors RESULT_VARIABLE configure_status)
  if(configure_status EQUAL 0)
    execute_process(
      COMMAND make sqlite3.c
      WORKING_DIRECTORY ${sqlite_one_file}
      OUTPUT_QUIET ERROR_VARIABLE make_errors RESULT_VARIABLE make_status)
  endif()
  if(NOT configure_status EQUAL 0 OR NOT make_status EQUAL 0)
    file(REMOVE ${sqlite_one_file}/sqlite3.c)
    message(FATAL_ERROR "Could not make SQLite's one-file source (is tcl installed?)\n"
                        "${configure_errors}${make_errors}")
  endif()
endif()
add_library(pelmora_sqlite3 STATIC ${sqlite_one_file}/sqlite3.c)
target_include_directories(pelmora_sqlite3 SYSTEM PUBLIC ${sqlite_one_file})
# The journal loads no extensions; threads as Debian builds it.
target_compile_definitions(pelmora_sqlite3 PRIVATE SQLITE_THREADSAFE=1 SQLITE_OMIT_LOAD_EXTENSION)
target_compile_options(pelmora_sqlite3 PRIVATE -w)
add_library(SQLite::SQLite3 ALIAS pelmora_sqlite3)
