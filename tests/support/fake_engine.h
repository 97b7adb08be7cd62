#pragma once
// FakeEngine: a scripted AudioEngine for UI tests. A test sets what each call returns and
// reads back every call, with its arguments, in order. The UI calls it from its thread,
// except stream creation, which runs on a worker thread; every call takes one lock.
//
// Streams: BASS_StreamCreateURL takes the next scripted result (a handle or 0 with an error
// code); without one it hands out fresh handles from 100 up. A handle lives until it is freed,
// stopped (streams are auto-free) or BASS_Free. Calls on a dead handle fail with
// BASS_ERROR_HANDLE.
//
// Buffering: each stream walks through its own list of passes; the END query starts a new pass
// and BUFFER and CONNECTED answer from that pass. Past the last pass the last one repeats.
// A hook may be attached to a pass number of the whole run (counted over all streams): it is
// posted to the event loop when that pass starts, so it runs in the wait's next pump, the way
// a click arrives.
#include <QString>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/audio_engine.h"
#include "engine/loudness_control.h"

namespace orvanta::testing {

struct FilePass {
  QWORD end = 100;
  QWORD buffer = 100;
  QWORD connected = 1;
};

struct StreamTags {
  std::optional<std::string> meta;  // BASS_TAG_META
  std::optional<std::string> icy;   // BASS_TAG_ICY: lines joined with '\0', closed by an extra '\0'
  std::optional<std::string> http;  // BASS_TAG_HTTP, same layout
};

// Joins header lines into the NUL-separated layout of BASS_TAG_ICY/HTTP.
std::string HeaderBlock(const std::vector<std::string>& lines);

class FakeEngine : public AudioEngine, public LoudnessControl {
 public:
  // ---- script ----
  DWORD version = 0x02040F00;
  bool initResult = true;
  int initError = BASS_ERROR_DEVICE;
  struct CreateResult {
    HSTREAM handle;
    int error = BASS_OK;
    std::string reason = {};  // LastCreateFailure's reason when it fails
    std::vector<Attempt> attempts = {};  // ... and the station list's addresses tried
  };
  // Stream creation takes this long unless CancelPendingCreates ends it first (then it fails).
  std::atomic<int> createDelayMs{0};
  // The server of every creation waiting out createDelayMs answers now.
  void AnswerPendingCreates();
  std::deque<CreateResult> createResults;  // consumed one per BASS_StreamCreateURL
  std::vector<FilePass> defaultPasses{FilePass{}};
  std::map<HSTREAM, std::vector<FilePass>> passes;  // per handle; else defaultPasses
  std::map<HSTREAM, StreamTags> tags;               // per handle
  std::vector<float> fft;                           // written by BASS_ChannelGetData (512 values)
  std::optional<int> forcedErrorCode;               // BASS_ErrorGetCode answers this when set

  void OnPass(int pass, std::function<void()> hook);  // pass numbers start at 1

  // ---- record ----
  std::vector<std::string> calls;  // e.g. "ChannelPlay(100,0)"
  int passCount = 0;               // END queries on live handles so far
  int lastError = BASS_OK;
  int cancelledCreates = 0;        // creations that CancelPendingCreates ended

  // Calls whose text starts with `prefix`.
  std::vector<std::string> CallsStartingWith(const std::string& prefix) const;
  bool IsAlive(HSTREAM handle) const;
  // The engine releases a stream by itself, as when reconnecting gave up or the stream ended.
  void EndStream(HSTREAM handle);

  // ---- AudioEngine ----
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
  void SetNetworkAvailable(bool available) override;  // recorded as "SetNetworkAvailable(0|1)"
  bool ReconnectNow(DWORD handle) override;           // recorded as "ReconnectNow(<handle>)"

  // ---- LoudnessControl: kept apart from `calls`, read back as set ----
  std::optional<bool> normalize;               // the last SetNormalize
  std::map<std::string, double> stationGains;  // SetStationGains stores, StationGains answers
  bool CanNormalize() override { return true; }
  void SetNormalize(bool on) override;
  void SetStationGains(const std::map<std::string, double>& gains) override;
  std::map<std::string, double> StationGains() override;

 private:
  bool Check(HSTREAM handle);  // sets lastError; true when the handle is alive
  const FilePass& CurrentPass(HSTREAM handle) const;

  std::recursive_mutex mutex_;
  std::condition_variable_any cancelCv_;
  int cancels_ = 0;
  int answers_ = 0;
  int createIds_ = 0;
  std::map<int, bool> waitingCreates_;  // creations waiting out createDelayMs: cancelled yet?
  CreateFailure lastCreate_;
  HSTREAM nextHandle_ = 100;
  std::map<HSTREAM, int> alive_;  // handle -> passes it has started
  std::map<int, std::function<void()>> hooks_;
};

}  // namespace orvanta::testing
