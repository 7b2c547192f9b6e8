# What `make install` and the Debian package hold: the program, its manual
# pages, the systemd units, the guides, the copyright and the changelog. `scripts/package` builds the
# package with CPack.
include(GNUInstallDirs)

set(COLLECTOR_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/maccms-collector)

install(TARGETS maccms-collector RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# A stripped install (the package's) also drops the compilers' .comment and
# .note sections, which strip keeps and nothing reads, as Debian's dh_strip does.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment --remove-section=.note
      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/maccms-collector\"
      COMMAND_ERROR_IS_FATAL ANY)
  endif()")

# The manual pages, in English (man1) and in Chinese (zh_CN/man1), name the
# version of their build. Debian keeps manual pages and the changelog
# compressed, without a time stamp in the gzip header.
function(collector_gzip_file source gz)
  add_custom_command(OUTPUT ${gz} COMMAND gzip -9 -n -c ${source} > ${gz} DEPENDS ${source} VERBATIM)
endfunction()
set(manual_pages_gz)
foreach(language_folder IN ITEMS "" zh_CN/)
  set(folder ${PROJECT_BINARY_DIR}/man/${language_folder})
  configure_file(${PROJECT_SOURCE_DIR}/docs/${language_folder}maccms-collector.1
    ${folder}maccms-collector.1 @ONLY)
  collector_gzip_file(${folder}maccms-collector.1 ${folder}maccms-collector.1.gz)
  list(APPEND manual_pages_gz ${folder}maccms-collector.1.gz)
  install(FILES ${folder}maccms-collector.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/${language_folder}man1)
endforeach()
set(changelog_gz ${PROJECT_BINARY_DIR}/changelog.gz)
collector_gzip_file(${PROJECT_SOURCE_DIR}/packaging/debian/changelog ${changelog_gz})
add_custom_target(packaged_docs ALL DEPENDS ${manual_pages_gz} ${changelog_gz})

install(FILES ${PROJECT_SOURCE_DIR}/config.example.json ${PROJECT_SOURCE_DIR}/README.md
  ${PROJECT_SOURCE_DIR}/README.zh-CN.md ${PROJECT_SOURCE_DIR}/packaging/debian/copyright
  ${changelog_gz} DESTINATION ${COLLECTOR_DOC_DIR})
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
