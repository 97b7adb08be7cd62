/*
 * Answers engine calls from a script that the test fills in and logs most of them as text in
 * `calls`. A stream call takes `mutex_`, records itself, then goes through `Check`, which looks
 * the handle up in `alive_` and sets `lastError` for a later `BASS_ErrorGetCode`. Creation adds a
 * handle to `alive_`; freeing, stopping, `EndStream` and `BASS_Free` remove it. A delayed creation
 * sleeps on `cancelCv_` until its delay ends or another thread raises `cancels_` or `answers_`.
 * `BASS_FILEPOS_END` queries drive the buffering script, so they have to come before the other
 * position queries of a pass.
 */
#include "support/fake_engine.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace orvanta::testing {
namespace {

std::string Str(QWORD v) {
  return std::to_string(v);
}

std::string FloatText(float v) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", static_cast<double>(v));
  return text;
}

std::string Hex(DWORD v) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", v);
  return text;
}

}  // namespace

// {"a", "b"} becomes the five bytes a, NUL, b, NUL, NUL; an empty list gives a single NUL.
std::string HeaderBlock(const std::vector<std::string>& lines) {
  std::string block;
  for (const std::string& line : lines) {
    block += line;
    block.push_back('\0');
  }
  block.push_back('\0');
  return block;
}

// A second hook for the same pass replaces the first.
void FakeEngine::OnPass(int pass, std::function<void()> hook) {
  hooks_[pass] = std::move(hook);
}

std::vector<std::string> FakeEngine::CallsStartingWith(const std::string& prefix) const {
  std::vector<std::string> found;
  for (const std::string& call : calls) {
    // With start position 0, rfind can match only at the beginning of the call, so a prefix found
    // later in the text does not count.
    if (call.rfind(prefix, 0) == 0) found.push_back(call);
  }
  return found;
}

bool FakeEngine::IsAlive(HSTREAM handle) const {
  return alive_.count(handle) != 0;
}

void FakeEngine::EndStream(HSTREAM handle) {
  std::lock_guard lock(mutex_);
  alive_.erase(handle);
}

// A forced code replaces only the code; reason and attempts still come from the last creation.
AudioEngine::CreateFailure FakeEngine::LastCreateFailure() {
  std::lock_guard lock(mutex_);
  return {forcedErrorCode.value_or(lastCreate_.code), lastCreate_.reason, lastCreate_.attempts};
}

// Raises a counter instead of setting a flag, so nothing needs resetting: a creation that starts
// later takes the new value as its baseline and waits out its own delay.
void FakeEngine::AnswerPendingCreates() {
  {
    std::lock_guard lock(mutex_);
    ++answers_;
  }
  cancelCv_.notify_all();
}

void FakeEngine::CancelPendingCreates() {
  {
    std::lock_guard lock(mutex_);
    ++cancels_;
    // Each waiting creation counts once, however many cancels reach it.
    for (auto& [id, counted] : waitingCreates_) {
      // The entry stays in the map until its worker wakes and gets the lock back, so a second
      // cancel can still find it here.
      if (!counted) ++cancelledCreates;
      counted = true;
    }
  }
  cancelCv_.notify_all();
}

// The caller holds `mutex_`. Success also overwrites `lastError`, so a caller with a more specific
// error must set it after this call.
bool FakeEngine::Check(HSTREAM handle) {
  const bool alive = IsAlive(handle);
  lastError = alive ? BASS_OK : BASS_ERROR_HANDLE;
  return alive;
}

// Needs a live handle, because `alive_.at` throws otherwise. With three passes, 0 or 1 started
// gives index 0, 2 gives index 1, and 5 gives min(4, 2) = 2, the last one. An empty list for the
// handle does not fall back to `defaultPasses` but yields `kNone`.
const FilePass& FakeEngine::CurrentPass(HSTREAM handle) const {
  const auto script = passes.find(handle);
  const std::vector<FilePass>& list = script != passes.end() ? script->second : defaultPasses;
  // Static because the function returns a reference.
  static const FilePass kNone{};
  if (list.empty()) return kNone;
  const int started = alive_.at(handle);
  const std::size_t index = started <= 0 ? 0 : static_cast<std::size_t>(started - 1);
  return list[std::min(index, list.size() - 1)];
}

DWORD FakeEngine::BASS_GetVersion() {
  std::lock_guard lock(mutex_);
  calls.push_back("GetVersion()");
  return version;
}

