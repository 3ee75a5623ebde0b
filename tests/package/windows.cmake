# The Windows packages: the programs import only system DLLs, the zip holds what a
# pilot needs, and under Wine the installer installs silently, registers its
# uninstaller, and that uninstaller removes the programs but not the pilot's data.
add_test(NAME windows.package COMMAND ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR} --target windows-package)
# It builds in the build folder, as the layer probes do: they take turns.
set_tests_properties(windows.package PROPERTIES FIXTURES_SETUP windows_package TIMEOUT 300 LABELS package
                                                RESOURCE_LOCK build_tree)

add_test(NAME windows.package.dlls
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/windows_dlls.sh ${CMAKE_OBJDUMP} $<TARGET_FILE:pelmora>
          $<TARGET_FILE:pelmora-cli> $<TARGET_FILE:pelmora-msfs-bridge>)
add_test(NAME windows.package.zip
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/windows_zip.sh ${PELMORA_WINDOWS_ZIP} ${PROJECT_VERSION})
# A prefix of its own: the other Wine tests keep settings and journals in theirs.
add_test(NAME windows.package.installer
  COMMAND ${CMAKE_COMMAND} -E env PELMORA_WINEPREFIX=${CMAKE_BINARY_DIR}/wine-prefix-installer
          bash ${CMAKE_CURRENT_SOURCE_DIR}/windows_installer.sh ${CMAKE_CROSSCOMPILING_EMULATOR}
          ${PELMORA_WINDOWS_SETUP} ${PROJECT_VERSION})
set_tests_properties(windows.package.dlls windows.package.zip windows.package.installer
  PROPERTIES FIXTURES_REQUIRED windows_package TIMEOUT 300 LABELS package)
