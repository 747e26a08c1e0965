# Each folder of src/ is a static library, accessgate_NAME, linked PUBLIC to the folders
# it uses and to the system libraries it needs:
#
#   accessgate_folder(NAME [USES folder...] [LIBS target...])
#
# A folder's library offers an include directory that holds one link, NAME, to the folder
# itself. Linking passes that directory on, so a folder compiles against itself and the
# folders it links (and theirs) alone, and an include that points up the layers fails to
# build. A folder can only use folders declared before it, so the layers have no loop.
# Every folder sees the generated version.h.
set(ACCESSGATE_FOLDER_INCLUDES ${CMAKE_BINARY_DIR}/folder-includes)

# accessgate_glob_path(VAR PATH): PATH as the start of a glob pattern that matches PATH
# itself, its [, ], * and ? taken literally: a checkout or a build folder may live in a
# folder whose name holds them.
function(accessgate_glob_path var path)
  string(REGEX REPLACE "([][*?])" "[\\1]" escaped "${path}")
  set(${var} "${escaped}" PARENT_SCOPE)
endfunction()
accessgate_glob_path(ACCESSGATE_SOURCE_GLOB "${CMAKE_SOURCE_DIR}")

function(accessgate_folder name)
  cmake_parse_arguments(F "" "" "USES;LIBS" ${ARGN})
  set(uses)
  foreach(dep ${F_USES})
    if(NOT TARGET accessgate_${dep})
      message(FATAL_ERROR "src/${name} uses src/${dep}, which is declared after it")
    endif()
    list(APPEND uses accessgate_${dep})
  endforeach()

  set(include_dir ${ACCESSGATE_FOLDER_INCLUDES}/${name})
  file(REMOVE_RECURSE ${include_dir})
  file(MAKE_DIRECTORY ${include_dir})
  file(CREATE_LINK ${CMAKE_SOURCE_DIR}/src/${name} ${include_dir}/${name} SYMBOLIC)

  file(GLOB sources CONFIGURE_DEPENDS "${ACCESSGATE_SOURCE_GLOB}/src/${name}/*.cpp")
  if(sources)
    add_library(accessgate_${name} STATIC ${sources})
    target_include_directories(accessgate_${name} PUBLIC ${include_dir}
                                                       ${CMAKE_BINARY_DIR}/generated)
    target_link_libraries(accessgate_${name} PUBLIC ${uses} ${F_LIBS})
  else()
    # Headers alone.
    add_library(accessgate_${name} INTERFACE)
    target_include_directories(accessgate_${name} INTERFACE ${include_dir})
    target_link_libraries(accessgate_${name} INTERFACE ${uses} ${F_LIBS})
  endif()
  set_property(GLOBAL APPEND PROPERTY ACCESSGATE_FOLDERS ${name})
endfunction()
