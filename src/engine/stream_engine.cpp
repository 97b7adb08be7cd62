/*
 * Answers a BASS-style C API for internet radio on top of shared Stream objects and one Mixer.
 * BASS_StreamCreateURL connects through open(), which follows station lists and HLS, then files
 * the finished stream under a handle; the channel calls look that handle up again and drive the
 * stream and the mixer. mutex_ guards the handle table, the mixer pointer and the settings, while
 * connecting, joining threads and shutting streams down in BASS_StreamFree, BASS_ChannelStop and
 * BASS_Free happen outside it. A generation counter cancels creations under way. The last error
 * belongs to the calling thread, and creation notes are looked up by thread.
 */
#include "engine/stream_engine.h"

#include <curl/curl.h>

#include <cmath>
#include <algorithm>
#include <cstring>
#include <thread>
#include <new>
#include <system_error>
#include <vector>

extern "C" {
#include <libavutil/log.h>
}

#include "engine/input/hls_playlist.h"
#include "engine/input/playlist.h"
#include "engine/thread_name.h"
#include "platform/utf_text.h"

namespace orvanta::engine {
namespace {

// A list that names itself (or lists that name each other) must end somewhere.
constexpr int kMaxPlaylistDepth = 3;
// open() counts before it connects, so the twelfth attempt still goes ahead and the thirteenth is
// refused. An HLS address found by reading a list costs two, because it is opened a second time.
constexpr int kMaxOpenAttempts = 12;  // connections per BASS_StreamCreateURL, lists included

// The mask covers the top bit and the lowest four. Whatever a caller sets in the bits between is
// ignored when BASS_ChannelGetData checks the request.
constexpr DWORD kFftSizeMask = 0x8000000F;  // the size bits of a BASS_DATA_FFT request

// The calling thread's last error.
thread_local int tLastError = BASS_OK;
// The notes of the creation running on this thread. Only plain values are thread_local
// here: MinGW runs the destructors of thread_local objects after their storage has been
// freed when a thread ends, which corrupts the heap.
thread_local CreateNotes* tNotes = nullptr;
// The prepared creation's thread: it may connect before BASS_Init, and follows station
// lists as the program asks for.
thread_local bool tPreparing = false;

// One limit for the whole creation: a station list's entries share it.
std::chrono::steady_clock::time_point OpenDeadline(const StreamSettings& settings) {
  return std::chrono::steady_clock::now() + std::chrono::milliseconds(settings.limits.openTimeoutMs);
}

// The function-local static makes the language run the lambda once per process, even if two
// engines are constructed on different threads at the same moment; the second waits until the
// first has finished.
void GlobalInit() {
  // Not thread-safe in libcurl 7.88: once per process, before any handle exists.
  static const bool done = [] {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    // Damaged network streams would flood stderr; failures reach the caller as codes.
    av_log_set_level(AV_LOG_FATAL);
    return true;
  }();
  (void)done;
}

}  // namespace

StreamEngine::StreamEngine() : StreamEngine(EngineOptions{}) {}

// limits_ starts as a copy of the option values and is what BASS_SetConfig and SetProxy change
// later; options_ keeps the values given here.
StreamEngine::StreamEngine(EngineOptions options) : options_(std::move(options)), limits_(options_.limits) {
  GlobalInit();
}

// BASS_Free returns early if BASS_Init never succeeded, so a prepared creation has to be ended
// separately. Destroying a std::thread that is still joinable would terminate the program.
StreamEngine::~StreamEngine() {
  BASS_Free();
  endPrepared();
}

// Returning false lets a bool method write "return fail(code)" in one step. Methods that return a
// handle use "return fail(code), 0" for the same purpose.
bool StreamEngine::fail(int code) noexcept {
  tLastError = code;
  return false;
}

bool StreamEngine::ok() noexcept {
  tLastError = BASS_OK;
  return true;
}

DWORD StreamEngine::BASS_GetVersion() {
  ok();
  return (BASS_VERSION_WORD << 16) | 0x0001;
}

// A non-null mixer_ is what marks the engine as initialised throughout this class. A freq of 0
// means 44100; other values must lie between 8000 and 192000, both included.
bool StreamEngine::BASS_Init(int device, DWORD freq, DWORD /*flags*/, void* /*win*/, const void* /*clsid*/) {
  std::lock_guard lock(mutex_);
  if (mixer_) return fail(BASS_ERROR_ALREADY);
  if (device != -1 && device != 1) return fail(BASS_ERROR_DEVICE);  // -1 and 1: the default output
  if (freq == 0) freq = 44100;
  if (freq < 8000 || freq > 192000) return fail(BASS_ERROR_FORMAT);
  try {
    auto mixer = std::make_unique<Mixer>(options_.sdlDriver, options_.diskOutputPath, static_cast<int>(freq));
    if (!mixer->ok()) return fail(BASS_ERROR_DEVICE);
    // The device may have been chosen by SetOutputDevice before there was a mixer, so the
    // remembered name is applied now.
    if (!outputDevice_.empty()) mixer->setDevice(outputDevice_);
    // The analyser is built before mixer_ is set. If its allocation throws, mixer_ is still null
    // and BASS_Init can simply be called again.
    analyser_ = std::make_unique<SpectrumAnalyser>();
    mixer_ = std::move(mixer);
  } catch (const std::bad_alloc&) {
    return fail(BASS_ERROR_MEM);
  }
  return ok();
}

// Works before BASS_Init as well. Creations copy limits_ when they start, so a new timeout reaches
// only those that begin afterwards.
bool StreamEngine::BASS_SetConfig(DWORD option, DWORD value) {
  std::lock_guard lock(mutex_);
  switch (option) {
    case BASS_CONFIG_NET_TIMEOUT:
      // Zero selects the default, and anything above 600000 ms (ten minutes) is cut to that, which
      // also keeps the DWORD within the range of int. A value of 4000000000 therefore becomes
      // 600000 rather than a negative number.
      limits_.connectTimeoutMs =
          static_cast<int>(std::min<DWORD>(value == 0 ? TimeLimits::kDefaultConnectTimeoutMs : value, 600000));
      return ok();
    case BASS_CONFIG_NET_PREBUF:
      // We never pre-buffer inside creation; the caller's own wait watches the fill.
      return ok();
    case BASS_CONFIG_NET_PLAYLIST:
      playlists_ = value != 0;
      return ok();
    default:
      return fail(BASS_ERROR_ILLTYPE);
  }
}

// The generation check and the insertion share one lock. A cancel therefore either comes first and
// is seen here as a changed generation, or comes later and finds the stream in opening_. Without a
// mixer only the prepared thread may go on.
bool StreamEngine::trackOpening(const std::shared_ptr<Stream>& stream, std::uint64_t generation) {
  std::lock_guard lock(mutex_);
  if (generation != cancelGeneration_ || (!mixer_ && !tPreparing)) return false;
  opening_.insert(stream);
  return true;
}

void StreamEngine::untrackOpening(const std::shared_ptr<Stream>& stream) {
  std::lock_guard lock(mutex_);
  opening_.erase(stream);
}

// The caller holds mutex_. Cancelling the tracked streams interrupts what is connecting now;
// raising the generation also stops a creation that is between two connections, such as two
// entries of a list, because trackOpening then refuses its next stream.
void StreamEngine::cancelOpeningLocked() {
  ++cancelGeneration_;
  for (const auto& stream : opening_) stream->cancel();
}

void StreamEngine::CancelPendingCreates() {
  std::lock_guard lock(mutex_);
  cancelOpeningLocked();
}

// Calls itself for list entries and for HLS. The attempt count, generation and deadline pass
// through all levels, so nesting cannot renew them. Needs tNotes set on the calling thread, since
// failures write their reason there. BASS_ERROR_ENDED as the error means cancelled and makes
// callers stop instead of trying another address.
StreamEngine::Created StreamEngine::open(const std::string& url, int depth, const StreamSettings& settings,
                                         int& attempts, std::uint64_t generation, Clock::time_point deadline,
                                         bool hls) {
  if (!IsHttpUrl(url)) {
    tNotes->reason = "Only http: and https: addresses can be played.";
    return {nullptr, BASS_ERROR_ILLPARAM};
  }
  if (++attempts > kMaxOpenAttempts) {
    tNotes->reason = "Too many playlists and addresses to follow.";
    return {nullptr, BASS_ERROR_FILEFORM};
  }

  auto stream = std::make_shared<Stream>(url, settings, deadline);
  if (!trackOpening(stream, generation)) return {nullptr, BASS_ERROR_ENDED};
  struct Untrack {
    StreamEngine& engine;
    const std::shared_ptr<Stream>& stream;
    ~Untrack() { engine.untrackOpening(stream); }
  } untrack{*this, stream};

  bool playlists = false;
  {
    std::lock_guard lock(mutex_);
    // The prepared thread may run before the program has set BASS_CONFIG_NET_PLAYLIST, so it
    // follows lists regardless. takePrepared checks playlists_ before it hands the result over.
    playlists = playlists_ || tPreparing;
  }
  if (const int result = hls ? stream->connectHls() : stream->connect(); result != BASS_OK) {
    tNotes->reason = stream->failureReason();
    return {nullptr, result};
  }
  // HLS plays whether or not station lists are followed; a list is only read as one.
  if (!hls && stream->isPlaylist() && (playlists || stream->mayBeHls())) {
    std::string text;
    const int listError = stream->readPlaylist(text);
    if (listError == BASS_OK && LooksLikeHls(text)) {
      // The same address is opened again with hls set, which takes connectHls() and skips this
      // whole branch, so it cannot loop. The depth stays as it is because no list entry was
      // followed.
      return open(url, depth, settings, attempts, generation, deadline, true);
    }
    if (!playlists) {
      tNotes->reason = listError != BASS_OK ? stream->failureReason() : "The HLS playlist could not be read.";
      return {nullptr, listError != BASS_OK ? listError : BASS_ERROR_FILEFORM};
    }
    // The address the caller gave has depth 0, so lists at depths 0, 1 and 2 are followed. An
    // entry at depth 3 may still be audio, but not another station list.
    if (depth >= kMaxPlaylistDepth) {
      tNotes->reason = "Playlists nest too deeply.";
      return {nullptr, BASS_ERROR_FILEFORM};
    }
    // A list with no usable entry holds no audio; one cut short says why.
    int lastError = listError != BASS_OK ? listError : BASS_ERROR_FILEFORM;
    // A read error does not end the attempt: entries found in the part that did arrive are still
    // tried below. This reason stands only if there are none.
    tNotes->reason = listError != BASS_OK ? stream->failureReason()
                                         : "The playlist names no station that could be played.";
    // Alternate servers: each entry in turn, all within the one time limit of this creation.
    std::string lastReason = tNotes->reason;
    // Decides what a passed deadline reports. If the time runs out after two of four entries, the
    // error of the second is kept and the last two are noted as not tried. If it runs out before
    // the first, the result is a timeout.
    bool triedOne = false;
    for (const auto& entry : ParsePlaylist(text)) {
      if (Clock::now() >= deadline) {
        tNotes->attempts.push_back({entry, "Not tried: the time limit for starting the station had passed."});
        if (!triedOne) {
          lastError = BASS_ERROR_TIMEOUT;
          lastReason = "Timed out: the time limit passed before the playlist's addresses could be tried.";
        }
        continue;
      }
      triedOne = true;
      // The size is compared after the nested call. If it has grown, the entry was itself a list
      // whose addresses are already noted, and adding the entry too would report the same failure
      // twice.
      const std::size_t listedBefore = tNotes->attempts.size();
      Created created = open(entry, depth + 1, settings, attempts, generation, deadline);
      if (created.stream) return created;
      if (created.error == BASS_ERROR_ENDED) return created;  // cancelled: nothing else is tried
      lastError = created.error;
      lastReason = tNotes->reason;
      // A nested list that was read has listed its own entries.
      if (tNotes->attempts.size() == listedBefore) tNotes->attempts.push_back({entry, tNotes->reason});
    }
    // The nested calls and the early timeout leave different texts behind, so the reason that
    // belongs to lastError is put back before both go to the caller.
    tNotes->reason = lastReason;
    return {nullptr, lastError};
  }
  const int result = stream->openDecoder();
  if (result != BASS_OK) {
    tNotes->reason = stream->failureReason();
    return {nullptr, result};
  }
  return {std::move(stream), BASS_OK};
}

// Blocks until the station is connected or has failed. It takes a snapshot of the settings under
// the lock, connects without it, then locks again to check that the engine was neither freed nor
// cancelled before a handle is given out.
HSTREAM StreamEngine::BASS_StreamCreateURL(const void* url, DWORD offset, DWORD flags, void* downloadProc,
                                           void* /*user*/) {
  CreateNotes notes;
  tNotes = &notes;
  // What this creation found is kept for LastCreateFailure on this thread.
  struct Publish {
    // Being declared before the locks, this object is destroyed after they are released, so
    // keepNotes never runs with mutex_ held. It also covers the early returns, which replaces
    // older notes of this thread.
    StreamEngine& engine;
    CreateNotes& notes;
    ~Publish() {
      tNotes = nullptr;
      engine.keepNotes(std::move(notes));
    }
  } publish{*this, notes};
  StreamSettings settings;
  std::uint64_t generation = 0;
  {
    std::lock_guard lock(mutex_);
    if (!mixer_) return fail(BASS_ERROR_INIT), 0;
    settings.limits = limits_;
    settings.outputRate = mixer_->sampleRate();
    settings.outputChannels = mixer_->channels();
    // Taken under the same lock as the settings. A cancel from here on changes cancelGeneration_
    // and is noticed in trackOpening or in the final check.
    generation = cancelGeneration_;
  }
  reapFinished();
  if (url == nullptr || offset != 0) {
    // The first creation was what the prepared stream was waiting for. As this one fails, the
    // prepared thread is cancelled and joined instead of being left connected.
    endPrepared();
    return fail(BASS_ERROR_ILLPARAM), 0;
  }
  if (downloadProc != nullptr) {
    endPrepared();
    return fail(BASS_ERROR_NOTAVAIL), 0;  // we offer no download callback
  }
  settings.bufferMs = options_.bufferMs;
  settings.rebufferMs = options_.rebufferMs;
  settings.reconnect = options_.reconnect;
  const std::string text = (flags & BASS_UNICODE) != 0 ? Utf16ToUtf8(std::u16string_view(static_cast<const char16_t*>(url)))
                                                       : std::string(static_cast<const char*>(url));
  // May raise generation when it discards a preparation that does not fit, so the open() below has
  // to use the value as it stands after this call.
  std::optional<Created> prepared = takePrepared(text, settings, generation);
  Created created;
  if (prepared) {
    // This may also be a failure: a prepared connection that failed for a reason other than
    // cancelling is reported as it is, without a second try.
    created = std::move(*prepared);
  } else {
    int attempts = 0;
    try {
      created = open(text, 0, settings, attempts, generation, OpenDeadline(settings));
    } catch (const std::bad_alloc&) {
      created = {nullptr, BASS_ERROR_MEM};
    } catch (const std::system_error&) {
      created = {nullptr, BASS_ERROR_MEM};  // no thread could be started
    }
  }

  std::unique_lock lock(mutex_);
  if (!mixer_) return fail(BASS_ERROR_INIT), 0;  // freed meanwhile from another thread
  if (generation != cancelGeneration_) {
    // Cancelled: whatever the interrupted waits reported, the caller asked for this.
    lock.unlock();
    created.stream.reset();
    tNotes->reason = "Cancelled.";
    return fail(BASS_ERROR_ENDED), 0;
  }
  if (!created.stream) return fail(created.error), 0;
  while (nextHandle_ == 0 || streams_.count(nextHandle_) != 0) ++nextHandle_;
  // Zero tells the caller that creation failed, so the loop above passes over it, and over handles
  // still in use once the counter has wrapped around.
  const HSTREAM handle = nextHandle_++;
  // SetNetworkAvailable and SetNormalize reach only streams in the table. Changes made while this
  // one was connecting are caught up here, under the same lock that adds it.
  if (networkDown_) created.stream->setNetworkDown(true);
  // Gains are keyed by the address the caller passed, not by the list entry that finally played.
  // The same text is stored in the Entry, so keepGainLocked writes back under the same key.
  if (const auto gain = stationGains_.find(text); gain != stationGains_.end()) {
    created.stream->setLoudnessStart(gain->second);
  }
  if (normalize_) created.stream->setNormalize(true);
  streams_.emplace(handle, Entry{std::move(created.stream), flags, text});
  ok();
  return handle;
}

// Starts connecting on its own thread before BASS_Init, so that the first BASS_StreamCreateURL can
// take over the result. Does nothing once a mixer exists or while another preparation is held.
void StreamEngine::PrepareStream(const std::u16string& url, DWORD outputRate) {
  std::lock_guard lock(mutex_);
  if (mixer_ || prepared_) return;
  auto prepared = std::make_unique<Prepared>();
  prepared->url = Utf16ToUtf8(url);
  prepared->settings.limits = limits_;
  // takePrepared compares this with the rate the mixer really has. If 44100 was prepared and the
  // mixer runs at 48000, the prepared stream is dropped and the address is opened afresh.
  prepared->settings.outputRate = static_cast<int>(outputRate == 0 ? 44100 : outputRate);
  prepared->settings.outputChannels = 2;  // what the mixer asks the device for
  prepared->settings.bufferMs = options_.bufferMs;
  prepared->settings.rebufferMs = options_.rebufferMs;
  prepared->settings.reconnect = options_.reconnect;
  // The thread works through this raw pointer. It stays valid because moving the unique_ptr does
  // not move the object, and takePrepared and endPrepared join the thread before the object is
  // destroyed.
  Prepared* p = prepared.get();
  const std::uint64_t generation = cancelGeneration_;
  try {
    prepared->thread = std::thread([this, p, generation] {
      NameThisThread("orv-prepare");
      tPreparing = true;
      tNotes = &p->notes;
      int attempts = 0;
      try {
        // Written without a lock. The join in takePrepared is what makes the result and the notes
        // safe to read on the other thread.
        p->result = open(p->url, 0, p->settings, attempts, generation, OpenDeadline(p->settings));
      } catch (const std::exception&) {
        // An exception that left the thread function would terminate the program, so it is turned
        // into an error code here.
        p->result = {nullptr, BASS_ERROR_MEM};
      }
      tNotes = nullptr;
    });
  } catch (const std::system_error&) {
    return;  // no thread: the first creation connects as usual
  }
  prepared_ = std::move(prepared);
}

// Gives the prepared result if it was made for the same address and settings, or nothing if the
// caller has to connect itself. Either way the preparation is used up, and the call waits for its
// thread to end.
std::optional<StreamEngine::Created> StreamEngine::takePrepared(const std::string& url,
                                                               const StreamSettings& settings,
                                                               std::uint64_t& generation) {
  std::unique_ptr<Prepared> prepared;
  bool matches = false;
  {
    std::lock_guard lock(mutex_);
    if (!prepared_) return std::nullopt;
    prepared = std::move(prepared_);
    const StreamSettings& s = prepared->settings;
    matches = prepared->url == url && playlists_ && s.limits == settings.limits &&
              s.outputRate == settings.outputRate && s.outputChannels == settings.outputChannels &&
              s.bufferMs == settings.bufferMs && s.rebufferMs == settings.rebufferMs &&
              s.reconnect == settings.reconnect;
    // Asked for something else: what the prepared creation connects to is not wanted.
    // Nothing else is being created before the first creation.
    if (!matches) {
      // Cancelling raises the counter for everyone. If the caller holds 4 and the counter is 4,
      // both become 5 and its creation continues. If a cancel had already made the counter 5, it
      // becomes 6 while the caller keeps 4, and so still ends as cancelled.
      const bool current = generation == cancelGeneration_;
      cancelOpeningLocked();
      if (current) generation = cancelGeneration_;  // the caller's own creation goes on
    }
  }
  // Joined without the lock: the prepared thread needs mutex_ itself to track and untrack streams,
  // so waiting for it with the lock held would never end.
  prepared->thread.join();
  // A cancelled preparation (a Stop, BASS_Free) leaves the caller's creation to decide.
  if (!matches || prepared->result.error == BASS_ERROR_ENDED) return std::nullopt;
  *tNotes = std::move(prepared->notes);
  return std::move(prepared->result);
}

// Takes mutex_ itself, so it must be called without it. Harmless when nothing is prepared;
// otherwise it cancels through the shared counter and waits for the thread.
void StreamEngine::endPrepared() {
  std::unique_ptr<Prepared> prepared;
  {
    std::lock_guard lock(mutex_);
    if (!prepared_) return;
    prepared = std::move(prepared_);
    cancelOpeningLocked();
  }
  prepared->thread.join();
}

// The caller holds mutex_. A null result has already set the last error. A stream found here also
// means mixer_ is set, because BASS_Free empties both under one lock; the channel methods rely on
// that when they use mixer_ unchecked.
std::shared_ptr<Stream> StreamEngine::find(DWORD handle) {
  auto it = streams_.find(handle);
  if (it == streams_.end()) {
    fail(mixer_ ? BASS_ERROR_HANDLE : BASS_ERROR_INIT);
    return nullptr;
  }
  return it->second.stream;
}

void StreamEngine::release(std::shared_ptr<Stream> stream) {
  if (!stream) return;
  if (mixer_) mixer_->remove(stream.get());
  stream->shutdown();
}

// Streams that have played to their end are noticed here, at the next call, rather than by a
// callback. Those with BASS_STREAM_AUTOFREE lose their handle, so the call that triggered this can
// fail with BASS_ERROR_HANDLE. Takes mutex_, so it must come before the caller's own lock.
void StreamEngine::reapFinished() {
  std::vector<std::shared_ptr<Stream>> done;
  {
    std::lock_guard lock(mutex_);
    for (auto it = streams_.begin(); it != streams_.end();) {
      Stream& s = *it->second.stream;
      if (s.state() == Stream::State::kPlaying && s.playedOut()) {
        s.setState(Stream::State::kStopped);
        if (mixer_) mixer_->remove(&s);
        if ((it->second.flags & BASS_STREAM_AUTOFREE) != 0) {
          // Has to come before the move, since it reads the measured gain from the entry's stream.
          keepGainLocked(it->second);
          done.push_back(std::move(it->second.stream));
          it = streams_.erase(it);
          continue;
        }
      }
      ++it;
    }
  }
  for (auto& stream : done) stream->shutdown();
}

bool StreamEngine::BASS_StreamFree(HSTREAM handle) {
  reapFinished();
  std::shared_ptr<Stream> stream;
  {
    std::lock_guard lock(mutex_);
    stream = find(handle);
    if (!stream) return false;
    keepGainLocked(streams_.at(handle));
    // Once erased, no other call can find the stream. The local shared_ptr keeps it alive for the
    // shutdown, which runs after the lock is released so that other calls need not wait for it.
    streams_.erase(handle);
    if (mixer_) mixer_->remove(stream.get());
  }
  stream->shutdown();
  return ok();
}

bool StreamEngine::BASS_ChannelSetAttribute(DWORD handle, DWORD attrib, float value) {
  reapFinished();
  std::lock_guard lock(mutex_);
  auto stream = find(handle);
  if (!stream) return false;
  if (attrib != BASS_ATTRIB_VOL) return fail(BASS_ERROR_ILLTYPE);
  // Comparisons with NaN are false, so the clamp below would not bring it into range. Ordinary
  // values are limited instead of refused: 1.5 becomes 1.0.
  if (std::isnan(value)) return fail(BASS_ERROR_ILLPARAM);
  stream->setVolume(std::clamp(value, 0.0f, 1.0f));
  return ok();
}

// Zero is a valid answer, for example for an empty buffer, so failures are told apart by
// kFilePosError.
QWORD StreamEngine::BASS_StreamGetFilePosition(HSTREAM handle, DWORD mode) {
  reapFinished();
  std::lock_guard lock(mutex_);
  auto stream = find(handle);
  if (!stream) return kFilePosError;
  QWORD result = 0;
  switch (mode) {
    case BASS_FILEPOS_CURRENT:
      result = stream->decodedBytes();
      break;
    case BASS_FILEPOS_DOWNLOAD:
      result = stream->downloadedBytes();
      break;
    case BASS_FILEPOS_END:
      result = stream->targetBytes();
      break;
    case BASS_FILEPOS_BUFFER:
      result = stream->bufferedBytes();
      break;
    case BASS_FILEPOS_CONNECTED:
      // Non-zero while reconnecting too: the caller's buffering wait keeps waiting.
      result = static_cast<QWORD>(stream->connectionState());
      break;
    default:
      fail(BASS_ERROR_ILLPARAM);
      return kFilePosError;
  }
  ok();
  return result;
}

bool StreamEngine::BASS_ChannelPlay(DWORD handle, bool /*restart*/) {
  reapFinished();
  std::shared_ptr<Stream> stream;
  {
    std::lock_guard lock(mutex_);
    stream = find(handle);
    if (!stream) return false;
    if (stream->playedOut()) return fail(BASS_ERROR_ENDED);
    // A live stream cannot start over: restart plays on from where it is.
    if (!mixer_->add(stream)) return fail(BASS_ERROR_START);
    // Set only after the mixer has accepted the stream, so a failed start leaves the previous
    // state in place.
    stream->setState(Stream::State::kPlaying);
  }
  return ok();
}

bool StreamEngine::BASS_ChannelPause(DWORD handle) {
  reapFinished();
  std::lock_guard lock(mutex_);
  auto stream = find(handle);
  if (!stream) return false;
  // Tested before the general check, which would otherwise report a paused stream as not playing.
  // Pausing takes the stream out of the mixer but keeps its handle, and BASS_ChannelPlay adds it
  // again.
  if (stream->state() == Stream::State::kPaused) return fail(BASS_ERROR_ALREADY);
  if (stream->state() != Stream::State::kPlaying) return fail(BASS_ERROR_NOPLAY);
  stream->setState(Stream::State::kPaused);
  mixer_->remove(stream.get());
  return ok();
}

// Accepts a stream in any state. Without BASS_STREAM_AUTOFREE the handle survives and can be
// played again; with it, stopping also frees the stream.
bool StreamEngine::BASS_ChannelStop(DWORD handle) {
  reapFinished();
  std::shared_ptr<Stream> released;
  {
    std::lock_guard lock(mutex_);
    auto it = streams_.find(handle);
    if (it == streams_.end()) return fail(mixer_ ? BASS_ERROR_HANDLE : BASS_ERROR_INIT);
    it->second.stream->setState(Stream::State::kStopped);
    mixer_->remove(it->second.stream.get());
    if ((it->second.flags & BASS_STREAM_AUTOFREE) != 0) {
      keepGainLocked(it->second);
      released = std::move(it->second.stream);
      streams_.erase(it);
    }
  }
  if (released) released->shutdown();
  return ok();
}

const char* StreamEngine::BASS_ChannelGetTags(DWORD handle, DWORD tags) {
  reapFinished();
  std::lock_guard lock(mutex_);
  auto stream = find(handle);
  if (!stream) return nullptr;
  const char* text = stream->tags(tags);
  if (text == nullptr) {
    fail(BASS_ERROR_NOTAVAIL);
    return nullptr;
  }
  ok();
  return text;
}

DWORD StreamEngine::BASS_ChannelGetData(DWORD handle, void* buffer, DWORD length) {
  reapFinished();
  std::lock_guard lock(mutex_);
  auto stream = find(handle);
  if (!stream) return kDataError;
  // length carries the request code, not the size of the buffer, so the size cannot be checked:
  // the caller must provide room for the whole of spectrum_.
  if (buffer == nullptr || (length & kFftSizeMask) != BASS_DATA_FFT1024) {
    fail(BASS_ERROR_ILLPARAM);
    return kDataError;
  }
  const auto played = stream->lastPlayed();
  // analyser_ and spectrum_ are shared by all handles, which is why the transform and the copy
  // both stay under the lock.
  analyser_->magnitudes(played, spectrum_);
  std::memcpy(buffer, spectrum_.data(), sizeof(spectrum_));
  ok();
  // The result is the amount of sample data the transform covered, in bytes.
  return static_cast<DWORD>(SpectrumAnalyser::kSize * sizeof(float) *
                            static_cast<std::size_t>(mixer_->channels()));
}

int StreamEngine::BASS_ErrorGetCode() {
  return tLastError;
}

// Holds at most one set of notes per thread. New ones go to the end, so the first element is the
// oldest and is the one dropped when the list is full.
void StreamEngine::keepNotes(CreateNotes notes) {
  std::lock_guard lock(notesMutex_);
  const auto self = std::this_thread::get_id();
  std::erase_if(notes_, [&](const auto& kept) { return kept.first == self; });
  // Creation threads come and go: the latest few are plenty for whoever asks after.
  if (notes_.size() >= kKeptNotes) notes_.erase(notes_.begin());
  notes_.emplace_back(self, std::move(notes));
}

// Must be asked on the thread that created the stream, and before its next engine call, because
// the code comes from the thread's current last error. After a success the attempts are left out.
AudioEngine::CreateFailure StreamEngine::LastCreateFailure() {
  std::lock_guard lock(notesMutex_);
  const auto self = std::this_thread::get_id();
  for (const auto& [thread, notes] : notes_) {
    if (thread == self) return {tLastError, notes.reason, tLastError == BASS_OK ? std::vector<Attempt>{} : notes.attempts};
  }
  return {tLastError, {}, {}};
}

// Streams and mixer are moved out under the lock, so other threads get BASS_ERROR_INIT at once
// while the slow teardown goes on without it.
bool StreamEngine::BASS_Free() {
  std::map<HSTREAM, Entry> streams;
  std::unique_ptr<Mixer> mixer;
  {
    std::lock_guard lock(mutex_);
    if (!mixer_) return fail(BASS_ERROR_INIT);
    cancelOpeningLocked();  // creations under way end too (Exit while connecting)
    // Must precede the swap, which leaves streams_ empty.
    for (const auto& [handle, entry] : streams_) keepGainLocked(entry);
    streams.swap(streams_);
    mixer = std::move(mixer_);
  }
  endPrepared();
  // The mixer outlives this loop, so each stream can be taken out of it before being shut down.
  for (auto& [handle, entry] : streams) {
    mixer->remove(entry.stream.get());
    entry.stream->shutdown();
  }
  streams.clear();
  mixer.reset();
  return ok();
}

void StreamEngine::SetNetworkAvailable(bool available) {
  std::lock_guard lock(mutex_);
  networkDown_ = !available;
  for (auto& [handle, entry] : streams_) entry.stream->setNetworkDown(networkDown_);
}

bool StreamEngine::ReconnectNow(DWORD handle) {
  reapFinished();
  std::lock_guard lock(mutex_);
  auto stream = find(handle);
  if (!stream) return false;
  stream->reconnectNow();
  return ok();
}

bool StreamEngine::CanNormalize() { return LoudnessMeter::Available(); }

void StreamEngine::SetNormalize(bool on) {
  std::lock_guard lock(mutex_);
  normalize_ = on;
  for (auto& [handle, entry] : streams_) entry.stream->setNormalize(on);
}

// Replaces the whole table. Streams already playing keep their level; the values serve as a
// starting point for later creations.
void StreamEngine::SetStationGains(const std::map<std::string, double>& gains) {
  std::lock_guard lock(mutex_);
  stationGains_ = gains;
}

std::map<std::string, double> StreamEngine::StationGains() {
  std::lock_guard lock(mutex_);
  // Adds what the running streams have measured so far. If two of them play the same station, the
  // one with the higher handle is written last and wins.
  for (const auto& [handle, entry] : streams_) keepGainLocked(entry);
  return stationGains_;
}

// The caller holds mutex_. A stream without a measurement yet leaves the station's earlier value
// untouched.
void StreamEngine::keepGainLocked(const Entry& entry) {
  if (const auto gain = entry.stream->measuredGainDb()) stationGains_[entry.station] = *gain;
}

void StreamEngine::SetProxy(const std::string& proxy) {
  std::lock_guard lock(mutex_);
  limits_.proxy = proxy;
}

bool StreamEngine::SetRecordingSink(DWORD handle, std::shared_ptr<RecordingSink> sink) {
  reapFinished();
  std::lock_guard lock(mutex_);
  auto stream = find(handle);
  if (!stream) return false;
  if (!stream->setRecordingSink(std::move(sink))) return fail(BASS_ERROR_NOTAVAIL);
  return ok();
}

std::vector<std::string> StreamEngine::OutputDevices() {
  std::lock_guard lock(mutex_);
  return mixer_ ? mixer_->deviceNames() : std::vector<std::string>{};
}

// The name is kept even without a mixer, and BASS_Init applies it again after a BASS_Free.
void StreamEngine::SetOutputDevice(const std::string& name) {
  std::lock_guard lock(mutex_);
  outputDevice_ = name;
  if (mixer_) mixer_->setDevice(name);
}

OutputDeviceControl::Change StreamEngine::FollowOutputDevice() {
  std::lock_guard lock(mutex_);
  if (!mixer_) return Change::kNone;
  switch (mixer_->followDevice()) {
    case Mixer::DeviceChange::kFellBack:
      return Change::kFellBack;
    case Mixer::DeviceChange::kRestored:
      return Change::kRestored;
    case Mixer::DeviceChange::kNone:
      break;
  }
  return Change::kNone;
}

// Unlike the BASS calls, this neither reaps finished streams nor resets the last error on success;
// an unknown handle does set it.
std::optional<StreamTimes> StreamEngine::streamTimes(HSTREAM handle) {
  std::lock_guard lock(mutex_);
  auto stream = find(handle);
  if (!stream) return std::nullopt;
  return stream->times();
}

std::optional<StreamFormat> StreamEngine::streamFormat(HSTREAM handle) {
  std::lock_guard lock(mutex_);
  auto stream = find(handle);
  if (!stream) return std::nullopt;
  return stream->format();
}

int StreamEngine::outputRate() {
  std::lock_guard lock(mutex_);
  return mixer_ ? mixer_->sampleRate() : 0;
}

bool StreamEngine::outputOpen() {
  std::lock_guard lock(mutex_);
  return mixer_ && mixer_->deviceOpen();
}

}  // namespace orvanta::engine