bool FakeEngine::BASS_Init(int device, DWORD freq, DWORD flags, void* win, const void* clsid) {
  std::lock_guard lock(mutex_);
  calls.push_back("Init(" + std::to_string(device) + "," + Str(freq) + "," + Str(flags) + "," +
                  (win != nullptr ? "win" : "null") + "," + (clsid != nullptr ? "clsid" : "null") + ")");
  lastError = initResult ? BASS_OK : initError;
  return initResult;
}

bool FakeEngine::BASS_SetConfig(DWORD option, DWORD value) {
  std::lock_guard lock(mutex_);
  calls.push_back("SetConfig(" + Str(option) + "," + Str(value) + ")");
  lastError = BASS_OK;
  return true;
}

HSTREAM FakeEngine::BASS_StreamCreateURL(const void* url, DWORD offset, DWORD flags, void*, void*) {
  QString text;
  // The flag decides how the untyped pointer is read: UTF-16 with BASS_UNICODE, UTF-8 without.
  if ((flags & BASS_UNICODE) != 0) {
    text = QString::fromUtf16(static_cast<const char16_t*>(url));
  } else {
    text = QString::fromUtf8(static_cast<const char*>(url));
  }
  std::unique_lock lock(mutex_);
  calls.push_back("StreamCreateURL(" + text.toStdString() + "," + Str(offset) + "," + Hex(flags) + ")");
  // Taken under the same lock as the log entry, so a cancel sent once the call is visible in
  // `calls` is noticed, while earlier cancels have no effect.
  const int cancelsBefore = cancels_;
  const int answersBefore = answers_;
  if (createDelayMs > 0) {
    const int id = ++createIds_;
    waitingCreates_[id] = false;
    // The wait releases the lock, which lets other engine calls, cancels and answers in. The
    // predicate compares counters, so a spurious wakeup goes back to waiting.
    cancelCv_.wait_for(lock, std::chrono::milliseconds(createDelayMs.load()),
                       [&] { return cancels_ != cancelsBefore || answers_ != answersBefore; });
    waitingCreates_.erase(id);
  }
  // Tested before the script is read: a cancelled creation leaves its scripted result queued for
  // the next one, and a cancel wins over an answer that arrived in the same wait.
  if (cancels_ != cancelsBefore) {
    lastCreate_ = {BASS_ERROR_FILEOPEN, "Cancelled.", {}};
    lastError = BASS_ERROR_FILEOPEN;
    return 0;
  }
  CreateResult result{nextHandle_, BASS_OK};
  if (!createResults.empty()) {
    result = createResults.front();
    createResults.pop_front();
  }
  // A success also clears the reason and attempts left by an earlier failure.
  lastCreate_ = {result.handle == 0 ? result.error : BASS_OK, result.handle == 0 ? result.reason : "",
                 result.handle == 0 ? result.attempts : std::vector<Attempt>{}};
  if (result.handle == 0) {
    lastError = result.error;
    return 0;
  }
  // Keeps fresh handles clear of scripted ones: after a scripted 250 the next fresh handle is 251,
  // while a scripted 50 leaves the counter alone.
  if (result.handle >= nextHandle_) nextHandle_ = result.handle + 1;
  alive_[result.handle] = 0;
  lastError = BASS_OK;
  return result.handle;
}

// Logged before the check, so a call on a dead handle still shows up in `calls`.
bool FakeEngine::BASS_StreamFree(HSTREAM handle) {
  std::lock_guard lock(mutex_);
  calls.push_back("StreamFree(" + Str(handle) + ")");
  if (!Check(handle)) return false;
  alive_.erase(handle);
  return true;
}

bool FakeEngine::BASS_ChannelSetAttribute(DWORD handle, DWORD attrib, float value) {
  std::lock_guard lock(mutex_);
  calls.push_back("ChannelSetAttribute(" + Str(handle) + "," + Str(attrib) + "," + FloatText(value) + ")");
  return Check(handle);
}

QWORD FakeEngine::BASS_StreamGetFilePosition(HSTREAM handle, DWORD mode) {
  std::lock_guard lock(mutex_);
  calls.push_back("StreamGetFilePosition(" + Str(handle) + "," + Str(mode) + ")");
  if (!Check(handle)) return kFilePosError;
  // Must run before `CurrentPass` below, so that the END answer already belongs to the new pass.
  if (mode == BASS_FILEPOS_END) {
    ++alive_[handle];
    ++passCount;
    const auto hook = hooks_.find(passCount);
    if (hook != hooks_.end()) {
      // Queued even when the caller is on the application's thread, so the hook runs after this
      // call has returned and released the lock.
      QMetaObject::invokeMethod(QCoreApplication::instance(), hook->second, Qt::QueuedConnection);
    }
  }
  const FilePass& pass = CurrentPass(handle);
  switch (mode) {
    case BASS_FILEPOS_END:
      return pass.end;
    case BASS_FILEPOS_BUFFER:
      return pass.buffer;
    case BASS_FILEPOS_CONNECTED:
      return pass.connected;
    default:
      lastError = BASS_ERROR_ILLPARAM;
      return kFilePosError;
  }
}

