# Run by CPack before anything is packed: the package installs under
# CPACK_PACKAGING_INSTALL_PREFIX, and the paths built into the programs and into the
# systemd unit (ExecStart=, the command's way to the gate) follow the build's own
# CMAKE_INSTALL_PREFIX. A build made for another prefix would give a unit and a command
# that name programs the package does not hold, so it is refused.
if(NOT CPACK_ACCESSGATE_BUILD_PREFIX STREQUAL CPACK_PACKAGING_INSTALL_PREFIX)
  message(FATAL_ERROR
    "this build installs to ${CPACK_ACCESSGATE_BUILD_PREFIX}, the package to "
    "${CPACK_PACKAGING_INSTALL_PREFIX}: its unit and programs would name paths the package "
    "does not hold. Make the package from a build configured with "
    "-DCMAKE_INSTALL_PREFIX=${CPACK_PACKAGING_INSTALL_PREFIX} (cmake --preset package).")
endif()
