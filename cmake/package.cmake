# The Debian package: `cpack -G DEB` in a configured build dir writes
# trevanox_<version>_<arch>.deb. Debian wants manual pages and changelogs
# compressed with gzip -9n (no name or time stamp, so builds repeat).

# Directories the install makes are 0755 whatever the umask of the build.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
  GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

function(trevanox_gzip source output)
  add_custom_command(OUTPUT ${output}
    COMMAND sh -c "gzip -9n -c \"$1\" > \"$2\"" sh ${source} ${output}
    DEPENDS ${source} VERBATIM)
endfunction()

trevanox_gzip(${PROJECT_SOURCE_DIR}/man/trevanox.1 ${CMAKE_BINARY_DIR}/trevanox.1.gz)
# debian/changelog, as Debian's own package of these sources holds it.
trevanox_gzip(${PROJECT_SOURCE_DIR}/debian/changelog ${CMAKE_BINARY_DIR}/changelog.gz)
add_custom_target(trevanox_docs ALL DEPENDS ${CMAKE_BINARY_DIR}/trevanox.1.gz
  ${CMAKE_BINARY_DIR}/changelog.gz)

# A stripped install (cpack's, or cmake --install --strip) also drops the
# compiler's .comment section, as Debian's own packaging does.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    foreach(file bin/trevanox ${TREVANOX_MODULE_INSTALL_DIR}/unicode.so
        ${TREVANOX_MODULE_INSTALL_DIR}/terminal.so)
      execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${file}\" COMMAND_ERROR_IS_FATAL ANY)
    endforeach()
  endif()")

install(FILES ${CMAKE_BINARY_DIR}/trevanox.1.gz DESTINATION share/man/man1)
install(FILES packaging/copyright ${CMAKE_BINARY_DIR}/changelog.gz DESTINATION share/doc/trevanox)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME trevanox)
set(CPACK_PACKAGE_VERSION ${TREVANOX_VERSION})
set(CPACK_PACKAGE_CONTACT "TREVANOX developers <trevanox@example.org>")
# The description is debian/control's, so that both packages say the same:
# its synopsis, then its long text with " ." lines as blank ones (no ";"
# in it: CMake would split the line there).
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/debian/control)
file(STRINGS ${PROJECT_SOURCE_DIR}/debian/control trevanox_control)
set(trevanox_in_description FALSE)
set(trevanox_long "")
foreach(line IN LISTS trevanox_control)
  if(line MATCHES "^Description: (.*)$")
    set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${CMAKE_MATCH_1}")
    set(trevanox_in_description TRUE)
  elseif(trevanox_in_description AND line MATCHES "^ (.*)$")
    set(text "${CMAKE_MATCH_1}")
    if(text STREQUAL ".")
      set(text "")
    endif()
    list(APPEND trevanox_long "${text}")
  else()
    set(trevanox_in_description FALSE)
  endif()
endforeach()
if(NOT CPACK_PACKAGE_DESCRIPTION_SUMMARY OR NOT trevanox_long)
  message(FATAL_ERROR "debian/control holds no Description with a long text")
endif()
list(JOIN trevanox_long "\n" CPACK_PACKAGE_DESCRIPTION)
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
file(STRINGS ${PROJECT_SOURCE_DIR}/debian/changelog trevanox_signoff REGEX "^ -- " LIMIT_COUNT 1)
string(REGEX REPLACE "^ -- .*>  " "" trevanox_changelog_date "${trevanox_signoff}")
execute_process(COMMAND date -u -d "${trevanox_changelog_date}" +%s
  OUTPUT_VARIABLE TREVANOX_SOURCE_DATE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE
  COMMAND_ERROR_IS_FATAL ANY)
configure_file(${PROJECT_SOURCE_DIR}/cmake/cpack_options.cmake.in
  ${CMAKE_BINARY_DIR}/cpack_options.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/cpack_options.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/deb_member_modes.cmake)
include(CPack)
