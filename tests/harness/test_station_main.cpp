// orvanta-test-station: a local station for trying the player by hand (and the demo's).
//   orvanta-test-station [--tone HZ] [--signal tone|chords] [--codec mp3|ogg|opus|aac]
//                        [--name TEXT] [--genre TEXT] [--url URL] [--description TEXT]
//                        [--title TEXT]... [--title-every SECONDS]
// Prints the stream URL and serves until Ctrl-C or SIGTERM; typing a line on stdin sets it
// as the title. Several --title go round in turn, one every --title-every seconds.
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "icecast_station.h"

int main(int argc, char** argv) {
  using orvanta::testing::IcecastStation;
  IcecastStation::Options options;
  std::vector<std::string> titles;
  int titleEverySeconds = 0;
  bool usage = argc % 2 == 0;  // every flag takes a value
  for (int i = 1; i + 1 < argc && !usage; i += 2) {
    const std::string_view flag = argv[i];
    const std::string value = argv[i + 1];
    if (flag == "--tone") {
      options.toneHz = std::stod(value);
    } else if (flag == "--title") {
      titles.push_back(value);
    } else if (flag == "--title-every") {
      titleEverySeconds = std::stoi(value);
    } else if (flag == "--signal" && (value == "tone" || value == "chords")) {
      options.signal = value == "chords" ? IcecastStation::Signal::Chords : IcecastStation::Signal::Tone;
    } else if (flag == "--name") {
      options.name = value;
    } else if (flag == "--genre") {
      options.genre = value;
    } else if (flag == "--url") {
      options.url = value;
    } else if (flag == "--description") {
      options.description = value;
    } else if (flag == "--codec") {
      options.codec = value == "ogg"    ? IcecastStation::Codec::Vorbis
                      : value == "opus" ? IcecastStation::Codec::Opus
                      : value == "aac"  ? IcecastStation::Codec::Aac
                                        : IcecastStation::Codec::Mp3;
    } else {
      usage = true;
    }
  }
  if (usage) {
    std::cerr << "usage: " << argv[0]
              << " [--tone HZ] [--signal tone|chords] [--codec mp3|ogg|opus|aac] [--name TEXT] [--genre TEXT]"
                 " [--url URL] [--description TEXT] [--title TEXT]... [--title-every SECONDS]\n";
    return 2;
  }
  if (!titles.empty()) options.initialTitle = titles.front();
  const int titleTimeoutMs = titles.size() > 1 && titleEverySeconds > 0 ? titleEverySeconds * 1000 : -1;

  // Stop signals arrive as readable data, so the station's destructor always runs.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  sigprocmask(SIG_BLOCK, &stopSignals, nullptr);
  const int signals = signalfd(-1, &stopSignals, SFD_CLOEXEC);
  if (signals < 0) return 1;

  try {
    IcecastStation station(options);
    std::cout << station.url() << std::endl;
    pollfd watched[2] = {{signals, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
    std::size_t next = 1;
    for (;;) {
      const int ready = poll(watched, 2, titleTimeoutMs);
      if (ready < 0 || (watched[0].revents & POLLIN)) break;
      if (ready == 0) {  // the next title is due
        station.setTitle(titles[next]);
        std::cout << "title: " << titles[next] << std::endl;
        next = (next + 1) % titles.size();
        continue;
      }
      if (watched[1].revents & (POLLIN | POLLHUP)) {
        std::string line;
        if (!std::getline(std::cin, line)) {
          watched[1].fd = -1;  // stdin closed: keep serving until a signal
        } else {
          station.setTitle(line);
          std::cout << "title: " << line << std::endl;
        }
      }
    }
  } catch (const std::exception& error) {
    std::cerr << error.what() << "\n";
    return 1;
  }
  return 0;
}
