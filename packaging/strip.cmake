# Run by CPack on the staged package, just before it is packed: strips the programs as
# Debian's dh_strip does (every symbol, and the compilers' .comment and .note
# sections, which only name the compiler), and adds the lintian overrides.
find_program(ACCESSGATE_STRIP strip REQUIRED)
set(staged "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
foreach(program ${CPACK_ACCESSGATE_PROGRAMS})
  execute_process(COMMAND ${ACCESSGATE_STRIP} --remove-section=.comment --remove-section=.note
                          "${staged}/${program}"
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "cannot strip ${staged}/${program}")
  endif()
endforeach()
file(READ "${CMAKE_CURRENT_LIST_DIR}/lintian-overrides" overrides)
file(WRITE "${staged}/share/lintian/overrides/accessgate" "${overrides}")
