# Run at install time: fills the installed program's and documents folder's paths into the
# menu entry and the manual page. KV_PROGRAM, KV_DOCUMENTS, KV_SOURCE_DIR, KV_OUTPUT_DIR,
# KV_GZIP, PROJECT_VERSION and KV_RELEASE_DATE are set by the install rule.

# The menu entry starts the program in its documents folder, as a Windows shortcut's start
# folder did, so that help, version notes and the realmlist template are found. It names the
# program by its full path: the games folder is on a login shell's PATH, but not on every
# desktop session's. A path with spaces is quoted as Exec= wants.
set(KV_EXEC "${KV_PROGRAM}")
if(KV_EXEC MATCHES " ")
  set(KV_EXEC "\"${KV_EXEC}\"")
endif()
configure_file(${KV_SOURCE_DIR}/kelvarra-client.desktop.in ${KV_OUTPUT_DIR}/kelvarra-client.desktop @ONLY)

# The manual page (section 6, games), with roff's minus signs in the paths so that they can be
# copied, compressed as Debian wants it (no name, no time stamp).
get_filename_component(KV_GAMES "${KV_PROGRAM}" DIRECTORY)
foreach(name KV_PROGRAM KV_DOCUMENTS KV_GAMES)
  string(REPLACE "-" "\\-" ${name} "${${name}}")
endforeach()
set(manual ${KV_OUTPUT_DIR}/kelvarra-client.6)
configure_file(${KV_SOURCE_DIR}/kelvarra-client.6.in ${manual} @ONLY)
execute_process(COMMAND ${KV_GZIP} -9nf ${manual} COMMAND_ERROR_IS_FATAL ANY)
