#pragma once
// The engine interface the rest of the program calls: the classic streaming-audio
// API (constants, numbers and operations), implemented by our own engine
// (engine/stream_engine.h) and by a scripted fake in the tests.
//
// Every call comes from the user-interface thread. Handles are 32-bit unsigned, 0 = none.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/errors.h"

namespace orvanta {

using DWORD = std::uint32_t;
using QWORD = std::uint64_t;
using HSTREAM = DWORD;

// Version word: high 16 bits = interface version 2.4.
inline constexpr DWORD BASS_VERSION_WORD = 0x0204;

// BASS_SetConfig options.
inline constexpr DWORD BASS_CONFIG_NET_TIMEOUT = 11;  // connect timeout, ms (default 5000)
inline constexpr DWORD BASS_CONFIG_NET_PREBUF = 15;
inline constexpr DWORD BASS_CONFIG_NET_PLAYLIST = 21;

// BASS_StreamCreateURL flags.
inline constexpr DWORD BASS_STREAM_AUTOFREE = 0x40000;
inline constexpr DWORD BASS_STREAM_BLOCK = 0x100000;
inline constexpr DWORD BASS_STREAM_STATUS = 0x800000;
inline constexpr DWORD BASS_UNICODE = 0x80000000;
inline constexpr DWORD kPlayStreamFlags = 0x80940000;  // the four above, as Play passes them
static_assert(kPlayStreamFlags ==
              (BASS_UNICODE | BASS_STREAM_STATUS | BASS_STREAM_BLOCK | BASS_STREAM_AUTOFREE));
// The output rate the program starts the engine with.
inline constexpr DWORD kEngineOutputRate = 44100;

// BASS_ChannelSetAttribute.
inline constexpr DWORD BASS_ATTRIB_VOL = 2;

// BASS_StreamGetFilePosition modes; the result is all bits set on error.
inline constexpr DWORD BASS_FILEPOS_CURRENT = 0;   // compressed bytes the decoder has taken
inline constexpr DWORD BASS_FILEPOS_DOWNLOAD = 1;  // audio bytes received so far
inline constexpr DWORD BASS_FILEPOS_END = 2;
inline constexpr DWORD BASS_FILEPOS_CONNECTED = 4;
inline constexpr DWORD BASS_FILEPOS_BUFFER = 5;
inline constexpr QWORD kFilePosError = ~QWORD{0};

// BASS_ChannelGetTags kinds.
inline constexpr DWORD BASS_TAG_HTTP =
    3;  // HTTP response: status line + header lines, each NUL-ended, then an empty one
inline constexpr DWORD BASS_TAG_ICY = 4;   // ICY response, same layout
inline constexpr DWORD BASS_TAG_META = 5;  // the last ICY metadata block, NUL-ended

// BASS_ChannelGetData.
inline constexpr DWORD BASS_DATA_FFT1024 = 0x80000002;  // 512 float magnitudes
inline constexpr DWORD kDataError = 0xFFFFFFFF;

// Error codes (BASS_ErrorGetCode): engine/errors.h.

// Receives a stream's audio bytes as they arrive, ICY metadata blocks removed (recording).
// Called on the stream's download thread: it must not block for long.
class RecordingSink {
 public:
  virtual ~RecordingSink() = default;
  // `metadata` is the ICY block in force for these bytes (empty when none came yet),
  // `contentType` the response's.
  virtual void audio(std::span<const std::uint8_t> bytes, const std::string& metadata,
                     const std::string& contentType) = 0;
  // Streams whose bytes cannot be written as they are (HLS) deliver their decoded audio
  // instead, on the decoder thread: interleaved float at `sampleRate`, with the title
  // block in force for it.
  virtual void decoded(std::span<const float> samples, int sampleRate, int channels, const std::string& metadata) {
    (void)samples;
    (void)sampleRate;
    (void)channels;
    (void)metadata;
  }
};

// Writes decoded audio into an encoded file (for recordings of decoded audio).
class AudioFileWriter {
 public:
  virtual ~AudioFileWriter() = default;
  // Interleaved float samples; false once a write failed (see error()).
  virtual bool write(std::span<const float> interleaved) = 0;
  // Ends the file; false when that or an earlier write failed.
  virtual bool finish() = 0;
  virtual std::string error() const = 0;
};

class AudioEngine {
 public:
  virtual ~AudioEngine() = default;

