# A portable folder: `cmake --install build --prefix ~/Applications/Orvanta` puts the program,
# its desktop entry and its icon side by side. The program keeps Orvanta.ini beside itself
# and allows one running copy per folder, so the folder is the installation; there is no
# bin/ or share/ split.
if(NOT TARGET Orvanta)
  return()
endif()

install(TARGETS Orvanta RUNTIME DESTINATION . COMPONENT Orvanta)
if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/InstallWindows.cmake)
  return()
endif()
install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/orvanta.svg DESTINATION . COMPONENT Orvanta)

# The desktop entry names the folder's own program and icon by absolute path, so it works
# wherever the folder was installed and can be linked into ~/.local/share/applications.
# The prefix is known only at install time (`--prefix`).
set(ORVANTA_DESKTOP_ENTRY ${PROJECT_SOURCE_DIR}/resources/orvanta.desktop)
set(write_entry [[
  set(folder "${CMAKE_INSTALL_PREFIX}")
  # Exec: the path as one argument; inside quotes ", `, $ and \ take a backslash, then the
  # key file doubles every backslash, and % is doubled for field codes.
  set(exec "${folder}/Orvanta")
  if(NOT exec MATCHES "^[A-Za-z0-9/._+-]+$")
    string(REPLACE "\\" "\\\\\\\\" exec "${exec}")
    string(REPLACE "\"" "\\\\\"" exec "${exec}")
    string(REPLACE "`" "\\\\`" exec "${exec}")
    string(REPLACE "$" "\\\\$" exec "${exec}")
    set(exec "\"${exec}\"")
  endif()
  string(REPLACE "%" "%%" exec "${exec}")
  # Icon takes no quoting, only the key file's escapes.
  string(REPLACE "\\" "\\\\" icon "${folder}/orvanta.svg")
  file(READ "@ORVANTA_DESKTOP_ENTRY@" entry)
  # Plain replacement: a regex replacement would eat the backslashes.
  string(REGEX MATCH "\nExec=[^\n]*" old_exec "${entry}")
  string(REPLACE "${old_exec}" "\nExec=${exec}" entry "${entry}")
  string(REGEX MATCH "\nIcon=[^\n]*" old_icon "${entry}")
  string(REPLACE "${old_icon}" "\nIcon=${icon}" entry "${entry}")
  file(WRITE "$ENV{DESTDIR}${folder}/orvanta.desktop" "${entry}")
  message(STATUS "Installing: $ENV{DESTDIR}${folder}/orvanta.desktop")
]])
string(CONFIGURE "${write_entry}" write_entry @ONLY)
install(CODE "${write_entry}" COMPONENT Orvanta)
