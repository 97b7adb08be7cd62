#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "process.h"
#include "temp_dir.h"

namespace orvanta::testing {

// A private PulseAudio daemon whose default sink is a null sink, so that a test can
// record exactly what a program played. It runs as the unprivileged test user
// (PulseAudio refuses root) and listens on a socket of its own that any user may use.
//
//   PulseSink pulse;
//   ChildProcess player({.argv = {...}, .env = pulse.serverEnv()});
//   pulse.startRecording(dir / "out.wav");   // returns once samples flow
//   ... play ...
//   pulse.waitUntilRecorded(3.0, 10s);
//   pulse.stopRecording();
//   AudioStats heard = analyzeWav(dir / "out.wav");
class PulseSink {
 public:
  struct Options {
    std::string sinkName = "orvanta_null";
    int sampleRate = 44100;
    int channels = 2;
  };

  static constexpr std::chrono::milliseconds kStartTimeout{15000};

  PulseSink();
  explicit PulseSink(Options options);
  ~PulseSink();
  PulseSink(const PulseSink&) = delete;
  PulseSink& operator=(const PulseSink&) = delete;

  const std::string& sinkName() const noexcept { return options_.sinkName; }
  std::string monitorName() const { return options_.sinkName + ".monitor"; }
  const std::filesystem::path& socketPath() const noexcept { return socket_; }
  // "unix:/tmp/.../native", the value of PULSE_SERVER.
  std::string serverAddress() const { return "unix:" + socket_.string(); }
  // For clients of this daemon: PULSE_SERVER, a client configuration that never spawns
  // a daemon of its own, and a readable cookie (silences a warning).
  std::vector<std::pair<std::string, std::string>> serverEnv() const;

  // Records the sink's monitor into a WAV file (s16le, the sink's rate and channels).
  // Returns once samples arrive steadily: an idle null sink first delivers nothing
  // or blocks of up to 2 s.
  void startRecording(const std::filesystem::path& wavPath);
  // Seconds of audio in the recording so far (from its size).
  double recordedSeconds() const;
  // Waits until the recording holds at least `seconds`; false on timeout.
  bool waitUntilRecorded(double seconds, std::chrono::milliseconds timeout);
  void stopRecording();

  // Plays a sound file into the sink with paplay and waits until it has been played.
  void play(const std::filesystem::path& soundFile);
  // Runs pactl against this daemon.
  RunResult pactl(const std::vector<std::string>& arguments);

  // Ends recording and daemon now (the destructor does it otherwise).
  void stop();
  bool running();
  std::string diagnostics() const;

 private:
  Options options_;
  std::unique_ptr<TempDir> dir_;
  std::filesystem::path socket_;
  std::filesystem::path recording_;
  std::unique_ptr<ChildProcess> daemon_;
  std::unique_ptr<ChildProcess> recorder_;
};

}  // namespace orvanta::testing
