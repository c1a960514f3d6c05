# Debian's build flags, as a Debian package build uses them: what dpkg-buildflags gives with
# every hardening feature on (fortified libc calls, stack protector, format checks, full RELRO
# with immediate binding, PIE). They are read when the build folder is configured, so they
# follow the machine's dpkg, and DEB_BUILD_MAINT_OPTIONS or DEB_CXXFLAGS_APPEND in the
# environment work as in a package build. CMake reads no CPPFLAGS, so the preprocessor's go
# in front of the compiler's, as debhelper does.
find_program(KV_DPKG_BUILDFLAGS dpkg-buildflags REQUIRED)

function(kv_dpkg_buildflags name out)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env "DEB_BUILD_MAINT_OPTIONS=hardening=+all $ENV{DEB_BUILD_MAINT_OPTIONS}"
            ${KV_DPKG_BUILDFLAGS} --get ${name}
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
    OUTPUT_VARIABLE flags
    OUTPUT_STRIP_TRAILING_WHITESPACE
    COMMAND_ERROR_IS_FATAL ANY)
  separate_arguments(flags UNIX_COMMAND "${flags}")
  set(${out} ${flags} PARENT_SCOPE)
endfunction()

kv_dpkg_buildflags(CPPFLAGS kv_cppflags)
kv_dpkg_buildflags(CFLAGS kv_cflags)
kv_dpkg_buildflags(CXXFLAGS kv_cxxflags)
kv_dpkg_buildflags(LDFLAGS kv_ldflags)
list(JOIN kv_cppflags " " cpp)
list(JOIN kv_cxxflags " " cxx)
list(JOIN kv_ldflags " " ld)
message(STATUS "Debian build flags: ${cpp} ${cxx}; linker: ${ld}")
add_compile_options("$<$<COMPILE_LANGUAGE:C>:${kv_cppflags};${kv_cflags}>"
                    "$<$<COMPILE_LANGUAGE:CXX>:${kv_cppflags};${kv_cxxflags}>")
add_link_options(${kv_ldflags})
