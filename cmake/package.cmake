# The Debian package: `cpack -G DEB` in a configured build dir writes
# trevanox_<version>_<arch>.deb. Debian wants manual pages and changelogs
# compressed with gzip -9n (no name or time stamp, so builds repeat).

function(trevanox_gzip source output)
  add_custom_command(OUTPUT ${output}
    COMMAND sh -c "gzip -9n -c \"$1\" > \"$2\"" sh ${source} ${output}
    DEPENDS ${source} VERBATIM)
endfunction()

trevanox_gzip(${PROJECT_SOURCE_DIR}/man/trevanox.1 ${CMAKE_BINARY_DIR}/trevanox.1.gz)
trevanox_gzip(${PROJECT_SOURCE_DIR}/packaging/changelog ${CMAKE_BINARY_DIR}/changelog.gz)
add_custom_target(trevanox_docs ALL DEPENDS ${CMAKE_BINARY_DIR}/trevanox.1.gz
  ${CMAKE_BINARY_DIR}/changelog.gz)

# A stripped install (cpack's, or cmake --install --strip) also drops the
# compiler's .comment section, as Debian's own packaging does.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/trevanox\" COMMAND_ERROR_IS_FATAL ANY)
  endif()")

install(FILES ${CMAKE_BINARY_DIR}/trevanox.1.gz DESTINATION share/man/man1)
install(FILES packaging/copyright ${CMAKE_BINARY_DIR}/changelog.gz DESTINATION share/doc/trevanox)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME trevanox)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "TREVANOX developers <trevanox@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "convert genealogy name-list reports into name lists for NAMCODE")
# The long description as Debian shows it, lines within 80 columns.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "TREVANOX reads the name-list report that Family Roots (Quinsept) or PAF"
  "writes to a text file and writes a plain list of the names, one per line"
  "ending in CR LF, for the name-coding program NAMCODE."
  "Started without arguments it is an interactive full-screen terminal"
  "program: it can stop at every name holding something NAMCODE does not use"
  "(a space, a parenthesis, ?, ^, /, Jr or Sr) and let the user correct, keep"
  "or drop it, and at the end it offers to start NAMCODE. With -f it converts"
  "a report from a script or a pipeline, without screens.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# NAMCODE itself is a DOS program; DOSBox runs it.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS dosbox)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Every time in the package (file times, archive members) is the date of
# the changelog's last entry, so that two builds of one commit give the same
# bytes; a SOURCE_DATE_EPOCH already set wins, as reproducible builds expect.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/packaging/changelog)
file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/changelog trevanox_signoff REGEX "^ -- " LIMIT_COUNT 1)
string(REGEX REPLACE "^ -- .*>  " "" trevanox_changelog_date "${trevanox_signoff}")
execute_process(COMMAND date -u -d "${trevanox_changelog_date}" +%s
  OUTPUT_VARIABLE TREVANOX_SOURCE_DATE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE
  COMMAND_ERROR_IS_FATAL ANY)
configure_file(${PROJECT_SOURCE_DIR}/cmake/cpack_options.cmake.in
  ${CMAKE_BINARY_DIR}/cpack_options.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/cpack_options.cmake)
include(CPack)
