# The options every target is built with, as two interface targets to link:
#
#   accessgate_options         the warnings, and Debian's hardening, or the sanitizers'
#                              or the fuzzer's instrumentation in those build kinds
#   accessgate_static_options  the warnings and the hardening alone, for a static
#                              program, whose C library no sanitizer's run-time can join
#
# The folders' libraries, the programs, the tests, the benchmarks and the fuzz targets
# link the first; the start-up command links the second.
add_library(accessgate_warnings INTERFACE)
target_compile_options(accessgate_warnings INTERFACE -Wall -Wextra
                       $<$<BOOL:${ACCESSGATE_WERROR}>:-Werror>)
# GCC 12 warns falsely about std::string concatenation at -O3 (-Wrestrict inside
# char_traits, GCC bug 105651); the warning is sound again from GCC 13.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(accessgate_warnings INTERFACE -Wno-restrict)
endif()

# Debian's hardening: checked string and memory functions where the sizes are known
# (which needs optimisation), stack guards, and the relocations resolved and made
# read-only at start-up.
add_library(accessgate_hardening INTERFACE)
if(ACCESSGATE_HARDEN)
  target_compile_options(accessgate_hardening INTERFACE -fstack-protector-strong
                         "$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
  target_link_options(accessgate_hardening INTERFACE -Wl,-z,relro -Wl,-z,now)
endif()

add_library(accessgate_static_options INTERFACE)
target_link_libraries(accessgate_static_options INTERFACE accessgate_warnings
                      accessgate_hardening)

add_library(accessgate_options INTERFACE)
target_link_libraries(accessgate_options INTERFACE accessgate_warnings)
if(ACCESSGATE_FUZZ)
  # Coverage for libFuzzer and the sanitizers' checks in every library; the fuzz
  # targets add libFuzzer's own main.
  target_compile_options(accessgate_options INTERFACE -fsanitize=fuzzer-no-link,address,undefined
                         -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(accessgate_options INTERFACE -fsanitize=address,undefined)
elseif(ACCESSGATE_SANITIZE)
  # A sanitizer does its own checks in place of the hardening's.
  target_compile_options(accessgate_options INTERFACE -fsanitize=address,undefined
                         -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(accessgate_options INTERFACE -fsanitize=address,undefined)
else()
  target_link_libraries(accessgate_options INTERFACE accessgate_hardening)
endif()
