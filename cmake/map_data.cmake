# The map's coastlines and borders: Natural Earth's countries at 1:110m and 1:50m
# from the npm package world-atlas, fetched and checked against the pinned
# integrity (scripts/fetch-map-data.sh), turned into the compact form by
# pelmora-map-data and compiled into the programs as pelmora_map_blob.
set(PELMORA_MAP_CACHE ${PROJECT_SOURCE_DIR}/.cache/map-data
    CACHE PATH "Where the map's source data are fetched and unpacked")

execute_process(
  COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/fetch-map-data.sh ${PELMORA_MAP_CACHE}
  OUTPUT_VARIABLE map_source OUTPUT_STRIP_TRAILING_WHITESPACE
  RESULT_VARIABLE map_fetch_status)
if(NOT map_fetch_status EQUAL 0 OR NOT EXISTS "${map_source}/countries-50m.json")
  message(FATAL_ERROR "Could not fetch the map data (world-atlas); see the message above")
endif()
# The Windows package's licence folder takes it from here.
set(PELMORA_MAP_LICENCE ${map_source}/LICENSE CACHE INTERNAL "The licence of world-atlas")
set(map_levels ${map_source}/countries-110m.json ${map_source}/countries-50m.json)

# The converter runs on the building machine: the cross build takes the Linux build's.
if(CMAKE_CROSSCOMPILING)
  set(PELMORA_NATIVE_BIN ${PROJECT_SOURCE_DIR}/build/bin
      CACHE PATH "The Linux build's bin folder: its stand-ins serve the Windows tests")
  set(map_tool ${PELMORA_NATIVE_BIN}/pelmora-map-data)
  if(NOT EXISTS ${map_tool})
    message(FATAL_ERROR "${map_tool} not found: the cross build takes the map's converter from the "
                        "Linux build; make it first with `make map-tool` (`make windows` does)")
  endif()
  # A converter built anew makes the data anew.
  set(map_tool_target ${map_tool})
else()
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(GLU REQUIRED IMPORTED_TARGET glu)
  find_package(nlohmann_json REQUIRED)
  set(map_tool_dir ${PROJECT_SOURCE_DIR}/tools/map_data)
  add_library(pelmora_map_convert STATIC ${map_tool_dir}/topojson.cpp ${map_tool_dir}/map_blob_writer.cpp)
  target_include_directories(pelmora_map_convert PUBLIC ${map_tool_dir} PRIVATE ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(pelmora_map_convert PUBLIC nlohmann_json::nlohmann_json PRIVATE PkgConfig::GLU)
  add_executable(pelmora-map-data ${map_tool_dir}/map_data_main.cpp)
  target_link_libraries(pelmora-map-data PRIVATE pelmora_map_convert)
  set(map_tool $<TARGET_FILE:pelmora-map-data>)
  set(map_tool_target pelmora-map-data)
endif()

set(map_blob_source ${CMAKE_BINARY_DIR}/map_data/map_blob.cpp)
add_custom_command(OUTPUT ${map_blob_source}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/map_data
  COMMAND ${map_tool} ${map_blob_source} pelmora_map_blob ${map_levels}
  DEPENDS ${map_tool_target} ${map_levels}
  COMMENT "Making the map's data")
add_library(pelmora_map_blob STATIC ${map_blob_source})
