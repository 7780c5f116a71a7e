# CPack's DEB generator, one package per install component. cpack runs from the build folder:
#   cpack --config CPackConfig.cmake -B OUTDIR [-D CPACK_PACKAGE_VERSION=V]
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tradeshell)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "the tradeshell developers")
set(CPACK_PACKAGE_CONTACT "${TRADESHELL_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL shell sdk demo)
# Only the three components become packages: the test fixtures and sample builds install nothing.
set(CPACK_COMPONENTS_GROUPING IGNORE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TRADESHELL_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Depends from dpkg-shlibdeps; the program's own library is found in its private folder.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${PROJECT_BINARY_DIR}/remote)

set(CPACK_DEBIAN_SHELL_PACKAGE_NAME tradeshell)
set(CPACK_DEBIAN_SHELL_PACKAGE_SECTION misc)
# libcurl is opened at the first remote call, so dpkg-shlibdeps cannot see it; the font is the one
# every text is drawn in.
set(CPACK_DEBIAN_SHELL_PACKAGE_DEPENDS "libcurl4, fonts-wqy-microhei")
set(CPACK_COMPONENT_SHELL_DESCRIPTION "desktop shell of a trading client
tradeshell hosts the modules a firm ships (login, quotes, order entry,
news), keeps the links to the firm's trade and market servers and gives the
trader a borderless main window with status bar, server lamps, skins and an
idle lock screen. Each firm's installation is a package of its own; every
user runs it from a program folder of their own. This package holds the
program, its library, the tools tradeshell-send, -doctor, -probe, -sim and
-gallery, and the default installation.")

set(CPACK_DEBIAN_SDK_PACKAGE_NAME tradeshell-sdk-dev)
set(CPACK_DEBIAN_SDK_PACKAGE_SECTION libdevel)
set(CPACK_COMPONENT_SDK_DESCRIPTION "module SDK of the tradeshell trading client
The headers of the binary interface between tradeshell and its module
libraries, the CMake package tradeshell-sdk that an out-of-tree module builds
against, and tradeshell-pack, which turns a firm's installation folder into a
Debian package of its own.")

set(CPACK_DEBIAN_DEMO_PACKAGE_NAME tradeshell-demo)
set(CPACK_DEBIAN_DEMO_PACKAGE_SECTION misc)
set(CPACK_COMPONENT_DEMO_DESCRIPTION "demo installation of the tradeshell trading client
A small trading client (login, quotes, order ticket, positions, news) with
its own desktop entry, which starts the simulator's demo market on local
ports and the client against it.")

# Read by cpack itself, after any -D on its command line: the version being built decides the
# installations' stamps and the demo's dependency.
configure_file(${CMAKE_CURRENT_LIST_DIR}/CPackProject.cmake.in ${PROJECT_BINARY_DIR}/CPackProject.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/CPackProject.cmake)
include(CPack)
