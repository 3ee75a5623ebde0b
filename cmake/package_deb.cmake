# The Debian package (`make package`, CPack's DEB generator): the two programs, the
# desktop entry, its icons, the AppStream metainfo, the manual pages and the
# copyright file. Its run-time dependencies come from dpkg-shlibdeps reading the
# programs; only the fonts the window reads from disk are named here.
include(GNUInstallDirs)

set(app_id org.pelmora.Pelmora)
set(linux_dir ${PROJECT_SOURCE_DIR}/packaging/linux)
set(staging ${CMAKE_BINARY_DIR}/packaging)

install(TARGETS pelmora pelmora-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${linux_dir}/${app_id}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${linux_dir}/${app_id}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${linux_dir}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The icons in the theme's usual sizes, drawn down from the window icon.
find_program(MAGICK_CONVERT convert REQUIRED)
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(window_icon ${PROJECT_SOURCE_DIR}/src/main/window_icon_png.inc)
set(hicolor ${staging}/hicolor)
set(icon_stamp ${staging}/hicolor.stamp)
add_custom_command(OUTPUT ${icon_stamp}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${hicolor}
  COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/assets/make_hicolor.py ${window_icon} ${hicolor} ${app_id}
          ${MAGICK_CONVERT}
  COMMAND ${CMAKE_COMMAND} -E touch ${icon_stamp}
  DEPENDS ${window_icon} ${PROJECT_SOURCE_DIR}/assets/make_hicolor.py ${PROJECT_SOURCE_DIR}/assets/make_ico.py
  COMMENT "Making the hicolor icons")

# Manual pages and the changelog, compressed as Debian wants them: gzip -9 -n
# leaves out the name and time stamp, so a rebuild makes the same bytes.
find_program(GZIP_PROGRAM gzip REQUIRED)
set(compressed)
function(pelmora_gzip source output)
  add_custom_command(OUTPUT ${output}
    COMMAND ${GZIP_PROGRAM} -9 -n -c ${source} > ${output}
    DEPENDS ${source}
    COMMENT "Compressing ${output}")
  set(compressed ${compressed} ${output} PARENT_SCOPE)
endfunction()
foreach(page pelmora pelmora-cli)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/man/${page}.1 ${staging}/man/${page}.1 @ONLY)
  pelmora_gzip(${staging}/man/${page}.1 ${staging}/man/${page}.1.gz)
  install(FILES ${staging}/man/${page}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
pelmora_gzip(${linux_dir}/changelog ${staging}/changelog.gz)
install(FILES ${staging}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

add_custom_target(pelmora_package_files ALL DEPENDS ${icon_stamp} ${compressed})
install(DIRECTORY ${hicolor}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pelmora)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "The Pelmora developers <developers@pelmora.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "flight tracker for virtual-airline pilots")
set(CPACK_PACKAGE_DESCRIPTION
    "Pelmora reads the aircraft from a flight simulator (X-Plane over UDP),
follows the flight from boarding to parking, scores the touchdown, uploads
the track while the flight goes on and files the report with the virtual
airline's website. A crash loses no flight: each one is kept on disk until
its report is filed. The package holds the desktop program, pelmora, and
the console program, pelmora-cli.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# The folders as Debian has them, whatever the umask of the build.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS fonts-dejavu-core)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_SOURCE_GENERATOR "")
include(CPack)
