/*
 * Runs an icecast2 server and an ffmpeg source as two child processes around one mount, with a
 * generated configuration in a temporary folder. The constructor fixes the port, mount and
 * passwords once, so a restart comes back under the same URL. Starting goes server first, then
 * source, then a probe of the mount until audio arrives, then the title. sourceWanted_ and title_
 * carry the wanted state across a server outage: startServer() reads the first to bring the source
 * back, and startSource() sends the second again.
 */
#include "icecast_station.h"

#include <unistd.h>

#include <fstream>
#include <random>
#include <stdexcept>
#include <thread>

#include "http_probe.h"
#include "test_user.h"

namespace orvanta::testing {
namespace {

using namespace std::chrono_literals;

// Gives 24 hex digits, 96 random bits. That alphabet needs no escaping, so the result goes
// unchanged into the XML configuration and into the user:password part of ffmpeg's icecast URL.
std::string randomPassword() {
  std::random_device device;
  std::uniform_int_distribution<int> digit(0, 15);
  std::string result;
  for (int i = 0; i < 24; ++i) result += "0123456789abcdef"[digit(device)];
  return result;
}

// Works one input character at a time and never rereads its output, so an ampersand it has written
// is not escaped again: "a<b" becomes "a&lt;b". Text that is already escaped would be escaped a
// second time.
std::string xmlEscape(const std::string& text) {
  std::string result;
  for (char c : text) {
    switch (c) {
      case '&':
        result += "&amp;";
        break;
      case '<':
        result += "&lt;";
        break;
      case '>':
        result += "&gt;";
        break;
      case '"':
        result += "&quot;";
        break;
      default:
        result += c;
    }
  }
  return result;
}

// What one codec needs on both sides: the ffmpeg encoder and muxer names, and the content type and
// file extension that the station announces. The pointers refer to string literals, so copies stay
// valid.
struct CodecInfo {
  const char* encoder;
  const char* muxer;
  const char* contentType;
  const char* extension;
};

// Mp3 leaves the switch and shares the final return, so a value outside the enum also gets a
// usable answer. startSource() compares the muxer with "ogg", so a new Ogg codec must keep that
// spelling.
CodecInfo codecInfo(IcecastStation::Codec codec) {
  switch (codec) {
    case IcecastStation::Codec::Vorbis:
      return {"libvorbis", "ogg", "application/ogg", ".ogg"};
    case IcecastStation::Codec::Opus:
      return {"libopus", "ogg", "audio/ogg", ".opus"};
    case IcecastStation::Codec::Aac:
      return {"aac", "adts", "audio/aac", ".aac"};
    case IcecastStation::Codec::Mp3:
      break;
  }
  return {"libmp3lame", "mp3", "audio/mpeg", ".mp3"};
}

// An aevalsrc expression of a soft I-V-vi-IV progression in C: a bass note and three chord
// notes with a few overtones, each chord 2 s with a gentle attack and fade, so chord changes
// never click. Peaks stay near -8 dBFS.
std::string chordsExpression() {
  struct Chord {
    double bass, notes[3];
  };
  static constexpr Chord kChords[] = {{130.81, {261.63, 329.63, 392.00}},  // C
                                      {98.00, {246.94, 293.66, 392.00}},   // G
                                      {110.00, {220.00, 261.63, 329.63}},  // Am
                                      {87.31, {220.00, 261.63, 349.23}}};  // F
  constexpr int kChordCount = static_cast<int>(std::size(kChords));
  // Register 0 holds the chord's index, register 1 the seconds into the chord.
  const auto pick = [&](int voice) {
    // Voice 0 is the bass and voices 1 to 3 are the chord notes, hence the index shifted by one.
    const auto hz = [&](int chord) {
      return std::to_string(voice == 0 ? kChords[chord].bass : kChords[chord].notes[voice - 1]);
    };
    // Builds the nested choice from the inside out. The last chord is the innermost else value,
    // and the loop wraps chords 2, 1 and 0 around it, giving
    // if(eq(ld(0),0),C,if(eq(ld(0),1),G,if(eq(ld(0),2),Am,F))) with frequencies in place of the
    // names.
    std::string e = hz(kChordCount - 1);
    for (int chord = kChordCount - 2; chord >= 0; --chord) {
      e = "if(eq(ld(0)," + std::to_string(chord) + ")," + hz(chord) + "," + e + ")";
    }
    return e;
  };
  std::string voices;
  for (int voice = 0; voice < 4; ++voice) {
    const std::string f = pick(voice);
    // The fundamental plus its second and third harmonics at 0.3 and 0.1. The bass weighs 0.8
    // against 0.55 for a chord note.
    voices += std::string(voices.empty() ? "" : "+") + (voice == 0 ? "0.8" : "0.55") + "*(sin(2*PI*" + f +
              "*t)+0.3*sin(4*PI*" + f + "*t)+0.1*sin(6*PI*" + f + "*t))";
  }
  // Zero at both ends of a chord, which hides the jump in phase when the frequencies change. The
  // first factor rises from 0, the second decays, and the last one falls from 1 to 0 once 1.875 s
  // have passed, because (2-1.875)*8 is 1.
  const std::string envelope = "(1-exp(-6*ld(1)))*exp(-0.5*ld(1))*min(1,(2-ld(1))*8)";
  // The registers must be stored before the envelope and voices load them. At t=5, register 0 gets
  // floor(2.5) mod 4 = 2, the Am chord, and register 1 gets 1, its midpoint.
  return "st(0,mod(floor(t/2)," + std::to_string(kChordCount) + "));st(1,mod(t,2));0.3*" + envelope + "*(" +
         voices + ")";
}

}  // namespace

IcecastStation::IcecastStation() : IcecastStation(Options{}) {}

// The configuration must be complete and owned by the right account before start() launches the
// server. If anything here throws, the destructor does not run, but the members do get destroyed:
// source_ and server_ are declared after dir_, so the children end before the folder object goes.
IcecastStation::IcecastStation(Options options) : options_(std::move(options)) {
  dir_ = std::make_unique<TempDir>("orvanta-icecast");
  // This port normally lies below the range the kernel hands to outgoing connections, so it is
  // unlikely to be taken while restart() has the server down.
  port_ = reserveServerTcpPort();
  const CodecInfo codec = codecInfo(options_.codec);
  mount_ = options_.mount.empty() ? std::string("/radio") + codec.extension : options_.mount;
  // front() needs a non-empty string, which the default above ensures. A mount given as "live"
  // becomes "/live", so url() can append it directly to the port.
  if (mount_.front() != '/') mount_.insert(0, "/");
  contentType_ = codec.contentType;
  sourcePassword_ = randomPassword();
  adminPassword_ = randomPassword();
  title_ = options_.initialTitle;

  // icecast2 will not run as root: as root, run it as the account its package made.
  if (::geteuid() == 0) {
    uid_t uid = 0;
    gid_t gid = 0;
    if (lookupUser("icecast2", uid, gid)) {
      runUid_ = uid;
      runGid_ = gid;
    } else {
      // Without the package's account, the test user stands in. When not running as root both ids
      // stay empty, which means no chown below and no user change in launchServer().
      runUid_ = TestUser::get().uid();
      runGid_ = TestUser::get().gid();
    }
  }

  const auto& dir = dir_->path();
  std::ofstream config(dir / "icecast.xml");
  config
      << "<icecast>\n"
      << "  <location>loopback</location>\n  <admin>test@127.0.0.1</admin>\n"
      << "  <hostname>127.0.0.1</hostname>\n"
      << "  <limits><clients>64</clients><sources>4</sources><source-timeout>10</source-timeout></limits>\n"
      << "  <authentication>\n"
      << "    <source-password>" << sourcePassword_ << "</source-password>\n"
      << "    <relay-password>" << randomPassword() << "</relay-password>\n"
      << "    <admin-user>admin</admin-user>\n"
      << "    <admin-password>" << adminPassword_ << "</admin-password>\n"
      << "  </authentication>\n"
      << "  <listen-socket><port>" << port_
      << "</port><bind-address>127.0.0.1</bind-address></listen-socket>\n"
      << "  <fileserve>1</fileserve>\n"
      << "  <paths>\n"
      << "    <basedir>" << xmlEscape(dir.string()) << "</basedir>\n"
      << "    <logdir>" << xmlEscape(dir.string()) << "</logdir>\n"
      << "    <pidfile>" << xmlEscape((dir / "icecast.pid").string()) << "</pidfile>\n"
      << "    <webroot>/usr/share/icecast2/web</webroot>\n"
      << "    <adminroot>/usr/share/icecast2/admin</adminroot>\n"
      << "  </paths>\n"
      << "  <logging><accesslog>access.log</accesslog><errorlog>error.log</errorlog>"
      << "<loglevel>3</loglevel></logging>\n"
      << "  <mount><mount-name>" << xmlEscape(mount_) << "</mount-name><charset>"
      << xmlEscape(options_.titleCharset) << "</charset>"
      // ffmpeg's icecast output sends no bitrate header, so the mount adds icy-br itself.
      << "<http-headers><header name=\"icy-br\" value=\"" << options_.bitrateKbps
      << "\" /></http-headers>"
      << (options_.burstBytes ? "<burst-size>" + std::to_string(*options_.burstBytes) + "</burst-size>" : "")
      << "</mount>\n"
      << "  <security><chroot>0</chroot></security>\n"
      << "</icecast>\n";
  config.close();
  // Checked after close(), because buffered text may reach the disk only then and a full disk
  // would show up no earlier.
  if (!config) throw std::runtime_error("cannot write the icecast configuration");
  if (runUid_) {
    // The iterator yields what is inside the folder but not the folder itself, hence the separate
    // chown after the loop. The server needs the folder too, as it creates its logs and pid file
    // there.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
      if (::chown(entry.path().c_str(), *runUid_, *runGid_) != 0)
        throw std::runtime_error("chown icecast files");
    }
    if (::chown(dir.c_str(), *runUid_, *runGid_) != 0) throw std::runtime_error("chown icecast folder");
  }

