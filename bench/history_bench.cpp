// The History window with a full history (20 000 titles, the default limit): how long it
// takes to open (built, shown and laid out) and how long the filter answers one keystroke.
// Qt on the offscreen platform, the history read from a real database file.
//   build/bench/history_bench [--benchmark_repetitions=5]
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <string>

#include "history/history_store.h"
#include "support/fake_engine.h"
#include "ui/history/history_window.h"
#include "ui/history/title_history.h"
#include "ui/playback/playback_controller.h"

namespace {

using orvanta::HistoryWindow;
using orvanta::TitleHistory;
using orvanta::history::HistoryEntry;

constexpr int kEntries = 20000;

struct Fixture {
  QTemporaryDir dir;
  orvanta::testing::FakeEngine engine;
  std::unique_ptr<orvanta::PlaybackController> playback;
  std::unique_ptr<TitleHistory> history;

  Fixture() {
    const std::string path = dir.filePath(QStringLiteral("Orvanta-history.sqlite")).toStdString();
    {
      orvanta::history::HistoryStore store;
      store.Open(path);
      const char* stations[] = {"Jazz FM", "Talk Radio", "Classic 24", "Indie Mix", "Deep House"};
      for (int i = 1; i <= kEntries; ++i) {
        store.Add({i, "Artist " + std::to_string(i % 997) + " - Song number " + std::to_string(i), stations[i % 5],
                   "http://127.0.0.1/s" + std::to_string(i % 5), 1'700'000'000'000 + i * 180'000LL, 180'000});
      }
    }
    playback = std::make_unique<orvanta::PlaybackController>(engine);
    history = std::make_unique<TitleHistory>(*playback, path, kEntries, nullptr);
    while (!history->loaded()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
};

Fixture& Shared() {
  static Fixture fixture;
  return fixture;
}

// From the click to a window on screen with its rows laid out.
void BM_HistoryWindowOpen(benchmark::State& state) {
  Fixture& f = Shared();
  for (auto _ : state) {
    auto window = std::make_unique<HistoryWindow>(*f.history, nullptr);
    window->show();
    QCoreApplication::processEvents();
    window->repaint();
    benchmark::DoNotOptimize(window->shownCount());
    state.PauseTiming();
    window.reset();
    QCoreApplication::processEvents();
    state.ResumeTiming();
  }
  state.counters["rows"] = kEntries;
}
BENCHMARK(BM_HistoryWindowOpen)->Unit(benchmark::kMillisecond);

// One keystroke in the filter box, with the view repainted; the text grows, then starts over.
void BM_HistoryFilterKeystroke(benchmark::State& state) {
  Fixture& f = Shared();
  HistoryWindow window(*f.history, nullptr);
  window.show();
  QCoreApplication::processEvents();
  const QString typed = QStringLiteral("song number 1");
  int at = 0;
  for (auto _ : state) {
    if (at == typed.size()) {
      state.PauseTiming();
      window.txtFilter->clear();
      QCoreApplication::processEvents();
      at = 0;
      state.ResumeTiming();
    }
    QTest::sendKeyEvent(QTest::Click, window.txtFilter, Qt::Key_unknown, QString(typed[at++]), Qt::NoModifier);
    QCoreApplication::processEvents();
    window.repaint();
    benchmark::DoNotOptimize(window.shownCount());
  }
}
BENCHMARK(BM_HistoryFilterKeystroke)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
