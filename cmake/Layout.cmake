# Each folder of src/ (or of a group folder in it: src/GROUP/NAME) is a static library,
# accessgate_NAME, linked PUBLIC to the folders it uses and to the system libraries it
# needs:
#
#   accessgate_folder([GROUP/]NAME [USES name...] [LIBS target...])
#
# A folder's library offers an include directory that holds one link, NAME, to the folder
# itself, so its files are included as "NAME/file.h" whatever group holds it. Linking
# passes that directory on, so a folder compiles against itself and the folders it links
# (and theirs) alone, and an include that points up the layers fails to build. An include
# by a path that leaves the folder ("../window/vga_blink.h", or an absolute one) would
# still be found beside the including file, so each folder's files are checked for one
# before the folder builds (CheckFolderIncludes.cmake). A folder can only use folders
# declared before it, so the layers have no loop. Every folder sees the generated
# version.h.
set(ACCESSGATE_FOLDER_INCLUDES ${CMAKE_BINARY_DIR}/folder-includes)

# accessgate_glob_path(VAR PATH): PATH as the start of a glob pattern that matches PATH
# itself, its [, ], * and ? taken literally: a checkout or a build folder may live in a
# folder whose name holds them.
function(accessgate_glob_path var path)
  string(REGEX REPLACE "([][*?])" "[\\1]" escaped "${path}")
  set(${var} "${escaped}" PARENT_SCOPE)
endfunction()
accessgate_glob_path(ACCESSGATE_SOURCE_GLOB "${CMAKE_SOURCE_DIR}")

function(accessgate_folder path)
  cmake_parse_arguments(F "" "" "USES;LIBS" ${ARGN})
  get_filename_component(name ${path} NAME)
  set(folder ${CMAKE_SOURCE_DIR}/src/${path})
  set(uses)
  foreach(dep ${F_USES})
    if(NOT TARGET accessgate_${dep})
      message(FATAL_ERROR "src/${path} uses ${dep}, which is declared after it")
    endif()
    list(APPEND uses accessgate_${dep})
  endforeach()

  set(include_dir ${ACCESSGATE_FOLDER_INCLUDES}/${name})
  file(REMOVE_RECURSE ${include_dir})
  file(MAKE_DIRECTORY ${include_dir})
  file(CREATE_LINK ${folder} ${include_dir}/${name} SYMBOLIC)

  file(GLOB sources CONFIGURE_DEPENDS "${ACCESSGATE_SOURCE_GLOB}/src/${path}/*.cpp")
  file(GLOB headers CONFIGURE_DEPENDS "${ACCESSGATE_SOURCE_GLOB}/src/${path}/*.h")
  set(stamp ${CMAKE_BINARY_DIR}/folder-checks/${name}.stamp)
  add_custom_command(
    OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DFOLDER=${folder} -DROOT=${CMAKE_SOURCE_DIR} -DSTAMP=${stamp}
            -P ${CMAKE_SOURCE_DIR}/cmake/CheckFolderIncludes.cmake
    DEPENDS ${sources} ${headers} ${CMAKE_SOURCE_DIR}/cmake/CheckFolderIncludes.cmake
    COMMENT "Checking the includes of src/${path}"
    VERBATIM)
  add_custom_target(accessgate_${name}_includes DEPENDS ${stamp})
  if(sources)
    add_library(accessgate_${name} STATIC ${sources})
    target_include_directories(accessgate_${name} PUBLIC ${include_dir}
                                                       ${CMAKE_BINARY_DIR}/generated)
    target_link_libraries(accessgate_${name} PUBLIC ${uses} ${F_LIBS} PRIVATE accessgate_options)
  else()
    # Headers alone.
    add_library(accessgate_${name} INTERFACE)
    target_include_directories(accessgate_${name} INTERFACE ${include_dir})
    target_link_libraries(accessgate_${name} INTERFACE ${uses} ${F_LIBS})
  endif()
  add_dependencies(accessgate_${name} accessgate_${name}_includes)
  set_property(GLOBAL APPEND PROPERTY ACCESSGATE_FOLDERS ${name})
endfunction()
