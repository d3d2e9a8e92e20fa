# The Debian package, made by CPack from the install rules (scripts/package runs it).

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kolvaro)
set(CPACK_PACKAGE_VENDOR "The Kolvaro developers")
set(CPACK_PACKAGE_CONTACT "The Kolvaro developers <kolvaro@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "register of resolutions (Verzeichnis der Beschlüsse)")
# Debian wants the long description within 80 columns.
set(CPACK_PACKAGE_DESCRIPTION
    "Kolvaro keeps the resolutions that an organisation has taken in one register,
each with a date, a title, keywords, a description and an optional category.
It narrows the register by category, date, title initial, keyword or free
text, and exports the records in view as an XHTML table. Its user interface
is German.")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Dependencies come from the libraries the program links (dpkg-shlibdeps); the X11 platform
# and JPEG plugins that Qt loads at run time ship in libqt6gui6, which that list holds. The
# window's font is Liberation Sans where installed (platform/qt/QtFonts.cpp).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-liberation, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_SOURCE_GENERATOR TXZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build/" "/fuzz/out/")

include(CPack)
