# What `cmake --install` puts where: the game in bin/, its data assets in share/vantori (where
# the installed game looks first, beside its own ../share/vantori), the desktop entry, the
# AppStream metadata and the icon in the places desktops read them.
include(GNUInstallDirs)

set(VANTORI_APP_ID io.github.vantori.Vantori)
set(VANTORI_ICON ${PROJECT_BINARY_DIR}/dist/${VANTORI_APP_ID}.png)
find_program(VANTORI_MAGICK convert)
if(VANTORI_MAGICK)
  add_custom_command(OUTPUT ${VANTORI_ICON}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/dist
    COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/make_icon.sh ${VANTORI_ICON} 256
    DEPENDS ${PROJECT_SOURCE_DIR}/scripts/make_icon.sh
    COMMENT "Drawing the game's icon")
  add_custom_target(vantori_icon ALL DEPENDS ${VANTORI_ICON})
  install(FILES ${VANTORI_ICON} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps)
else()
  message(STATUS "ImageMagick missing (scripts/install-deps.sh): the install carries no icon")
endif()
configure_file(${PROJECT_SOURCE_DIR}/dist/${VANTORI_APP_ID}.metainfo.xml
               ${PROJECT_BINARY_DIR}/dist/${VANTORI_APP_ID}.metainfo.xml @ONLY)

install(TARGETS vantori RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/assets/ DESTINATION ${CMAKE_INSTALL_DATADIR}/vantori)
install(FILES ${PROJECT_SOURCE_DIR}/dist/${VANTORI_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_BINARY_DIR}/dist/${VANTORI_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
