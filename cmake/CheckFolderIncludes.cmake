# Refuses a folder whose files include by a path that leaves the folder: one that climbs
# out with "..", or an absolute one. The compiler looks for a quoted include beside the
# including file first, so such a path would reach a folder that the include directories
# do not offer, and the layers would be walked around.
#
#   cmake -DFOLDER=DIR [-DROOT=DIR] -DSTAMP=FILE -P CheckFolderIncludes.cmake
#
# Files are named relative to ROOT (the checkout) in the refusal.
if(NOT FOLDER OR NOT STAMP)
  message(FATAL_ERROR "usage: cmake -DFOLDER=DIR -DSTAMP=FILE -P CheckFolderIncludes.cmake")
endif()
# The folder's own [, ], * and ? taken literally: a checkout may live under such names.
string(REGEX REPLACE "([][*?])" "[\\1]" folder_glob "${FOLDER}")
if(NOT ROOT)
  set(ROOT "${FOLDER}/../..")
endif()
file(GLOB files "${folder_glob}/*.cpp" "${folder_glob}/*.h")
set(found "")
foreach(file IN LISTS files)
  file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]*)[>\"].*$" "\\1" path "${line}")
    if(path MATCHES "(^|/)\\.\\.(/|$)" OR path MATCHES "^/")
      file(RELATIVE_PATH shown "${ROOT}" "${file}")
      string(APPEND found "\n  ${shown}: #include \"${path}\"")
    endif()
  endforeach()
endforeach()
if(found)
  message(FATAL_ERROR "an include leaves its folder; name the folder it uses instead:${found}")
endif()
file(TOUCH "${STAMP}")
