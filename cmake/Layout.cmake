# Each folder of src/ is a library of its own that sees only itself and the folders it
# is declared to use (and theirs). It compiles against a view of src/ that holds links
# to exactly those folders, so an include that points up the layers fails to build.
#
#   accessgate_folder(NAME [USES folder...] [LIBS target...])
#
# Folders are declared bottom-up; accessgate_core gathers them all.
set(ACCESSGATE_FOLDER_VIEWS ${CMAKE_BINARY_DIR}/folder-views)

function(accessgate_folder name)
  cmake_parse_arguments(F "" "" "USES;LIBS" ${ARGN})
  set(closure ${name})
  set(libs ${F_LIBS})
  foreach(dep ${F_USES})
    if(NOT TARGET accessgate_${dep})
      message(FATAL_ERROR "src/${name} uses src/${dep}, which is declared after it")
    endif()
    get_property(dep_closure GLOBAL PROPERTY ACCESSGATE_FOLDER_${dep}_CLOSURE)
    get_property(dep_libs GLOBAL PROPERTY ACCESSGATE_FOLDER_${dep}_LIBS)
    list(APPEND closure ${dep_closure})
    list(APPEND libs ${dep_libs})
  endforeach()
  list(REMOVE_DUPLICATES closure)
  list(REMOVE_DUPLICATES libs)
  set_property(GLOBAL PROPERTY ACCESSGATE_FOLDER_${name}_CLOSURE ${closure})
  set_property(GLOBAL PROPERTY ACCESSGATE_FOLDER_${name}_LIBS ${libs})

  set(view ${ACCESSGATE_FOLDER_VIEWS}/${name})
  file(REMOVE_RECURSE ${view})
  file(MAKE_DIRECTORY ${view})
  foreach(folder ${closure})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/src/${folder} ${view}/${folder} SYMBOLIC)
  endforeach()

  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${name}/*.cpp)
  add_library(accessgate_${name} OBJECT ${sources})
  target_include_directories(accessgate_${name} PRIVATE ${view} ${CMAKE_BINARY_DIR}/generated)
  target_compile_definitions(accessgate_${name} PRIVATE TOML_EXCEPTIONS=1)
  if(libs)
    target_link_libraries(accessgate_${name} PRIVATE ${libs})
  endif()
  set_property(GLOBAL APPEND PROPERTY ACCESSGATE_FOLDERS ${name})
endfunction()
