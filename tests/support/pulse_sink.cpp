/*
 * Starts a private pulseaudio process, probes it until it answers, and records or plays through it
 * with parec, paplay and pactl. The constructor writes the daemon's script and the client files
 * into dir_ before it spawns the daemon; the client tools find the daemon through serverEnv().
 * Recording progress is judged by the size of the file at recording_, using the rate and channels
 * in options_ that parec was given too. Shut-down ends the recorder before the daemon, and the
 * folder outlives both because dir_ is declared before them.
 */
#include "pulse_sink.h"

#include <sys/stat.h>

#include <fstream>
#include <stdexcept>
#include <thread>

#include "test_user.h"

namespace orvanta::testing {
namespace {

using namespace std::chrono_literals;

constexpr std::uintmax_t kWavHeaderBytes = 44;
// Small capture fragments: the default asks the idle null sink for 2 s blocks.
constexpr const char* kRecordLatencyMs = "50";

}  // namespace

PulseSink::PulseSink() : PulseSink(Options{}) {}

PulseSink::PulseSink(Options options) : options_(std::move(options)) {
  dir_ = std::make_unique<TempDir>("orvanta-pulse");
  const auto& dir = dir_->path();
  socket_ = dir / "native";
  for (const char* sub : {"home", "runtime", "state"}) std::filesystem::create_directory(dir / sub);
  std::filesystem::permissions(dir / "runtime", std::filesystem::perms::owner_all);

  std::ofstream script(dir / "daemon.pa");
  script << "load-module module-null-sink sink_name=" << options_.sinkName << " rate=" << options_.sampleRate
         << " channels=" << options_.channels << "\n"
         << "set-default-sink " << options_.sinkName << "\n"
         << "set-default-source " << options_.sinkName
         << ".monitor\n"
         // Anonymous: the program under test and the test itself may run as other users.
         << "load-module module-native-protocol-unix socket=" << socket_.string() << " auth-anonymous=1\n";
  script.close();
  std::ofstream client(dir / "client.conf");
  client << "autospawn = no\n";
  client.close();
  // Anonymous access needs no cookie, but clients complain when they cannot read one.
  std::ofstream cookie(dir / "cookie", std::ios::binary);
  cookie << std::string(256, '\0');
  cookie.close();
  // close() sets failbit when the final flush fails, so testing the streams after closing them
  // also catches a full disk.
  if (!script || !client || !cookie) throw std::runtime_error("cannot write the PulseAudio configuration");

  // Others must reach the socket inside; the folder belongs to the daemon's user.
  std::filesystem::permissions(dir, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                        std::filesystem::perms::group_exec |
                                        std::filesystem::perms::others_read |
                                        std::filesystem::perms::others_exec);
  const TestUser& user = TestUser::get();
  user.giveOwnership(dir);

  // -n keeps the system's start-up script out, so daemon.pa alone decides which modules load.
  // --daemonize=no keeps the server as our direct child, which running() and the clean-up in
  // ChildProcess rely on, and a negative idle time stops it from quitting while no client is
  // connected.
  SpawnOptions spawn{
      .argv = {"pulseaudio", "-n", "-F", (dir / "daemon.pa").string(), "--daemonize=no",
               "--exit-idle-time=-1", "--use-pid-file=no", "--realtime=no", "--high-priority=no",
               "--log-target=stderr", "--log-level=notice"},
      .env = {{"HOME", (dir / "home").string()},
              {"XDG_RUNTIME_DIR", (dir / "runtime").string()},
              {"XDG_CONFIG_HOME", (dir / "home").string()},
              {"PULSE_RUNTIME_PATH", (dir / "runtime").string()},
              {"PULSE_STATE_PATH", (dir / "state").string()},
              {"PULSE_CLIENTCONFIG", (dir / "client.conf").string()}},
      .stdoutPath = dir / "pulseaudio.stdout",
      .stderrPath = dir / "pulseaudio.stderr",
      .workingDirectory = dir,
  };
  user.applyTo(spawn);
  daemon_ = std::make_unique<ChildProcess>(std::move(spawn));

  // Start-up readiness: the socket exists and pactl gets an answer.
  const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
  // A throw from this loop skips ~PulseSink, but the members already built are still destroyed,
  // which ends the daemon and then removes the folder. The messages read the stderr file before
  // that happens. The deadline is checked after the probe, so a pactl that hangs for its full 10 s
  // can carry the wait past it.
  for (;;) {
    if (!daemon_->running()) throw std::runtime_error("pulseaudio exited\n" + diagnostics());
    if (std::filesystem::exists(socket_) && pactl({"info"}).ok()) break;
    if (std::chrono::steady_clock::now() >= deadline)
      throw std::runtime_error("pulseaudio did not start\n" + diagnostics());
    std::this_thread::sleep_for(50ms);
  }
}

PulseSink::~PulseSink() {
  stop();
}

// Can be called repeatedly: both steps do nothing once their pointer is null. The recorder goes
// first so that parec can finish its file while the server is still there.
void PulseSink::stop() {
  stopRecording();
  daemon_.reset();
}

std::vector<std::pair<std::string, std::string>> PulseSink::serverEnv() const {
  return {{"PULSE_SERVER", serverAddress()},
          {"PULSE_CLIENTCONFIG", (dir_->path() / "client.conf").string()},
          {"PULSE_COOKIE", (dir_->path() / "cookie").string()}};
}

void PulseSink::startRecording(const std::filesystem::path& wavPath) {
  // A recording still in progress is finished first, since there is one recorder_ and one
  // recording_. The path is stored before the spawn because the wait at the end measures that
  // file.
  stopRecording();
  recording_ = wavPath;
  // There is no applyTo() here: parec runs as the test's own user, who must be able to write
  // wavPath, and gets in through the anonymous socket.
  SpawnOptions spawn{
      .argv = {"parec", "--device=" + monitorName(), "--file-format=wav", "--format=s16le",
               "--rate=" + std::to_string(options_.sampleRate),
               "--channels=" + std::to_string(options_.channels),
               std::string("--latency-msec=") + kRecordLatencyMs, wavPath.string()},
      .env = serverEnv(),
      .stderrPath = dir_->path() / "parec.stderr",
  };
  recorder_ = std::make_unique<ChildProcess>(std::move(spawn));
  // Steady once a first tenth of a second has come in small fragments.
  if (!waitUntilRecorded(0.1, 10s)) throw std::runtime_error("parec records nothing\n" + diagnostics());
}

double PulseSink::recordedSeconds() const {
  std::error_code error;
  // Before the first recording the path is empty and file_size reports an error, which counts as 0
  // seconds, like a file that holds no more than the header.
  const auto size = std::filesystem::file_size(recording_, error);
  if (error || size <= kWavHeaderBytes) return 0.0;
  // Two bytes per s16le sample: with 2 channels at 44100 Hz that is 176400 bytes a second, so a
  // file of 17684 bytes, less the 44 of the header, is 0.1 s.
  const double bytesPerSecond = 2.0 * options_.channels * options_.sampleRate;
  return static_cast<double>(size - kWavHeaderBytes) / bytesPerSecond;
}

bool PulseSink::waitUntilRecorded(double seconds, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // The size is looked at before the recorder's state, so audio that is already long enough
    // counts even after parec has ended or stopRecording() was called.
    if (recordedSeconds() >= seconds) return true;
    if (!recorder_ || !recorder_->running()) return false;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    // The file grows in 50 ms fragments; look again at that pace.
    std::this_thread::sleep_for(50ms);
  }
}

