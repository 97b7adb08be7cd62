# A system install for Debian's package manager: `cpack -G DEB` in the build folder makes
# orvanta_<version>_amd64.deb from the component "System" alone, laid out the Linux way
# (/usr/bin/orvanta, the desktop entry, icon and metainfo under /usr/share, named by the
# application id). The program keeps its settings in the user's ~/.config/orvanta/ there,
# because it cannot write beside itself. The portable folder (component "Orvanta") is
# untouched by this. The component is left out of a plain `cmake --install`.
if(NOT TARGET Orvanta)
  return()
endif()

# Windows: the portable folder as a zip, Orvanta-<version>-win64.zip with that folder inside.
if(WIN32)
  set(CPACK_PACKAGE_NAME Orvanta)
  set(CPACK_PACKAGE_VENDOR Morvessa)
  set(CPACK_PACKAGE_VERSION ${ORVANTA_VERSION})
  set(CPACK_PACKAGE_FILE_NAME Orvanta-${ORVANTA_VERSION}-win64)
  set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};Orvanta;/")
  set(CPACK_STRIP_FILES ON)
  set(CPACK_GENERATOR ZIP)
  include(CPack)
  return()
endif()

set(ORVANTA_MAINTAINER "Morvessa <morvessa@users.noreply.github.com>" CACHE STRING
    "Maintainer field of the Debian package")
set(package_files ${CMAKE_BINARY_DIR}/package)

install(TARGETS Orvanta RUNTIME DESTINATION bin COMPONENT System EXCLUDE_FROM_ALL)
# The command is the lower-case name every Linux user types; the built file stays Orvanta.
install(CODE [[
  file(RENAME "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/bin/Orvanta" "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/bin/orvanta")
]] COMPONENT System EXCLUDE_FROM_ALL)

# The desktop entry of the portable folder, naming the command and the themed icon instead.
file(READ ${PROJECT_SOURCE_DIR}/resources/orvanta.desktop entry)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/resources/orvanta.desktop)
string(REGEX REPLACE "\nExec=[^\n]*" "\nExec=orvanta" entry "${entry}")
string(REGEX REPLACE "\nIcon=[^\n]*" "\nIcon=${ORVANTA_APP_ID}" entry "${entry}")
# Qt names the windows' class after the command: lets docks match them to this entry.
string(APPEND entry "StartupWMClass=orvanta\n")
file(CONFIGURE OUTPUT ${package_files}/${ORVANTA_APP_ID}.desktop CONTENT "${entry}" @ONLY)
install(FILES ${package_files}/${ORVANTA_APP_ID}.desktop DESTINATION share/applications COMPONENT System EXCLUDE_FROM_ALL)
install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/orvanta.svg DESTINATION share/icons/hicolor/scalable/apps
        RENAME ${ORVANTA_APP_ID}.svg COMPONENT System EXCLUDE_FROM_ALL)

# The static FFmpeg inside the program is deliberate; lintian is told so.
if(ORVANTA_FFMPEG_TRIMMED)
  install(FILES ${PROJECT_SOURCE_DIR}/resources/package/lintian-overrides DESTINATION share/lintian/overrides
          RENAME orvanta COMPONENT System EXCLUDE_FROM_ALL)
endif()

# AppStream: what software centres show. The release date is this version's build day.
string(TIMESTAMP ORVANTA_RELEASE_DATE "%Y-%m-%d" UTC)
string(TIMESTAMP ORVANTA_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file(${PROJECT_SOURCE_DIR}/resources/package/metainfo.xml.in
               ${package_files}/${ORVANTA_APP_ID}.metainfo.xml @ONLY)
install(FILES ${package_files}/${ORVANTA_APP_ID}.metainfo.xml DESTINATION share/metainfo COMPONENT System EXCLUDE_FROM_ALL)

# Debian wants a copyright file and a compressed changelog in the package's doc folder, and
# a manual page for every command.
configure_file(${PROJECT_SOURCE_DIR}/resources/package/changelog.in ${package_files}/changelog @ONLY)
install(FILES ${PROJECT_SOURCE_DIR}/resources/package/copyright DESTINATION share/doc/orvanta COMPONENT System EXCLUDE_FROM_ALL)
install(CODE "
  set(share \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/share\")
  file(MAKE_DIRECTORY \"\${share}/man/man1\")
  # -n: no name or time stamp inside, so the same text packs to the same bytes.
  foreach(pair \"${package_files}/changelog|doc/orvanta/changelog.gz\"
               \"${PROJECT_SOURCE_DIR}/resources/package/orvanta.1|man/man1/orvanta.1.gz\")
    string(REPLACE \"|\" \";\" pair \"\${pair}\")
    list(GET pair 0 from)
    list(GET pair 1 to)
    execute_process(COMMAND gzip -9n -c \"\${from}\" OUTPUT_FILE \"\${share}/\${to}\" RESULT_VARIABLE packed)
    if(NOT packed EQUAL 0)
      message(FATAL_ERROR \"gzip of \${from} failed\")
    endif()
  endforeach()
" COMPONENT System EXCLUDE_FROM_ALL)

set(CPACK_PACKAGE_NAME orvanta)
set(CPACK_PACKAGE_VENDOR Morvessa)
set(CPACK_PACKAGE_VERSION ${ORVANTA_VERSION})
set(CPACK_PACKAGE_CONTACT "${ORVANTA_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "small desktop internet-radio client")
set(CPACK_PACKAGE_DESCRIPTION
    "Orvanta keeps a list of named internet radio stations and plays one with a\n"
    "visible buffering phase. It shows the station's name, bitrate, genre, homepage\n"
    "and current title, draws a live spectrum, and is controlled from the tray or a\n"
    "small desktop widget. It plays MP3, AAC, Ogg Vorbis and Opus streams and M3U\n"
    "and PLS playlists.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGE_HOMEPAGE_URL "${ORVANTA_HOMEPAGE}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# Only the system layout goes into the package.
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};System;/")
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, so dpkg-shlibdeps cannot see them: Qt's X11/Wayland platform plugins.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
include(CPack)
