# Sources of a folder, with the files of other platforms left out.
function(kv_sources out dir)
  file(GLOB files CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
  list(FILTER files EXCLUDE REGEX "_windows\\.(cpp|h)$")
  if(NOT files)
    # A library whose sources have not landed yet still links.
    set(empty ${CMAKE_CURRENT_BINARY_DIR}/empty.cpp)
    file(WRITE ${empty} "")
    set(files ${empty})
  endif()
  set(${out} ${files} PARENT_SCOPE)
endfunction()
