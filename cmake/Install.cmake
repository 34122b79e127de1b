# Where a Linux desktop looks for Odrevo: programs in bin/, the menu entry and "Open with" for drawings,
# the software-centre data, the icon theme, the manual page and the window's help pages.
# odrevo-cli installs itself (src/cli); included after every add_subdirectory, so the window exists here.
set(ODREVO_APP_ID org.example.Odrevo)

if(TARGET odrevo)
  install(TARGETS odrevo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${PROJECT_SOURCE_DIR}/data/odrevo.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

install(FILES ${PROJECT_SOURCE_DIR}/data/${ODREVO_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/data/${ODREVO_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${PROJECT_SOURCE_DIR}/data/odrevo-cli.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(ODREVO_ICON_DIR ${PROJECT_SOURCE_DIR}/resources/art/icons)
install(FILES ${ODREVO_ICON_DIR}/${ODREVO_APP_ID}.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 16 24 32 48 64 128 256)
  install(FILES ${ODREVO_ICON_DIR}/hicolor/${size}x${size}/apps/${ODREVO_APP_ID}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

# The window finds its help as ../share/odrevo/help beside its own executable.
if(EXISTS ${PROJECT_SOURCE_DIR}/help)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/help/ DESTINATION ${CMAKE_INSTALL_DATADIR}/odrevo/help)
endif()
