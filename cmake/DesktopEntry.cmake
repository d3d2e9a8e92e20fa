# Writes the desktop entry at install time, naming the program by its installed full path:
# a per-user install (--prefix ~/.local) then works from the menu and the file manager even
# while ~/.local/bin is not on PATH. Run by install(SCRIPT) with TEMPLATE, OUTPUT and BINDIR set.
if(IS_ABSOLUTE "${BINDIR}")
    set(program "${BINDIR}/kolvaro")
else()
    set(program "${CMAKE_INSTALL_PREFIX}/${BINDIR}/kolvaro")
endif()
cmake_path(NORMAL_PATH program)
# A desktop entry quotes an argument with blanks; these characters would need escapes of their own.
if(program MATCHES "[\"`$\\\\]")
    message(FATAL_ERROR "The install path ${program} cannot be written into a desktop entry")
endif()
if(program MATCHES "[ \t'><~|&;*?#()]")
    set(KOLVARO_EXEC "\"${program}\"")
else()
    set(KOLVARO_EXEC "${program}")
endif()
configure_file("${TEMPLATE}" "${OUTPUT}" @ONLY)