  virtual DWORD BASS_GetVersion() = 0;
  // device -1 = default output device. `win` is the owner window (unused by our engine).
  virtual bool BASS_Init(int device, DWORD freq, DWORD flags, void* win, const void* clsid) = 0;
  virtual bool BASS_SetConfig(DWORD option, DWORD value) = 0;
  // With BASS_UNICODE in `flags`, `url` points at a NUL-terminated UTF-16 string, otherwise UTF-8.
  // Returns once the connection, the headers and the format are known; 0 on failure.
  virtual HSTREAM BASS_StreamCreateURL(const void* url, DWORD offset, DWORD flags, void* downloadProc,
                                       void* user) = 0;
  virtual bool BASS_StreamFree(HSTREAM handle) = 0;
  virtual bool BASS_ChannelSetAttribute(DWORD handle, DWORD attrib, float value) = 0;
  virtual QWORD BASS_StreamGetFilePosition(HSTREAM handle, DWORD mode) = 0;
  virtual bool BASS_ChannelPlay(DWORD handle, bool restart) = 0;
  virtual bool BASS_ChannelPause(DWORD handle) = 0;
  virtual bool BASS_ChannelStop(DWORD handle) = 0;
  // Null when absent. The text stays valid until the next BASS_ChannelGetTags call of the
  // same kind on the same handle, or until the stream is freed.
  virtual const char* BASS_ChannelGetTags(DWORD handle, DWORD tags) = 0;
  // BASS_DATA_FFT1024 writes 512 floats into `buffer`; returns kDataError on failure.
  virtual DWORD BASS_ChannelGetData(DWORD handle, void* buffer, DWORD length) = 0;
  virtual int BASS_ErrorGetCode() = 0;
  virtual bool BASS_Free() = 0;

  // Beyond the classic set.

  // Why the calling thread's last failed BASS_StreamCreateURL failed: its error code and
  // the reason in plain words (empty when the engine cannot tell). For a station list,
  // `attempts` holds every address it named, in the order tried, each with why it failed;
  // the code and reason are the last one's.
  struct Attempt {
    std::string url;
    std::string reason;
    bool operator==(const Attempt&) const = default;
  };
  struct CreateFailure {
    int code = BASS_OK;
    std::string reason;
    std::vector<Attempt> attempts;
  };
  virtual CreateFailure LastCreateFailure() { return {BASS_ErrorGetCode(), {}, {}}; }
  // Ends every BASS_StreamCreateURL running on another thread at that moment: each
  // returns 0 within milliseconds, with BASS_ERROR_ENDED, and connects nowhere else.
  // Any thread; creations that start afterwards are not affected.
  virtual void CancelPendingCreates() {}
  // A hint before BASS_Init: the first BASS_StreamCreateURL will most likely ask for `url`
  // (UTF-16) with an output of `outputRate` Hz, so the engine may start connecting now and
  // hand that stream over then. Nothing changes for a caller that asks for something else.
  virtual void PrepareStream(const std::u16string& url, DWORD outputRate) {
    (void)url;
    (void)outputRate;
  }
  // Not one of the classic calls: hands the stream's received bytes to `sink` from now on
  // (null: no longer). False with BASS_ERROR_NOTAVAIL where an engine cannot record.
  virtual bool SetRecordingSink(DWORD handle, std::shared_ptr<RecordingSink> sink) {
    (void)handle;
    (void)sink;
    return false;
  }
  // Whether the system says the network is up. While it is down, a stream whose
  // connection dropped waits for it without using up its reconnect attempts.
  virtual void SetNetworkAvailable(bool available) { (void)available; }
  // Connects `handle` afresh at once: ends its reconnect wait, or drops its connection for
  // a new one (another route, or a connection from before an outage). False with
  // BASS_ERROR_HANDLE for an unknown handle.
  virtual bool ReconnectNow(DWORD handle) {
    (void)handle;
    return false;
  }
  // The proxy every connection goes through: "http://host:port" or "socks5h://host:port",
  // optionally with "user:password@"; empty: the usual proxy environment variables.
  // Applies to the streams created afterwards.
  virtual void SetProxy(const std::string& proxy) { (void)proxy; }
};

}  // namespace orvanta
