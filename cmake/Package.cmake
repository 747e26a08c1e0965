# The Debian package, built from a build folder with `cpack -G DEB`. It holds what the
# install rules of cmake/Install.cmake put under /usr, and the lintian overrides of
# packaging/; its dependencies on the run-time libraries come from dpkg-shlibdeps
# (dpkg-dev).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME accessgate)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "accessgate developers")
# The project's address; packaging/changelog and packaging/copyright name it too.
set(CPACK_PACKAGE_CONTACT "accessgate maintainers <maintainers@accessgate.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "DOS-era text-mode access gate for terminals")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The programs are stripped as dh_strip strips them, by packaging/strip.cmake, which
# also adds the lintian overrides; CPack's own strip would keep the .comment sections.
set(CPACK_STRIP_FILES OFF)
# The package is the whole install tree, in one piece.
set(CPACK_DEB_COMPONENT_INSTALL OFF)

set(CPACK_DEBIAN_PACKAGE_NAME accessgate)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # accessgate_VERSION_ARCH.deb
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# unlock = "account": /etc/pam.d/accessgate includes common-auth, whose modules these are.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libpam-runtime, libpam-modules")
# The window host draws its glyphs from the console font of this package.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS console-data)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# /etc/pam.d/accessgate is a configuration file: an administrator's changes to it stay.
# The maintainer scripts reload systemd's units after an install and a removal, restart
# the console unit's gates on an upgrade and stop them before a removal.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_SOURCE_DIR}/packaging/conffiles
                                       ${CMAKE_SOURCE_DIR}/packaging/maintainer/postinst
                                       ${CMAKE_SOURCE_DIR}/packaging/maintainer/prerm
                                       ${CMAKE_SOURCE_DIR}/packaging/maintainer/postrm)
# The long description, in lines of the control file's width; CPack puts the summary
# before it and indents it as the control file wants.
set(CPACK_PACKAGE_DESCRIPTION
    "accessgate takes over a terminal as the 80 x 25 text screen of a DOS-era PC
(code page 437, the 16 PC colours, PC speaker tones) and asks for a password.
The right one shows the date and time and ends with exit status 0; four wrong
ones start a theatrical lockout that ends in a fake crash screen, which only
one secret key leaves.

It is a show for one terminal, not a console lock. accessgate-setup stores the
password's yescrypt hash and the exit key; accessgate-sim runs the same program
on a simulated machine from a script.")

# The build's own prefix, for packaging/prefix-check.cmake.
set(CPACK_ACCESSGATE_BUILD_PREFIX "${CMAKE_INSTALL_PREFIX}")
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/packaging/prefix-check.cmake
                            ${CMAKE_SOURCE_DIR}/packaging/strip.cmake)

include(CPack)
