#pragma once
// The engine's error codes (BASS_ErrorGetCode), each stated once: the constants and
// the name table are both made from this list, so they cannot disagree. Parsers and the
// playback layer include this alone, not the engine interface.
#include <array>
#include <string_view>

// X(name, value): every code the interface defines, in order of value.
#define ORVANTA_ENGINE_ERRORS(X) \
  X(BASS_ERROR_UNKNOWN, -1)      \
  X(BASS_OK, 0)                  \
  X(BASS_ERROR_MEM, 1)           \
  X(BASS_ERROR_FILEOPEN, 2)      \
  X(BASS_ERROR_DRIVER, 3)        \
  X(BASS_ERROR_BUFLOST, 4)       \
  X(BASS_ERROR_HANDLE, 5)        \
  X(BASS_ERROR_FORMAT, 6)        \
  X(BASS_ERROR_POSITION, 7)      \
  X(BASS_ERROR_INIT, 8)          \
  X(BASS_ERROR_START, 9)         \
  X(BASS_ERROR_SSL, 10)          \
  X(BASS_ERROR_ALREADY, 14)      \
  X(BASS_ERROR_NOCHAN, 18)       \
  X(BASS_ERROR_ILLTYPE, 19)      \
  X(BASS_ERROR_ILLPARAM, 20)     \
  X(BASS_ERROR_NO3D, 21)         \
  X(BASS_ERROR_NOEAX, 22)        \
  X(BASS_ERROR_DEVICE, 23)       \
  X(BASS_ERROR_NOPLAY, 24)       \
  X(BASS_ERROR_FREQ, 25)         \
  X(BASS_ERROR_NOTFILE, 27)      \
  X(BASS_ERROR_NOHW, 29)         \
  X(BASS_ERROR_EMPTY, 31)        \
  X(BASS_ERROR_NONET, 32)        \
  X(BASS_ERROR_CREATE, 33)       \
  X(BASS_ERROR_NOFX, 34)         \
  X(BASS_ERROR_NOTAVAIL, 37)     \
  X(BASS_ERROR_DECODE, 38)       \
  X(BASS_ERROR_DX, 39)           \
  X(BASS_ERROR_TIMEOUT, 40)      \
  X(BASS_ERROR_FILEFORM, 41)     \
  X(BASS_ERROR_SPEAKER, 42)      \
  X(BASS_ERROR_VERSION, 43)      \
  X(BASS_ERROR_CODEC, 44)        \
  X(BASS_ERROR_ENDED, 45)        \
  X(BASS_ERROR_BUSY, 46)

namespace orvanta {

#define ORVANTA_ENGINE_ERROR_CONSTANT(name, value) inline constexpr int name = value;
ORVANTA_ENGINE_ERRORS(ORVANTA_ENGINE_ERROR_CONSTANT)
#undef ORVANTA_ENGINE_ERROR_CONSTANT

struct EngineErrorName {
  int code;
  std::string_view name;
};

// Every code with its name, in the order of the list above.
inline constexpr std::array kEngineErrors = {
#define ORVANTA_ENGINE_ERROR_ENTRY(name, value) EngineErrorName{value, #name},
    ORVANTA_ENGINE_ERRORS(ORVANTA_ENGINE_ERROR_ENTRY)
#undef ORVANTA_ENGINE_ERROR_ENTRY
};

}  // namespace orvanta
