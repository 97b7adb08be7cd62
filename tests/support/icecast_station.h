#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "process.h"
#include "temp_dir.h"

namespace orvanta::testing {

// A real radio station on 127.0.0.1: an icecast2 server on a free port with its own
// configuration in a temporary folder, and an ffmpeg source sending a sine tone (or, for
// people listening, a chord progression) to one mount. Everything it started ends with the object, also when a test fails.
//
//   IcecastStation station({.toneHz = 1000, .name = "Tone FM"});
//   player.play(station.url());           // http://127.0.0.1:PORT/radio.mp3
//   station.setTitle("Artist - Song");     // ICY StreamTitle of the mount
//   station.restart();                     // server down and up on the same port, source again
class IcecastStation {
 public:
  enum class Codec { Mp3, Vorbis, Opus, Aac };
  // Tone: a sine at toneHz, for measuring. Chords: C-G-Am-F, a chord every 2 s, for the ear.
  enum class Signal { Tone, Chords };

  struct Options {
    double toneHz = 440.0;
    Signal signal = Signal::Tone;
    int sampleRate = 44100;  // Opus is always sent at 48000
    int channels = 2;
    Codec codec = Codec::Mp3;
    int bitrateKbps = 128;
    std::string name = "Orvanta Test Radio";
    std::string genre = "Test Tones";
    std::string url = "http://127.0.0.1/orvanta-test";
    std::string description = "A sine tone for tests";
    // Set as StreamTitle once the mount is live; empty: none.
    std::string initialTitle{};
    // Character set of StreamTitle bytes on the wire for MP3/AAC mounts; titles given to
    // setTitle() are UTF-8 and icecast converts them ("ISO8859-1" is icecast's own default).
    std::string titleCharset = "UTF-8";
    // Empty: "/radio" plus the codec's usual extension (.mp3, .ogg, .opus, .aac).
    std::string mount{};
    // Bytes of backlog the mount sends a new listener at once; empty: icecast's default
    // (64 KiB), 0: none, every byte arrives in real time.
    std::optional<int> burstBytes{};
    // Start server and source in the constructor and wait until the mount is live.
    bool start = true;
  };

  static constexpr std::chrono::milliseconds kStartTimeout{15000};

  IcecastStation();
  explicit IcecastStation(Options options);
  ~IcecastStation();
  IcecastStation(const IcecastStation&) = delete;
  IcecastStation& operator=(const IcecastStation&) = delete;

  unsigned short port() const noexcept { return port_; }
  const std::string& mount() const noexcept { return mount_; }
  std::string url() const;
  const std::string& contentType() const noexcept { return contentType_; }
  const std::string& adminPassword() const noexcept { return adminPassword_; }
  const std::string& sourcePassword() const noexcept { return sourcePassword_; }

  // Server and source; waits until the mount answers with audio (throws otherwise).
  void start();
  void stop();
  // Server alone; startServer() also starts the source again if it had been started.
  void startServer();
  void stopServer();
  void startSource();
  void stopSource();
  // The server goes down and comes back on the same port, then the source reconnects.
  void restart();

  bool serverRunning();
  bool sourceRunning();
  // True once a GET of the mount answers 200 with audio bytes.
  bool waitUntilLive(std::chrono::milliseconds timeout = kStartTimeout);

  // Changes the mount's StreamTitle through the admin interface (throws on refusal).
  // Ogg mounts carry no ICY metadata (no icy-metaint): icecast accepts the call, but
  // listeners see nothing; their titles live in the stream's own comments.
  void setTitle(const std::string& title);

  // Server and source output so far, for failure messages.
  std::string diagnostics() const;

 private:
  // The server alone, waiting for its port; startServer() also brings the source back.
  void launchServer();

  Options options_;
  std::unique_ptr<TempDir> dir_;
  unsigned short port_ = 0;
  std::string mount_;
  std::string contentType_;
  std::string sourcePassword_;
  std::string adminPassword_;
  std::optional<uid_t> runUid_;
  std::optional<gid_t> runGid_;
  std::unique_ptr<ChildProcess> server_;
  std::unique_ptr<ChildProcess> source_;
  bool sourceWanted_ = false;
  std::string title_;  // applied again when the source comes back
};

}  // namespace orvanta::testing
