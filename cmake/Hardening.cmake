# Debian's hardening flags, as its own packages are built: dpkg-buildflags with every hardening
# feature, less its debugging and optimisation flags, which the build type gives. Debian 12's
# dpkg has no feature yet for the stack clash and control flow protections; they are added.
find_program(DPKG_BUILDFLAGS dpkg-buildflags REQUIRED)

function(kolvaro_dpkg_buildflags kind result)
    # Run in the source folder, so that file names in the program are relative to it.
    execute_process(COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                            "DEB_${kind}_MAINT_STRIP=-g -O2" ${DPKG_BUILDFLAGS} --get ${kind}
                    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE flags
                    OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    separate_arguments(flags UNIX_COMMAND "${flags}")
    set(${result} ${flags} PARENT_SCOPE)
endfunction()

kolvaro_dpkg_buildflags(CPPFLAGS hardening_cppflags)
kolvaro_dpkg_buildflags(CXXFLAGS hardening_cxxflags)
kolvaro_dpkg_buildflags(LDFLAGS hardening_ldflags)
foreach(flag IN ITEMS -fstack-clash-protection -fcf-protection)
    if(NOT flag IN_LIST hardening_cxxflags)
        list(APPEND hardening_cxxflags ${flag})
    endif()
endforeach()
target_compile_options(kolvaro_flags INTERFACE ${hardening_cppflags} ${hardening_cxxflags})
target_link_options(kolvaro_flags INTERFACE ${hardening_ldflags})

# A position-independent program, whatever the compiler's default.
include(CheckPIESupported)
check_pie_supported()
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
