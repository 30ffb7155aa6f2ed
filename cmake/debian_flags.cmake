# Debian's compile and link flags, as a Debian package build gets them from
# dpkg-buildflags (stack protector, _FORTIFY_SOURCE, format security, -z relro
# -z now), so that the packaged program is hardened like the rest of the
# system and the flags never drift from Debian's. AUTO: on wherever
# dpkg-buildflags is (looked for again at each configure while it is not),
# except in the sanitizer and fuzzing builds, whose runtimes do not mix with
# _FORTIFY_SOURCE.
set(TREVANOX_DEBIAN_FLAGS AUTO CACHE STRING
  "Compile and link with the flags of dpkg-buildflags: AUTO, ON or OFF")
set_property(CACHE TREVANOX_DEBIAN_FLAGS PROPERTY STRINGS AUTO ON OFF)
find_program(TREVANOX_DPKG_BUILDFLAGS dpkg-buildflags)
set(trevanox_debian_flags ${TREVANOX_DEBIAN_FLAGS})
if(TREVANOX_DEBIAN_FLAGS STREQUAL "AUTO")
  set(trevanox_debian_flags OFF)
  if(TREVANOX_DPKG_BUILDFLAGS AND NOT TREVANOX_SANITIZE AND NOT TREVANOX_THREAD_SANITIZE
     AND NOT TREVANOX_FUZZ)
    set(trevanox_debian_flags ON)
  endif()
endif()
# What this build dir uses, for the package test.
set(TREVANOX_DEBIAN_FLAGS_USED ${trevanox_debian_flags} CACHE INTERNAL "")

if(trevanox_debian_flags)
  if(NOT TREVANOX_DPKG_BUILDFLAGS)
    message(FATAL_ERROR "TREVANOX_DEBIAN_FLAGS needs dpkg-buildflags (package dpkg-dev)")
  endif()
  function(trevanox_dpkg_flags name out)
    # Run in the source dir: its -ffile-prefix-map then maps the sources to ".".
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env
        "DEB_BUILD_MAINT_OPTIONS=hardening=+all $ENV{DEB_BUILD_MAINT_OPTIONS}"
        ${TREVANOX_DPKG_BUILDFLAGS} --get ${name}
      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
      OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    set(${out} "${flags}" PARENT_SCOPE)
  endfunction()
  trevanox_dpkg_flags(CPPFLAGS cppflags)
  trevanox_dpkg_flags(CXXFLAGS cxxflags)
  trevanox_dpkg_flags(LDFLAGS ldflags)
  string(APPEND CMAKE_CXX_FLAGS " ${cppflags} ${cxxflags}")
  # The build dir maps to "." as well (the later map wins: compile options
  # follow CMAKE_CXX_FLAGS), so that two builds in different places make the
  # same binary. One argument, so that a blank in the path stays in it.
  add_compile_options("-ffile-prefix-map=${CMAKE_BINARY_DIR}=.")
  string(APPEND CMAKE_EXE_LINKER_FLAGS " ${ldflags}")
endif()
