# Installation: the programs in bin/ (the gate itself in libexec/accessgate/), the man
# pages (version and date filled in from the project, gzipped with -9n as Debian wants
# them) in share/man/man1 and man5, and the annotated example settings, the copyright
# file and the changelog in share/doc/accessgate/. Nothing goes to /etc: a system-wide
# settings file holds a password hash, which only the administrator can make. The one
# file of /etc is the PAM service of unlock = "account", which PAM reads only there.
include(GNUInstallDirs)
# What the systemd unit runs after every end of the gate (the unit and the manual name it).
set(ACCESSGATE_UNIT_STOP_POST ${CMAKE_INSTALL_FULL_LIBEXECDIR}/accessgate/console-ended)
# What gives the consoles back at the unit's end (its companion unit names it).
set(ACCESSGATE_UNIT_RELEASE ${CMAKE_INSTALL_FULL_LIBEXECDIR}/accessgate/accessgate-release)

install(TARGETS accessgate accessgate-setup accessgate-sim
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The gate itself, which the accessgate command starts, the screen locker it runs, and
# the console unit's end.
install(TARGETS accessgate-gate accessgate-locker accessgate-release
        RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/accessgate)

install(FILES ${CMAKE_SOURCE_DIR}/examples/accessgate.toml.example
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The copyright file and the changelog, as Debian wants them in every package's docs.
install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The PAM service "accessgate": /etc/pam.d whatever the prefix, as PAM looks nowhere else.
set(ACCESSGATE_PAM_DIR /etc/pam.d CACHE PATH "Where the PAM service file accessgate is installed")
install(FILES ${CMAKE_SOURCE_DIR}/packaging/pam/accessgate DESTINATION ${ACCESSGATE_PAM_DIR})

# The pages' date: SOURCE_DATE_EPOCH when it is set (reproducible builds), else today.
string(TIMESTAMP ACCESSGATE_MAN_DATE "%Y-%m-%d" UTC)

find_program(ACCESSGATE_GZIP gzip REQUIRED)

set(ACCESSGATE_MAN_PAGES accessgate.1 accessgate-setup.1 accessgate-sim.1 accessgate.toml.5)
set(ACCESSGATE_MAN_BUILT)     # the configured pages, for man -l and the test
set(ACCESSGATE_MAN_GZIPPED)
foreach(page ${ACCESSGATE_MAN_PAGES})
  set(built ${CMAKE_BINARY_DIR}/man/${page})
  configure_file(${CMAKE_SOURCE_DIR}/man/${page}.in ${built} @ONLY)
  # -n leaves the name and time out of the gzip header, so equal pages give equal bytes;
  # -k keeps the page itself for man -l.
  add_custom_command(OUTPUT ${built}.gz
                     COMMAND ${ACCESSGATE_GZIP} -9nkf ${built}
                     DEPENDS ${built}
                     COMMENT "Compressing man page ${page}"
                     VERBATIM)
  string(REGEX MATCH "[0-9]+$" section ${page})
  install(FILES ${built}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
  list(APPEND ACCESSGATE_MAN_BUILT ${built})
  list(APPEND ACCESSGATE_MAN_GZIPPED ${built}.gz)
endforeach()
# The changelog, compressed as the man pages are.
set(ACCESSGATE_CHANGELOG ${CMAKE_BINARY_DIR}/changelog)
configure_file(${CMAKE_SOURCE_DIR}/packaging/changelog ${ACCESSGATE_CHANGELOG} COPYONLY)
add_custom_command(OUTPUT ${ACCESSGATE_CHANGELOG}.gz
                   COMMAND ${ACCESSGATE_GZIP} -9nkf ${ACCESSGATE_CHANGELOG}
                   DEPENDS ${ACCESSGATE_CHANGELOG}
                   COMMENT "Compressing the changelog"
                   VERBATIM)
install(FILES ${ACCESSGATE_CHANGELOG}.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
add_custom_target(man_pages ALL DEPENDS ${ACCESSGATE_MAN_GZIPPED} ${ACCESSGATE_CHANGELOG}.gz)

if(ACCESSGATE_TESTS)
  add_test(NAME package.man_pages
           COMMAND ${CMAKE_SOURCE_DIR}/tests/package/man_pages.sh
                   $<TARGET_FILE:accessgate-setup> ${ACCESSGATE_MAN_BUILT})
  # What `cmake --install` puts where, into a scratch DESTDIR.
  add_test(NAME package.install_tree
           COMMAND ${CMAKE_SOURCE_DIR}/tests/package/install_tree.sh ${CMAKE_BINARY_DIR})
endif()

# The systemd unit that runs the gate on a console at boot, where systemd looks for the
# system's units under the prefix (/usr/lib/systemd/system for /usr).
set(ACCESSGATE_SYSTEMD_UNIT_DIR lib/systemd/system
    CACHE STRING "Where the systemd unit accessgate@.service is installed")
set(ACCESSGATE_UNIT_EXEC ${CMAKE_INSTALL_FULL_BINDIR}/accessgate)
install(PROGRAMS ${CMAKE_SOURCE_DIR}/packaging/systemd/console-ended
        DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/accessgate)
set(ACCESSGATE_UNIT ${CMAKE_BINARY_DIR}/systemd/accessgate@.service)
configure_file(${CMAKE_SOURCE_DIR}/packaging/systemd/accessgate@.service.in ${ACCESSGATE_UNIT}
               @ONLY)
install(FILES ${ACCESSGATE_UNIT} DESTINATION ${ACCESSGATE_SYSTEMD_UNIT_DIR})
set(ACCESSGATE_HOLD_UNIT ${CMAKE_BINARY_DIR}/systemd/accessgate-consoles@.service)
configure_file(${CMAKE_SOURCE_DIR}/packaging/systemd/accessgate-consoles@.service.in
               ${ACCESSGATE_HOLD_UNIT} @ONLY)
install(FILES ${ACCESSGATE_HOLD_UNIT} DESTINATION ${ACCESSGATE_SYSTEMD_UNIT_DIR})
if(ACCESSGATE_TESTS)
  # systemd-analyze's own check of the unit, with the gate of this build as its program.
  add_test(NAME package.systemd_unit
           COMMAND ${CMAKE_SOURCE_DIR}/tests/package/systemd_unit.sh ${ACCESSGATE_UNIT}
                   ${ACCESSGATE_HOLD_UNIT} $<TARGET_FILE:accessgate>
                   $<TARGET_FILE:accessgate-release>)
  set_tests_properties(package.systemd_unit PROPERTIES SKIP_RETURN_CODE 77)
endif()
