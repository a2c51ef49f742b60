# vantori_game_module(NAME SOURCES ... [LIBS ...]): the CMake target vantori_NAME of the game
# folder src/NAME (NAME is a row of cmake/game_modules.cmake, or content / app).
#  - Its include path is a folder of links made at configure time, holding platform/, NAME/ and
#    the modules NAME may use, so `#include "state/PlayerModel.h"` works where the table allows
#    it and fails to resolve where it does not.
#  - It links vantori_platform and the targets of the modules in its row that exist.
#  - Before it compiles, the include check of its folder runs (cmake/check_module_includes.cmake)
#    and fails the build on an include that crosses the table.
include(${CMAKE_CURRENT_LIST_DIR}/game_modules.cmake)
set(VANTORI_MODULE_CHECK ${CMAKE_CURRENT_LIST_DIR}/check_module_includes.cmake)
set(VANTORI_MODULE_TABLE ${CMAKE_CURRENT_LIST_DIR}/game_modules.cmake)

# The include root of NAME: links to platform/ and to every folder in `folders`.
function(vantori_include_root name out)
  set(root ${PROJECT_BINARY_DIR}/include_roots/${name})
  file(REMOVE_RECURSE ${root})
  file(MAKE_DIRECTORY ${root})
  foreach(folder ${ARGN})
    if(EXISTS ${PROJECT_SOURCE_DIR}/src/${folder})
      file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${folder} ${root}/${folder} SYMBOLIC)
    endif()
  endforeach()
  set(${out} ${root} PARENT_SCOPE)
endfunction()

# vantori_game_folder(TARGET NAME [PRIVATE]): gives TARGET the include root of the game folder
# src/NAME (PUBLIC unless PRIVATE) and runs the folder's include check before TARGET compiles.
function(vantori_game_folder target name)
  cmake_parse_arguments(F "PRIVATE" "" "" ${ARGN})
  vantori_module_uses(${name} uses)
  vantori_include_root(${name} root platform ${name} ${uses})
  set(folder ${PROJECT_SOURCE_DIR}/src/${name})
  file(GLOB_RECURSE checked CONFIGURE_DEPENDS "${folder}/*.h" "${folder}/*.hpp" "${folder}/*.cpp")
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${target}_includes.stamp)
  add_custom_command(
    OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DMODULE=${name} -DFOLDER=${folder} -DSTAMP=${stamp} -P ${VANTORI_MODULE_CHECK}
    DEPENDS ${checked} ${VANTORI_MODULE_TABLE} ${VANTORI_MODULE_CHECK}
    COMMENT "Checking the includes of src/${name} against the module table"
    VERBATIM)
  target_sources(${target} PRIVATE ${stamp})
  if(F_PRIVATE)
    target_include_directories(${target} PRIVATE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()

function(vantori_game_module name)
  cmake_parse_arguments(M "" "" "SOURCES;LIBS" ${ARGN})
  add_library(vantori_${name} STATIC ${M_SOURCES})
  vantori_game_folder(vantori_${name} ${name})
  set(deps "")
  foreach(m ${VANTORI_MODULE_${name}})
    if(TARGET vantori_${m})
      list(APPEND deps vantori_${m})
    endif()
  endforeach()
  target_link_libraries(vantori_${name} PUBLIC vantori_platform ${deps} ${M_LIBS} PRIVATE vantori_warnings)
endfunction()
