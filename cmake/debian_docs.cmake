# The documents a Debian package carries: the Debian changelog (its latest entry names this
# version and gives the release date the manual page shows), and gzip without a name or a
# time stamp, so that the same sources give the same bytes.
set(KV_CHANGELOG ${CMAKE_SOURCE_DIR}/resources/debian/changelog)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${KV_CHANGELOG})
file(STRINGS ${KV_CHANGELOG} kv_changelog_lines)
list(GET kv_changelog_lines 0 kv_changelog_head)
if(NOT kv_changelog_head MATCHES "^kelvarra-client \\(([^)]+)\\) ")
  message(FATAL_ERROR "${KV_CHANGELOG}: the first line is not a changelog entry's head")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "${KV_CHANGELOG}: the latest entry is ${CMAKE_MATCH_1}, the project is "
                      "${PROJECT_VERSION}: add an entry for this version")
endif()
set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
foreach(line ${kv_changelog_lines})
  if(line MATCHES "^ -- .*  [A-Z][a-z][a-z], ([0-9]+) ([A-Z][a-z][a-z]) ([0-9]+) ")
    set(day ${CMAKE_MATCH_1})
    set(year ${CMAKE_MATCH_3})
    list(FIND months ${CMAKE_MATCH_2} month)
    break()
  endif()
endforeach()
if(NOT DEFINED month OR month LESS 0)
  message(FATAL_ERROR "${KV_CHANGELOG}: the latest entry has no trailer with a date")
endif()
math(EXPR month "${month} + 1")
string(REGEX REPLACE "^([0-9])$" "0\\1" month ${month})
string(REGEX REPLACE "^([0-9])$" "0\\1" day ${day})
set(KV_RELEASE_DATE ${year}-${month}-${day})

find_program(KV_GZIP gzip REQUIRED)
# kv_gzip(<source> <output>): <output> is <source> compressed at build time, as Debian's tools
# compress documents (best compression, no name, no time stamp).
function(kv_gzip source output)
  add_custom_command(OUTPUT ${output}
    COMMAND ${KV_GZIP} -9nc ${source} > ${output}
    DEPENDS ${source}
    COMMENT "Compressing ${output}")
endfunction()
