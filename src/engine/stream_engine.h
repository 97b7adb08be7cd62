#pragma once
// Our audio engine: network streams decoded with FFmpeg and played through SDL2.
//
// Threads: the interface is called from the user-interface thread; a stream may be
// created on another thread meanwhile (so the window keeps running), and
// CancelPendingCreates() ends such a creation. Each stream runs a download and a
// decoder thread, SDL runs the output callback. `mutex_` guards the handle table, the
// device and the creations in progress; it is never held while a stream is being
// created (which blocks on the network), and never taken by the audio callback. The
// last error code, as with the classic library, belongs to the calling thread.
// Streams being created are listed in `opening_` (under `mutex_`), so that another thread
// can cancel them.
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/analysis/spectrum_analyser.h"
#include "engine/audio_engine.h"
#include "engine/stream.h"

namespace orvanta::engine {

struct EngineOptions {
  // SDL audio driver ("dummy", "disk"); empty = SDL's default device, as the program uses.
  std::string sdlDriver;
  // For the "disk" driver: the raw output file.
  std::string diskOutputPath;
  // No byte for this long from a server that is streaming: the connection is taken
  // for dead and a new one is made (ms).
  int readStallMs = 6000;
  // Stream creation. Until the format is known, no byte for firstByteTimeoutMs ends it
  // with BASS_ERROR_TIMEOUT (0: the connect timeout, BASS_CONFIG_NET_TIMEOUT); and
  // however the server trickles, creation ends openTimeoutMs after each connection
  // began if the format (or a station list) is not known by then.
  int firstByteTimeoutMs = 0;
  int openTimeoutMs = 10000;
  // Fill target in ms of audio (see docs/engine.md for why 2000).
  int bufferMs = 2000;
  // Reconnecting a dropped endless stream: the first attempt goes at once, then the
  // waits start at reconnectBaseMs and double up to reconnectMaxWaitMs; an outage
  // longer than reconnectLimitMs ends the stream (0: never reconnect).
  int reconnectBaseMs = 1000;
  int reconnectMaxWaitMs = 30000;
  int reconnectLimitMs = 300000;
  // Icecast answers 404 while a mount's source is away (a source or server restart):
  // a 404 this soon after a drop is retried; any other 4xx, or a later 404, ends it.
  int reconnectNotFoundMs = 20000;
};

class StreamEngine final : public AudioEngine {
 public:
  StreamEngine();
  explicit StreamEngine(EngineOptions options);
  ~StreamEngine() override;
  StreamEngine(const StreamEngine&) = delete;
  StreamEngine& operator=(const StreamEngine&) = delete;

  DWORD BASS_GetVersion() override;
  bool BASS_Init(int device, DWORD freq, DWORD flags, void* win, const void* clsid) override;
  bool BASS_SetConfig(DWORD option, DWORD value) override;
  HSTREAM BASS_StreamCreateURL(const void* url, DWORD offset, DWORD flags, void* downloadProc,
                               void* user) override;
  bool BASS_StreamFree(HSTREAM handle) override;
  bool BASS_ChannelSetAttribute(DWORD handle, DWORD attrib, float value) override;
  QWORD BASS_StreamGetFilePosition(HSTREAM handle, DWORD mode) override;
  bool BASS_ChannelPlay(DWORD handle, bool restart) override;
  bool BASS_ChannelPause(DWORD handle) override;
  bool BASS_ChannelStop(DWORD handle) override;
  const char* BASS_ChannelGetTags(DWORD handle, DWORD tags) override;
  DWORD BASS_ChannelGetData(DWORD handle, void* buffer, DWORD length) override;
  int BASS_ErrorGetCode() override;
  bool BASS_Free() override;
  CreateFailure LastCreateFailure() override;
  void CancelPendingCreates() override;

  // Not part of the interface. Ends every BASS_StreamCreateURL under way on other
  // threads at once (the window's Stop while connecting): they return 0 with
  // BASS_ERROR_ENDED and make no further connection. BASS_Free does the same (those
  // creations fail with BASS_ERROR_INIT). Any thread.
  void cancelCreation();
  bool SetRecordingSink(DWORD handle, std::shared_ptr<RecordingSink> sink) override;

  // Not part of the interface: measurements for benchmarks and the command-line tool.
  std::optional<StreamTimes> streamTimes(HSTREAM handle);
  std::optional<StreamFormat> streamFormat(HSTREAM handle);
  // The output's sample rate, 0 before BASS_Init.
  int outputRate();
  // Whether the output device is open; it is closed while nothing plays.
  bool outputOpen();

 private:
  struct Entry {
    std::shared_ptr<Stream> stream;
    DWORD flags = 0;
  };
  struct Created {
    std::shared_ptr<Stream> stream;
    int error = BASS_OK;
  };

  // With `hls`, `url` has been read as an HLS playlist and plays through the HLS source.
  Created open(const std::string& url, int depth, const StreamSettings& settings, int& attempts,
               std::uint64_t generation, bool hls = false);
  // Registers a stream being created so that cancelCreation() and BASS_Free reach it;
  // false when the creation was cancelled meanwhile.
  bool trackOpening(const std::shared_ptr<Stream>& stream, std::uint64_t generation);
  void untrackOpening(const std::shared_ptr<Stream>& stream);
  void cancelOpeningLocked();                  // mutex_ held
  std::shared_ptr<Stream> find(DWORD handle);  // mutex_ held; sets HANDLE when absent
  void release(std::shared_ptr<Stream> stream);
  void reapFinished();
  bool fail(int code) noexcept;
  bool ok() noexcept;

  const EngineOptions options_;

  std::mutex mutex_;
  std::unique_ptr<Mixer> mixer_;
  std::map<HSTREAM, Entry> streams_;
  std::set<std::shared_ptr<Stream>> opening_;  // creations under way
  std::uint64_t cancelGeneration_ = 0;         // counts cancellations
  HSTREAM nextHandle_ = 1;
  int connectTimeoutMs_ = 5000;
  bool playlists_ = false;
  std::unique_ptr<SpectrumAnalyser> analyser_;
  std::array<float, SpectrumAnalyser::kBins> spectrum_{};
};

}  // namespace orvanta::engine
