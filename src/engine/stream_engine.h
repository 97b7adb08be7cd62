#pragma once
// Our audio engine: network streams decoded with FFmpeg and played through SDL2.
//
// Threads: the interface is called from the user-interface thread; a stream may be
// created on another thread meanwhile (so the window keeps running). Each stream runs a
// download and a decoder thread, SDL runs the output callback. `mutex_` guards the
// handle table, the device and the creations in progress; it is never held while a
// stream is being created (which blocks on the network), and never taken by the audio
// callback. The last error code belongs to the calling thread, so a creation on another
// thread never changes the caller's code.
//
// Cancelling: streams being created are listed in `opening_` (under `mutex_`).
// CancelPendingCreates() cancels each of them and counts a generation; a creation that
// began before that count returns 0 with BASS_ERROR_ENDED (after BASS_Free, which
// cancels the same way: BASS_ERROR_INIT), joins its stream's threads on its own thread
// and connects nowhere else. Creations that begin afterwards are not affected.
#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/analysis/spectrum_analyser.h"
#include "engine/audio_engine.h"
#include "engine/loudness_control.h"
#include "engine/output_device_control.h"
#include "engine/stream.h"

namespace orvanta::engine {

struct EngineOptions {
  // SDL audio driver ("dummy", "disk"); empty = SDL's default device, as the program uses.
  std::string sdlDriver;
  // For the "disk" driver: the raw output file.
  std::string diskOutputPath;
  // Connection and creation limits; connectTimeoutMs is where BASS_CONFIG_NET_TIMEOUT starts.
  TimeLimits limits{};
  // Fill targets in ms of audio: before the first sound, and held for after a dry-out
  // (at least bufferMs); see docs/engine.md, "Start and rebuffer targets".
  int bufferMs = StreamSettings::kDefaultBufferMs;
  int rebufferMs = StreamSettings::kDefaultRebufferMs;
  ReconnectPolicy reconnect{};
};

// Why a creation failed, and the addresses a station list named as its entries were tried.
struct CreateNotes {
  std::string reason;
  std::vector<AudioEngine::Attempt> attempts;
};

class StreamEngine final : public AudioEngine, public OutputDeviceControl, public LoudnessControl {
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
  // Any thread; see "Cancelling" above.
  void CancelPendingCreates() override;
  // Connects on a thread of its own until the first creation takes the stream over (see
  // "Prepared" below); only before BASS_Init, once.
  void PrepareStream(const std::u16string& url, DWORD outputRate) override;
  bool SetRecordingSink(DWORD handle, std::shared_ptr<RecordingSink> sink) override;
  // The playback device (also before BASS_Init: the output starts on it).
  std::vector<std::string> OutputDevices() override;
  void SetOutputDevice(const std::string& name) override;
  Change FollowOutputDevice() override;
  void SetNetworkAvailable(bool available) override;
  bool ReconnectNow(DWORD handle) override;
  // Before PrepareStream, so that an early connection takes the same way.
  void SetProxy(const std::string& proxy) override;
  // Evening out the loudness (also before BASS_Init).
  bool CanNormalize() override;
  void SetNormalize(bool on) override;
  void SetStationGains(const std::map<std::string, double>& gains) override;
  std::map<std::string, double> StationGains() override;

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
    std::string station;  // the address it was created with: its loudness is kept under it
  };
  struct Created {
    std::shared_ptr<Stream> stream;
    int error = BASS_OK;
  };
  // A creation begun before BASS_Init on its own thread, with the settings the program
  // will ask for. The first BASS_StreamCreateURL for the same address and settings waits
  // for it and takes its stream; any other first creation cancels it. The thread writes
  // `result` and `notes`; they are read after it has been joined.
  struct Prepared {
    std::string url;
    StreamSettings settings;
    std::thread thread;
    Created result;
    CreateNotes notes;
  };

  using Clock = std::chrono::steady_clock;
  // With `hls`, `url` has been read as an HLS playlist and plays through the HLS source.
  // Everything it connects to ends by `deadline` unless the format is known.
  Created open(const std::string& url, int depth, const StreamSettings& settings, int& attempts,
               std::uint64_t generation, Clock::time_point deadline, bool hls = false);
  // Registers a stream being created so that CancelPendingCreates() and BASS_Free reach it;
  // false when the creation was cancelled meanwhile.
  bool trackOpening(const std::shared_ptr<Stream>& stream, std::uint64_t generation);
  void untrackOpening(const std::shared_ptr<Stream>& stream);
  void cancelOpeningLocked();                  // mutex_ held
  // Waits for the prepared creation; its stream when it matches `url` and `settings`.
  std::optional<Created> takePrepared(const std::string& url, const StreamSettings& settings,
                                     std::uint64_t& generation);
  void endPrepared();  // cancels and joins it
  std::shared_ptr<Stream> find(DWORD handle);  // mutex_ held; sets HANDLE when absent
  void release(std::shared_ptr<Stream> stream);
  void reapFinished();
  // Keeps what the stream has measured as its station's gain (mutex_ held).
  void keepGainLocked(const Entry& entry);
  bool fail(int code) noexcept;
  bool ok() noexcept;
  // The notes of the calling thread's last creation, for LastCreateFailure.
  void keepNotes(CreateNotes notes);

  const EngineOptions options_;

  std::mutex mutex_;
  std::unique_ptr<Mixer> mixer_;
  std::map<HSTREAM, Entry> streams_;
  std::set<std::shared_ptr<Stream>> opening_;  // creations under way
  std::uint64_t cancelGeneration_ = 0;         // counts cancellations
  HSTREAM nextHandle_ = 1;
  TimeLimits limits_;  // options_.limits with BASS_CONFIG_NET_TIMEOUT applied
  bool playlists_ = false;
  std::string outputDevice_;  // empty: the default
  bool networkDown_ = false;
  bool normalize_ = false;
  std::map<std::string, double> stationGains_;  // dB, by station address
  std::unique_ptr<Prepared> prepared_;
  std::unique_ptr<SpectrumAnalyser> analyser_;
  std::array<float, SpectrumAnalyser::kBins> spectrum_{};

  static constexpr std::size_t kKeptNotes = 8;
  std::mutex notesMutex_;
  std::vector<std::pair<std::thread::id, CreateNotes>> notes_;  // by creating thread, oldest first
};

}  // namespace orvanta::engine