bool FakeEngine::BASS_ChannelPlay(DWORD handle, bool restart) {
  std::lock_guard lock(mutex_);
  calls.push_back("ChannelPlay(" + Str(handle) + "," + (restart ? "1" : "0") + ")");
  return Check(handle);
}

bool FakeEngine::BASS_ChannelPause(DWORD handle) {
  std::lock_guard lock(mutex_);
  calls.push_back("ChannelPause(" + Str(handle) + ")");
  return Check(handle);
}

bool FakeEngine::BASS_ChannelStop(DWORD handle) {
  std::lock_guard lock(mutex_);
  calls.push_back("ChannelStop(" + Str(handle) + ")");
  if (!Check(handle)) return false;
  alive_.erase(handle);  // auto-free once stopped
  return true;
}

// `text` stays null for a handle without tags or an unknown kind; both end in BASS_ERROR_NOTAVAIL,
// as does a tag left unset.
const char* FakeEngine::BASS_ChannelGetTags(DWORD handle, DWORD kind) {
  std::lock_guard lock(mutex_);
  calls.push_back("ChannelGetTags(" + Str(handle) + "," + Str(kind) + ")");
  if (!Check(handle)) return nullptr;
  const auto found = tags.find(handle);
  const std::optional<std::string>* text = nullptr;
  if (found != tags.end()) {
    if (kind == BASS_TAG_META) text = &found->second.meta;
    if (kind == BASS_TAG_ICY) text = &found->second.icy;
    if (kind == BASS_TAG_HTTP) text = &found->second.http;
  }
  if (text == nullptr || !text->has_value()) {
    lastError = BASS_ERROR_NOTAVAIL;
    return nullptr;
  }
  // Points into `tags`, so it holds only until the test changes that entry.
  return (*text)->c_str();
}

// `length` is only logged. 512 floats, 2048 bytes, are written each time, so the buffer must have
// that room; a shorter `fft` is padded with zeros and a longer one cut.
DWORD FakeEngine::BASS_ChannelGetData(DWORD handle, void* buffer, DWORD length) {
  std::lock_guard lock(mutex_);
  calls.push_back("ChannelGetData(" + Str(handle) + "," + Hex(length) + ")");
  if (!Check(handle)) return kDataError;
  std::vector<float> values = fft;
  values.resize(512, 0.0f);
  std::memcpy(buffer, values.data(), values.size() * sizeof(float));
  return static_cast<DWORD>(values.size() * sizeof(float));
}

// Reading the code does not reset it, so repeated queries give the same answer.
int FakeEngine::BASS_ErrorGetCode() {
  std::lock_guard lock(mutex_);
  calls.push_back("ErrorGetCode()");
  return forcedErrorCode.value_or(lastError);
}

void FakeEngine::SetNetworkAvailable(bool available) {
  std::lock_guard lock(mutex_);
  calls.push_back(std::string("SetNetworkAvailable(") + (available ? "1" : "0") + ")");
}

void FakeEngine::SetNormalize(bool on) {
  std::lock_guard lock(mutex_);
  normalize = on;
}

void FakeEngine::SetStationGains(const std::map<std::string, double>& gains) {
  std::lock_guard lock(mutex_);
  stationGains = gains;
}

std::map<std::string, double> FakeEngine::StationGains() {
  std::lock_guard lock(mutex_);
  return stationGains;
}

// Reports whether the handle is alive without touching `lastError`.
bool FakeEngine::ReconnectNow(DWORD handle) {
  std::lock_guard lock(mutex_);
  calls.push_back("ReconnectNow(" + std::to_string(handle) + ")");
  return alive_.count(handle) != 0;
}

// `nextHandle_` and `passCount` carry on, so fresh handles do not repeat old numbers.
bool FakeEngine::BASS_Free() {
  std::lock_guard lock(mutex_);
  calls.push_back("Free()");
  alive_.clear();
  lastError = BASS_OK;
  return true;
}

}  // namespace orvanta::testing
