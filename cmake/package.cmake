# The shipped documents and sample skins beside the program, and the Debian package.
set(kv_data ${CMAKE_INSTALL_DATADIR}/kelvarra-client)
install(FILES dist/verze.txt dist/Kelvarra.url DESTINATION ${kv_data})
install(DIRECTORY dist/napoveda DESTINATION ${kv_data})
install(FILES dist/realmlist/realmlist-Kelvarra.wtf DESTINATION ${kv_data}/realmlist)
install(DIRECTORY skins DESTINATION ${kv_data} FILES_MATCHING PATTERN "*.skn")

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
# Found by no library scan: the opener of help and other documents.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "xdg-utils")
# The game runs under Wine; Qt's Czech texts make the standard buttons and choosers Czech.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "wine, qt6-translations-l10n")
include(CPack)
