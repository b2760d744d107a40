# The Debian package: `cpack -G DEB` in the build tree. It installs to /usr,
# and the files' places under it do not hang on the prefix the tree was
# configured for. What the installed files link is declared by
# dpkg-shlibdeps; what they load without linking is named here.
set(ZC_DEB_MAINTAINER "ZaveloCapture developers <zavelocapture@example.org>" CACHE STRING
    "Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${ZC_PACKAGE_NAME})
# All four parts: CPack's default keeps only the first three.
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "interactive screen capture and annotation for X11")
set(CPACK_PACKAGE_DESCRIPTION [[
ZaveloCapture captures a region, a window or the whole screen under the
pointer, lets the user annotate it, and puts the image on the clipboard. A
host application starts it once per capture, or keeps one running as a
WebSocket command server on loopback.

The package also holds KX_node_tools_win, a Node-API add-on with the host's
desktop tools (idle time, clipboard file paths, opening URLs and files).]])
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${ZC_DEB_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The UI's fonts, found through fontconfig: Liberation Sans answers for
# "Arial", the CJK font draws the Chinese texts. Qt's platform plugins (xcb,
# minimal) come with the Qt libraries the program links.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation, fonts-wqy-microhei")
# Qt's X platform loads Xcursor for the desktop's cursor theme (without it,
# X's own cursors); URLs and files are opened with xdg-open.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libxcursor1, xdg-utils")
set(CPACK_STRIP_FILES ON)
include(CPack)
