# The Windows packages (`make windows-package`): a zip to unpack anywhere and an
# NSIS installer, both holding the two programs and the MSFS bridge, a README for pilots and the
# licence texts of everything linked into the programs. The programs are linked
# statically and import only system DLLs (tests/package checks that), so no DLL
# goes with them.
find_program(MAKENSIS makensis REQUIRED)

set(win_package_dir ${CMAKE_BINARY_DIR}/package)
set(win_stage ${win_package_dir}/Pelmora-${PROJECT_VERSION}-win64)
set(PELMORA_WINDOWS_ZIP ${CMAKE_BINARY_DIR}/Pelmora-${PROJECT_VERSION}-win64.zip)
set(PELMORA_WINDOWS_SETUP ${CMAKE_BINARY_DIR}/Pelmora-${PROJECT_VERSION}-setup.exe)

configure_file(packaging/windows/README.txt ${win_package_dir}/README.txt @ONLY NEWLINE_STYLE CRLF)

# name|file: each becomes licenses/name.txt. The toolkit's come from the Debian
# source packages the build compiled, the rest from Debian's copyright files of
# the packages the build took them from.
set(licence_texts
  "dear-imgui|${imgui_source}/LICENSE.txt"
  "glfw|${glfw_source}/LICENSE.md"
  "stb|${stb_source}/LICENSE"
  "sqlite|${sqlite_source}/LICENSE.md"
  "nlohmann-json|/usr/share/doc/nlohmann-json3-dev/copyright"
  "dejavu-fonts|/usr/share/doc/fonts-dejavu-core/copyright"
  "world-atlas|${PELMORA_MAP_LICENCE}"
  "mingw-w64-runtime|/usr/share/doc/mingw-w64-common/copyright"
  "gcc-runtime|/usr/share/doc/gcc-mingw-w64-base/copyright")
set(copy_licences)
set(licence_files)
foreach(entry ${licence_texts})
  string(REPLACE "|" ";" parts ${entry})
  list(GET parts 0 name)
  list(GET parts 1 file)
  if(NOT EXISTS ${file})
    message(FATAL_ERROR "Licence text ${file} not found")
  endif()
  list(APPEND copy_licences COMMAND ${CMAKE_COMMAND} -E copy ${file} ${win_stage}/licenses/${name}.txt)
  list(APPEND licence_files ${file})
endforeach()

set(icon ${CMAKE_BINARY_DIR}/src/main/pelmora.ico)
set(installer ${PELMORA_WINDOWS_SETUP})
set(stage ${win_stage})
configure_file(packaging/windows/pelmora.nsi.in ${win_package_dir}/pelmora.nsi @ONLY)

add_custom_command(OUTPUT ${PELMORA_WINDOWS_ZIP} ${PELMORA_WINDOWS_SETUP}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${win_stage}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${win_stage}/licenses
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:pelmora> $<TARGET_FILE:pelmora-cli>
          $<TARGET_FILE:pelmora-msfs-bridge> ${win_package_dir}/README.txt ${win_stage}
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/LICENSE ${win_stage}/LICENSE.txt
  ${copy_licences}
  COMMAND ${CMAKE_COMMAND} -E rm -f ${PELMORA_WINDOWS_ZIP}
  COMMAND ${CMAKE_COMMAND} -E chdir ${win_package_dir} ${CMAKE_COMMAND} -E tar cf ${PELMORA_WINDOWS_ZIP}
          --format=zip Pelmora-${PROJECT_VERSION}-win64
  COMMAND ${MAKENSIS} -V2 ${win_package_dir}/pelmora.nsi
  DEPENDS pelmora pelmora-cli pelmora-msfs-bridge ${win_package_dir}/README.txt ${win_package_dir}/pelmora.nsi
          ${PROJECT_SOURCE_DIR}/LICENSE ${licence_files} ${icon}
  COMMENT "Making the Windows zip and installer")
add_custom_target(windows-package DEPENDS ${PELMORA_WINDOWS_ZIP} ${PELMORA_WINDOWS_SETUP})
