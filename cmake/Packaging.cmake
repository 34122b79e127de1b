# `cpack -G DEB` in the build folder makes odrevo_<version>_<arch>.deb from the install rules.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME odrevo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Odrevo")
set(CPACK_PACKAGE_CONTACT "Odrevo support <${ODREVO_SUPPORT_MAIL}>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "rescue the contents of damaged OpenDocument drawings")
set(CPACK_PACKAGE_DESCRIPTION "Odrevo reads damaged OpenDocument Drawing (.odg) files entry by entry, \
without trusting the archive's directory, and packs what it salvages into fresh drawings. The package \
holds the desktop program and odrevo-cli, the same rescue for scripts.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Test binaries and benchmarks have no install rules; only the product goes into the package.
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${ODREVO_PRODUCT_PAGE})
# dpkg-shlibdeps turns what the programs link (Qt, zlib, pugixml, expat, the C++ runtime) into versioned
# dependencies. What they only start or load at run time has to be named by hand: the EMF converter is a
# separate program, Qt finds its window-system plugins only at start-up, and the SVG that the converter
# writes is drawn by QtSvg, which the linker may drop when no symbol of it is called directly (Qt can
# also reach it as an image-format plugin, shipped in the same package).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(ODREVO_RUNTIME_DEPENDS "emf2svg")
if(TARGET odrevo)
  string(APPEND ODREVO_RUNTIME_DEPENDS ", libqt6svg6, qt6-qpa-plugins")
endif()
set(CPACK_DEBIAN_PACKAGE_DEPENDS ${ODREVO_RUNTIME_DEPENDS})
# The window asks for Arial and Times New Roman; Liberation has their metrics, so its layout stays as drawn.
if(TARGET odrevo)
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-liberation2")
endif()

include(CPack)