  if (options_.start) start();
}

IcecastStation::~IcecastStation() {
  stop();
}

std::string IcecastStation::url() const {
  return "http://127.0.0.1:" + std::to_string(port_) + mount_;
}

void IcecastStation::start() {
  startServer();
  startSource();
}

// Clearing sourceWanted_ makes this a full stop: a later startServer() brings up the server alone.
// stopServer() on its own leaves the flag set, and restart() depends on that.
void IcecastStation::stop() {
  stopSource();
  sourceWanted_ = false;
  stopServer();
}

// Does nothing when the server already runs, even if the source has stopped. After a real launch
// the source follows if it was wanted.
void IcecastStation::startServer() {
  if (serverRunning()) return;
  launchServer();
  if (sourceWanted_) startSource();
}

// Kept apart from startServer() so that startSource() can revive a dead server without being
// called again from within. Passing the child to waitForTcpPort() ends the wait as soon as
// icecast2 exits, instead of after the full timeout.
void IcecastStation::launchServer() {
  const auto& dir = dir_->path();
  server_ = std::make_unique<ChildProcess>(SpawnOptions{
      .argv = {"icecast2", "-c", (dir / "icecast.xml").string()},
      .uid = runUid_,
      .gid = runGid_,
      .stdoutPath = dir / "icecast.stdout",
      .stderrPath = dir / "icecast.stderr",
      .workingDirectory = dir,
  });
  if (!waitForTcpPort(port_, kStartTimeout, server_.get())) {
    throw std::runtime_error("icecast2 did not start on port " + std::to_string(port_) + "\n" +
                             diagnostics());
  }
}