void PulseSink::stopRecording() {
  // SIGTERM lets parec finish the WAV header.
  if (recorder_) recorder_->terminate();
  recorder_.reset();
}

void PulseSink::play(const std::filesystem::path& soundFile) {
  // The limit covers the playing time as well: a sound longer than a minute is killed and reported
  // as a failure.
  RunResult result = runProcess(
      {.argv = {"paplay", "--device=" + options_.sinkName, soundFile.string()}, .env = serverEnv()}, 60s);
  if (!result.ok()) throw std::runtime_error("paplay failed: " + result.err);
}

// After a timeout the result has no exit code, so ok() is false and the start-up loop simply tries
// again.
RunResult PulseSink::pactl(const std::vector<std::string>& arguments) {
  SpawnOptions spawn{.argv = {"pactl"}, .env = serverEnv()};
  spawn.argv.insert(spawn.argv.end(), arguments.begin(), arguments.end());
  return runProcess(std::move(spawn), 10s);
}

bool PulseSink::running() {
  return daemon_ && daemon_->running();
}

std::string PulseSink::diagnostics() const {
  const auto& dir = dir_->path();
  return "--- pulseaudio stderr\n" + readFile(dir / "pulseaudio.stderr") + "--- parec stderr\n" +
         readFile(dir / "parec.stderr");
}

}  // namespace orvanta::testing
