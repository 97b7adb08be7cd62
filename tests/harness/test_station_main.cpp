// orvanta-test-station: a local tone station for trying the player by hand.
//   orvanta-test-station [--tone HZ] [--codec mp3|ogg|opus|aac] [--title TEXT]
// Prints the stream URL and serves until Ctrl-C; typing a line on stdin sets it as the title.
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>

#include "icecast_station.h"

int main(int argc, char** argv) {
  using orvanta::test::IcecastStation;
  IcecastStation::Options options;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string_view flag = argv[i];
    const std::string value = argv[i + 1];
    if (flag == "--tone") {
      options.toneHz = std::stod(value);
    } else if (flag == "--title") {
      options.initialTitle = value;
    } else if (flag == "--codec") {
      options.codec = value == "ogg"    ? IcecastStation::Codec::Vorbis
                      : value == "opus" ? IcecastStation::Codec::Opus
                      : value == "aac"  ? IcecastStation::Codec::Aac
                                        : IcecastStation::Codec::Mp3;
    } else {
      std::cerr << "usage: " << argv[0] << " [--tone HZ] [--codec mp3|ogg|opus|aac] [--title TEXT]\n";
      return 2;
    }
  }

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
    while (poll(watched, 2, -1) >= 0 && !(watched[0].revents & POLLIN)) {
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
