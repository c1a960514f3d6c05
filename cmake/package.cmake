# The shipped documents and sample skins beside the program, and the Debian package.
set(kv_data ${CMAKE_INSTALL_DATADIR}/kelvarra-client)
install(FILES dist/verze.txt dist/Kelvarra.url DESTINATION ${kv_data})
install(DIRECTORY dist/napoveda DESTINATION ${kv_data})
install(FILES dist/realmlist/realmlist-Kelvarra.wtf DESTINATION ${kv_data}/realmlist)
install(DIRECTORY skins DESTINATION ${kv_data} FILES_MATCHING PATTERN "*.skn")

# The package's own documents: the copyright in Debian's machine-readable format, its licence
# text taken from LICENSE, and the changelog, compressed as Debian wants it. The package is
# native (its version has no Debian revision), so the changelog is changelog.gz.
set(kv_doc ${CMAKE_INSTALL_DATADIR}/doc/kelvarra-client)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/LICENSE)
file(READ ${CMAKE_SOURCE_DIR}/LICENSE licence)
if(NOT licence MATCHES "\nCopyright \\(c\\) ([^\n]+)\n\n(.*)$")
  message(FATAL_ERROR "LICENSE: no copyright line followed by the licence text")
endif()
set(KV_COPYRIGHT ${CMAKE_MATCH_1})
string(STRIP "${CMAKE_MATCH_2}" KV_EXPAT_TEXT)
string(REPLACE "\n\n" "\n.\n" KV_EXPAT_TEXT " ${KV_EXPAT_TEXT}")
string(REPLACE "\n" "\n " KV_EXPAT_TEXT "${KV_EXPAT_TEXT}")
configure_file(resources/debian/copyright.in ${CMAKE_BINARY_DIR}/debian/copyright @ONLY)
kv_gzip(${KV_CHANGELOG} ${CMAKE_BINARY_DIR}/debian/changelog.gz)
add_custom_target(kv_debian_docs ALL DEPENDS ${CMAKE_BINARY_DIR}/debian/changelog.gz)
install(FILES ${CMAKE_BINARY_DIR}/debian/copyright ${CMAKE_BINARY_DIR}/debian/changelog.gz
        DESTINATION ${kv_doc})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kelvarra-client)
set(CPACK_PACKAGE_VENDOR Kelvarra)
set(CPACK_PACKAGE_CONTACT "Kelvarra <tolvane@kelvarra.cz>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "launcher for the Kelvarra World of Warcraft realm")
set(CPACK_PACKAGE_DESCRIPTION
  "Points the installed game at the Kelvarra realm or a realm of your own list\n\
and starts it under Wine, checks and restores the realmlist, shows the\n\
community's news and installs signed updates of the client and of the add-on\n\
pack. The game itself is not included.")
set(CPACK_PACKAGE_HOMEPAGE_URL "http://kelvarra.cz/Client/")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Found by no library scan: the opener of help and other documents. The rest (Qt with its X11
# platform plugin, the web engine with its helper process, Qt SVG with its icon plugin,
# libcurl, libsodium) comes from the scan of the program's libraries.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "xdg-utils")
# Recommended, as each is wanted in nearly every installation but the launcher runs without
# it: the game runs under Wine (which may also come from elsewhere); Qt's Czech texts make
# the standard buttons and choosers Czech (English without them); the Wayland platform plugin
# is for a native Wayland window or a Wayland session without XWayland.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "wine, qt6-translations-l10n, qt6-wayland")
include(CPack)
