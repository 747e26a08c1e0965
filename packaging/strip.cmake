# Run by CPack on the staged package, just before it is packed: strips every program
# (each ELF file under bin/ and libexec/) as Debian's dh_strip does (every symbol, and
# the compilers' .comment and .note sections, which only name the compiler), and adds
# the lintian overrides.
find_program(ACCESSGATE_STRIP strip REQUIRED)
set(staged "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
# The staging folder's [, ], * and ? taken literally: the build folder may hold them.
string(REGEX REPLACE "([][*?])" "[\\1]" staged_glob "${staged}")
file(GLOB_RECURSE programs LIST_DIRECTORIES false "${staged_glob}/bin/*" "${staged_glob}/libexec/*")
foreach(program ${programs})
  file(READ "${program}" magic LIMIT 4 HEX)
  if(NOT magic STREQUAL "7f454c46")  # "\x7fELF"
    continue()
  endif()
  execute_process(COMMAND ${ACCESSGATE_STRIP} --remove-section=.comment --remove-section=.note
                          "${program}"
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "cannot strip ${program}")
  endif()
endforeach()
file(READ "${CMAKE_CURRENT_LIST_DIR}/lintian-overrides" overrides)
file(WRITE "${staged}/share/lintian/overrides/accessgate" "${overrides}")
