# The game modules and the one table of edges between them.
#
# A module may include `platform/` headers, its own headers and the headers of the modules it
# may use: the ones listed in its row and, through them, what those may use (a module's headers
# include its own dependencies, so the allowance is transitive). Nothing else: no engine
# internals, no device or third-party library headers, no module above it.
#
# Two things hold the table to account:
#   - each module's include path is a folder of links that holds `platform/`, the module itself
#     and the modules it may use, and nothing else, so a wrong include does not even resolve;
#   - every module target runs cmake/check_module_includes.cmake on its folder before it
#     compiles, which names the file and the include that crosses the table.
#
# row            may use (listed; "state services controls loading" is every module's base)
set(VANTORI_MODULE_state       "")
set(VANTORI_MODULE_services    "state")
set(VANTORI_MODULE_controls    "state")
set(VANTORI_MODULE_loading     "state;controls")
set(VANTORI_MODULE_drive       "state;services;controls;loading")
set(VANTORI_MODULE_hud         "state;services;controls;loading;drive")
set(VANTORI_MODULE_garage      "state;services;controls;loading")
set(VANTORI_MODULE_pursuit     "state;services;controls;loading;drive;hud")
set(VANTORI_MODULE_pickups     "state;services;controls;loading;pursuit")
set(VANTORI_MODULE_contracts   "state;services;controls;loading;drive;hud")
set(VANTORI_MODULE_multiplayer "state;services;controls;loading;drive;hud;garage")
set(VANTORI_MODULE_menus       "state;services;controls;loading;garage;pursuit;hud")
set(VANTORI_MODULE_traffic     "state;services;controls;loading;drive;hud;pickups")
# Above the modules: the scenes and templates put every module together, the app runs them.
set(VANTORI_MODULE_content     "state;services;controls;loading;drive;hud;garage;pursuit;pickups;contracts;multiplayer;menus;traffic")
set(VANTORI_MODULE_app         "content")

# Lowest first; the order in which the folders are added.
set(VANTORI_GAME_MODULES state services controls loading drive hud garage pursuit pickups contracts
    multiplayer menus traffic)

# Header prefixes no game module, content or app file includes.
set(VANTORI_FORBIDDEN_INCLUDES "engine/" "SDL" "bullet/" "btBullet" "Bullet" "imgui" "epoxy/" "GL/" "enet/"
    "msgpack" "nlohmann/" "sqlite3")

# vantori_module_uses(MODULE OUT): every module MODULE may include, the transitive closure of
# its row (without MODULE itself).
function(vantori_module_uses module out)
  if(NOT DEFINED VANTORI_MODULE_${module})
    message(FATAL_ERROR "game module '${module}' has no row in cmake/game_modules.cmake")
  endif()
  set(result "")
  set(todo ${VANTORI_MODULE_${module}})
  while(todo)
    list(POP_FRONT todo m)
    if(NOT m IN_LIST result)
      list(APPEND result ${m})
      list(APPEND todo ${VANTORI_MODULE_${m}})
    endif()
  endwhile()
  set(${out} ${result} PARENT_SCOPE)
endfunction()
