# The portable folder on Windows: Orvanta.exe, the icon, every DLL the program loads from the
# SDK of scripts/build-windows-sdk.sh (found by reading the import tables, not listed by hand),
# and the Qt plugins it needs at run time: the windows platform, the Vista style, Schannel TLS.
install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/orvanta.ico DESTINATION . COMPONENT Orvanta)
if(NOT ORVANTA_WINDOWS_SDK)
  return()
endif()

set(qt_plugins platforms/qwindows.dll styles/qwindowsvistastyle.dll tls/qschannelbackend.dll
               tls/qcertonlybackend.dll)
foreach(plugin IN LISTS qt_plugins)
  get_filename_component(folder ${plugin} DIRECTORY)
  install(FILES ${ORVANTA_WINDOWS_SDK}/plugins/${plugin} DESTINATION ${folder} COMPONENT Orvanta)
endforeach()

find_program(ORVANTA_MINGW_OBJDUMP NAMES ${ORVANTA_MINGW_PREFIX}-objdump REQUIRED)
list(TRANSFORM qt_plugins PREPEND ${ORVANTA_WINDOWS_SDK}/plugins/)
set(ORVANTA_SDK_BIN ${ORVANTA_WINDOWS_SDK}/bin)
# The system's own DLLs are not in the SDK and stay out; everything found there goes in.
install(CODE "
  set(CMAKE_GET_RUNTIME_DEPENDENCIES_PLATFORM windows+pe)
  set(CMAKE_GET_RUNTIME_DEPENDENCIES_TOOL objdump)
  set(CMAKE_GET_RUNTIME_DEPENDENCIES_COMMAND \"${ORVANTA_MINGW_OBJDUMP}\")
  file(GET_RUNTIME_DEPENDENCIES
    EXECUTABLES \"$<TARGET_FILE:Orvanta>\"
    LIBRARIES ${qt_plugins}
    DIRECTORIES \"${ORVANTA_SDK_BIN}\"
    RESOLVED_DEPENDENCIES_VAR found
    UNRESOLVED_DEPENDENCIES_VAR system)
  # Windows names are case-blind and CMake asks for them in lower case: on Linux the SDK's
  # Qt6Core.dll or SDL2.dll is found by comparing lower-cased names.
  file(GLOB sdk_dlls \"${ORVANTA_SDK_BIN}/*.dll\")
  foreach(name IN LISTS system)
    string(TOLOWER \"\${name}\" wanted)
    foreach(candidate IN LISTS sdk_dlls)
      get_filename_component(file_name \"\${candidate}\" NAME)
      string(TOLOWER \"\${file_name}\" lower)
      if(lower STREQUAL wanted)
        list(APPEND found \"\${candidate}\")
      endif()
    endforeach()
  endforeach()
  foreach(dll IN LISTS found)
    file(INSTALL \"\${dll}\" DESTINATION \"\${CMAKE_INSTALL_PREFIX}\")
  endforeach()
" COMPONENT Orvanta)
