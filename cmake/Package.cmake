# What `make install` and the Debian package hold: the program, its manual
# page, the systemd units and the guides. `scripts/package` builds the
# package with CPack.
include(GNUInstallDirs)

set(COLLECTOR_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/maccms-collector)

install(TARGETS maccms-collector RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The manual page names the version of its build. Debian keeps manual pages
# compressed, without a time stamp in the gzip header.
set(manual_page ${PROJECT_BINARY_DIR}/maccms-collector.1)
set(manual_page_gz ${PROJECT_BINARY_DIR}/maccms-collector.1.gz)
configure_file(${PROJECT_SOURCE_DIR}/docs/maccms-collector.1 ${manual_page} @ONLY)
add_custom_command(OUTPUT ${manual_page_gz}
  COMMAND gzip -9 -n -c ${manual_page} > ${manual_page_gz}
  DEPENDS ${manual_page} VERBATIM)
add_custom_target(manual_page ALL DEPENDS ${manual_page_gz})
install(FILES ${manual_page_gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

install(FILES ${PROJECT_SOURCE_DIR}/config.example.json ${PROJECT_SOURCE_DIR}/README.md
  ${PROJECT_SOURCE_DIR}/README.zh-CN.md DESTINATION ${COLLECTOR_DOC_DIR})
install(FILES ${PROJECT_SOURCE_DIR}/packaging/systemd/maccms-collector@.service
  ${PROJECT_SOURCE_DIR}/packaging/systemd/maccms-collector@.timer
  DESTINATION lib/systemd/system)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/lintian/maccms-collector
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides)
# The configurations of the timer's instances; the package's scripts give it
# to the service's group.
install(DIRECTORY DESTINATION /etc/maccms-collector
  DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME maccms-collector)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "maccms-collector maintainers <maintainers@maccms-collector.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "MacCMS v10 video collection tool")
set(CPACK_PACKAGE_DESCRIPTION
  "Reads MacCMS v10 collection feeds (JSON or XML), cleans the records, maps\n\
their categories and posts them to a MacCMS site's receive API, then prints\n\
a report. Runs by hand, from cron or from the hourly systemd timer\n\
maccms-collector@NAME.timer (configuration /etc/maccms-collector/NAME.json).")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION web)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Library dependencies come from dpkg-shlibdeps; adduser is what postinst uses.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS adduser)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
  ${PROJECT_SOURCE_DIR}/packaging/debian/postinst ${PROJECT_SOURCE_DIR}/packaging/debian/prerm
  ${PROJECT_SOURCE_DIR}/packaging/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
