# PkgConfig::ORVANTA_FFMPEG: libavformat, libavcodec, libswresample and libavutil.
# Linux by default: the static build of scripts/build-ffmpeg.sh with only the engine's codecs
# (no hundred video and network libraries loaded at start); with ORVANTA_SYSTEM_FFMPEG or on
# Windows (the SDK's DLLs): whatever pkg-config finds.
set(ORVANTA_FFMPEG_COMPONENTS_FILE ${PROJECT_SOURCE_DIR}/scripts/ffmpeg-components.sh)
if(WIN32 OR ORVANTA_SYSTEM_FFMPEG)
  set(ORVANTA_FFMPEG_TRIMMED OFF CACHE INTERNAL "")
  pkg_check_modules(ORVANTA_FFMPEG REQUIRED IMPORTED_TARGET libavformat libavcodec libswresample libavutil)
  return()
endif()

set(ORVANTA_FFMPEG_TRIMMED ON CACHE INTERNAL "")
set(prefix "${ORVANTA_FFMPEG_PREFIX}")
if(prefix STREQUAL "")
  # Prints the folder at once when this machine built it already (the key follows these files).
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
               ${PROJECT_SOURCE_DIR}/scripts/build-ffmpeg.sh ${ORVANTA_FFMPEG_COMPONENTS_FILE})
  message(STATUS "FFmpeg: scripts/build-ffmpeg.sh (the first time builds it, a few minutes)")
  execute_process(COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/build-ffmpeg.sh
                  OUTPUT_VARIABLE out RESULT_VARIABLE built OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT built EQUAL 0)
    message(FATAL_ERROR "scripts/build-ffmpeg.sh failed (see above); -DORVANTA_SYSTEM_FFMPEG=ON links the system's FFmpeg instead")
  endif()
  string(REGEX REPLACE "^.*\n" "" prefix "${out}")
endif()
if(NOT EXISTS "${prefix}/lib/pkgconfig/libavcodec.pc")
  message(FATAL_ERROR "No FFmpeg in ${prefix} (ORVANTA_FFMPEG_PREFIX)")
endif()
message(STATUS "FFmpeg: ${prefix}")
# Only that folder's .pc files: never the system's FFmpeg beside it.
set(saved_path "$ENV{PKG_CONFIG_PATH}")
set(ENV{PKG_CONFIG_PATH} "${prefix}/lib/pkgconfig")
pkg_check_modules(ORVANTA_FFMPEG REQUIRED IMPORTED_TARGET libavformat libavcodec libswresample libavutil)
set(ENV{PKG_CONFIG_PATH} "${saved_path}")