void IcecastStation::stopServer() {
  // The source first: it would otherwise fail on its own and write errors.
  if (source_) source_->terminate();
  if (server_) server_->terminate();
}

void IcecastStation::startSource() {
  // Set before the running check and before any attempt, so the wish is remembered even when the
  // start fails with an exception.
  sourceWanted_ = true;
  if (sourceRunning()) return;
  const CodecInfo codec = codecInfo(options_.codec);
  // libopus does not accept 44100 Hz, so ffmpeg resamples to 48000 for it. The generated signal
  // itself keeps options_.sampleRate.
  const int outputRate = options_.codec == Codec::Opus ? 48000 : options_.sampleRate;
  const auto& dir = dir_->path();
  // The arguments reach ffmpeg without a shell. The single quotes around the chord expression are
  // for ffmpeg's own filter parser, which would otherwise split it at its commas and semicolons.
  SpawnOptions spawn{
      .argv = {"ffmpeg",
               "-nostdin",
               "-hide_banner",
               "-loglevel",
               "warning",
               "-re",
               "-f",
               "lavfi",
               "-i",
               options_.signal == Signal::Chords
                   ? "aevalsrc=exprs='" + chordsExpression() + "':s=" + std::to_string(options_.sampleRate)
                   : "sine=frequency=" + std::to_string(options_.toneHz) +
                         ":sample_rate=" + std::to_string(options_.sampleRate),
               "-ac",
               std::to_string(options_.channels),
               "-ar",
               std::to_string(outputRate),
               "-c:a",
               codec.encoder,
               "-b:a",
               std::to_string(options_.bitrateKbps) + "k",
               "-content_type",
               codec.contentType,
               "-ice_name",
               options_.name,
               "-ice_genre",
               options_.genre,
               "-ice_url",
               options_.url,
               "-ice_description",
               options_.description,
               "-ice_public",
               "0",
               "-f",
               codec.muxer,
               "icecast://source:" + sourcePassword_ + "@127.0.0.1:" + std::to_string(port_) + mount_},
      .stdoutPath = dir / "ffmpeg.stdout",
      .stderrPath = dir / "ffmpeg.stderr",
  };
  // The last three arguments are "-f", the muxer and the URL. Inserting before them keeps this an
  // output option, since ffmpeg applies options to the next file named. The value is in
  // microseconds, so a page lasts 0.1 s.
  if (std::string_view(codec.muxer) == "ogg") {
    // Ogg pages default to 1 s; short ones let the mount go live in well under a second.
    spawn.argv.insert(spawn.argv.end() - 3, {"-page_duration", "100000"});
  }
  // On a loaded machine the source, and once the server, have been seen to end at once
  // without a word; fresh ones then connect, so whichever died early gets two more tries.
  std::string deaths;
  for (int attempt = 1;; ++attempt) {
    if (!serverRunning()) launchServer();
    // The child gets a copy of spawn, so the same options serve the next attempt. Its output files
    // are truncated on opening, so ffmpeg's stderr shows the latest attempt alone; deaths keeps
    // the history.
    source_ = std::make_unique<ChildProcess>(spawn);
    if (waitUntilLive()) break;
    // These calls also collect the exit code of a child that has ended, so they must come before
    // the exitCode() reads below.
    const bool serverDied = !serverRunning();
    const bool sourceDied = !sourceRunning();
    deaths += "attempt " + std::to_string(attempt) + ": server " +
              (serverDied ? "ended (" + std::to_string(server_->exitCode().value_or(-1)) + ")" : "running") +
              ", source " +
              (sourceDied ? "ended (" + std::to_string(source_->exitCode().value_or(-1)) + ")" : "running") + "\n";
    // A retry makes sense only after a death. If both processes still run, the whole live timeout
    // has already passed and the failure is reported at once.
    if (attempt == 3 || (!serverDied && !sourceDied)) {
      throw std::runtime_error("the mount " + url() + " did not go live\n" + deaths + diagnostics());
    }
    stopSource();
  }
  // Sent after the mount is live, and on each new source start, so a title survives restart(). A
  // refusal throws out of startSource() with the source still running.
  if (!title_.empty()) setTitle(title_);
}

void IcecastStation::stopSource() {
  if (source_) source_->terminate();
}

// stopServer() ends the source as well but leaves sourceWanted_ alone, so startServer() reconnects
// it and waits for audio if it had been started.
void IcecastStation::restart() {
  stopServer();
  startServer();
}

bool IcecastStation::serverRunning() {
  return server_ && server_->running();
}
bool IcecastStation::sourceRunning() {
  return source_ && source_->running();
}

// Each round makes a real request before looking at the clock, so even a zero timeout gets one
// probe. A dead server or source ends the wait early; with no source object yet, polling simply
// goes on to the deadline.
bool IcecastStation::waitUntilLive(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (!serverRunning()) return false;
    // One body byte is enough to prove that audio flows, and asking for more would hold up the
    // loop on a live stream.
    HttpReply reply = httpGet(port_, mount_, {}, 1, 2s);
    if (reply.status == 200 && !reply.body.empty()) return true;
    if (source_ && !source_->running()) return false;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    // Start-up readiness: the source needs a moment to connect.
    std::this_thread::sleep_for(50ms);
  }
}

// The title and mount are URL-encoded, so "A & B" cannot split the query. Status 200 alone does
// not count as success: the reply must also contain a return value of 1. title_ changes only after
// that, so a refused title is not sent again later.
void IcecastStation::setTitle(const std::string& title) {
  const std::string target =
      "/admin/metadata?mount=" + urlEncode(mount_) + "&mode=updinfo&charset=UTF-8&song=" + urlEncode(title);
  HttpReply reply =
      httpGet(port_, target, {{"Authorization", "Basic " + base64("admin:" + adminPassword_)}}, 4096, 5s);
  if (reply.status != 200 || reply.body.find("<return>1</return>") == std::string::npos) {
    throw std::runtime_error("icecast refused the title: " + reply.statusLine + "\n" + reply.body);
  }
  title_ = title;
}

// Files that do not exist yet read as empty text, so this also works before the first start and
// inside the error paths of launchServer() and startSource().
std::string IcecastStation::diagnostics() const {
  const auto& dir = dir_->path();
  return "--- icecast error.log\n" + readFile(dir / "error.log") + "--- icecast stderr\n" +
         readFile(dir / "icecast.stderr") + "--- ffmpeg stderr\n" + readFile(dir / "ffmpeg.stderr");
}

}  // namespace orvanta::testing
