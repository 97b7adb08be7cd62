/*
 * Remembers a loudness gain per station between runs and offers the switch that turns normalizing
 * on. The constructor reads the switch and the gains from the settings, hands both to the engine
 * and then listens to playback. StoreGains writes measured gains back when a stream is released,
 * when playback has stopped and on destruction, skipping those whose text is unchanged.
 */
#include "ui/output/even_loudness.h"

#include <QAction>
#include <QMenu>
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/loudness_control.h"
#include "settings/settings_file.h"
#include "ui/look/icons.h"
#include "ui/main_window/main_window.h"
#include "ui/widgets/menu_group.h"

namespace orvanta {
namespace {

constexpr char kSection[] = "loudness";
constexpr double kMaxGainDb = LoudnessControl::kMaxStationGainDb;

// The file holds this text and StoreGains compares it, so a tiny negative gain that rounds to
// "-0.0" must not differ from "0.0".
std::string GainText(double db) {
  std::string text = QString::number(db, 'f', 1).toStdString();
  return text == "-0.0" ? "0.0" : text;
}

}  // namespace

EvenLoudness* EvenLoudness::Install(TfrmMain& main) {
  auto* control = dynamic_cast<LoudnessControl*>(&main.engine());
  if (control == nullptr || !control->CanNormalize() || main.popTray == nullptr) return nullptr;
  return new EvenLoudness(main, *control);
}

EvenLoudness::EvenLoudness(TfrmMain& main, LoudnessControl& control) : QObject(&main), control_(control) {
  setObjectName(QStringLiteral("evenLoudness"));
  try {
    settings_ = &main.Settings();
  } catch (...) {
  }
  popNormalize_ =
      new QAction(AddedItemPicture(AddedPicture::Loudness), tr("Even out loudness"), main.popTray);
  popNormalize_->setObjectName(QStringLiteral("popNormalize"));
  popNormalize_->setCheckable(true);
  bool on = false;
  std::map<std::string, double> gains;
  if (settings_ != nullptr) {
    on = settings_->ReadBool("Orvanta", "Normalize", false);
    std::vector<std::string> keys;
    settings_->ReadSection(kSection, keys);
    for (const std::string& key : keys) {
      const std::string text = settings_->ReadString(kSection, key, "");
      bool ok = false;
      const double db = QString::fromStdString(text).trimmed().toDouble(&ok);
      if (!ok || !std::isfinite(db)) continue;
      // The raw text is remembered, not the clamped number: "-6.50" differs from "-6.5", so
      // StoreGains rewrites such an entry once the engine reports that gain.
      stored_[key] = text;
      gains[UrlOf(key)] = std::clamp(db, -kMaxGainDb, kMaxGainDb);
    }
  }
  control_.SetStationGains(gains);
  control_.SetNormalize(on);
  popNormalize_->setChecked(on);
  // With the other added items: one group behind one separator, Exit still last.
  AddToAddedItems(main.popTray, QStringLiteral("popSepExtras"), popNormalize_);
  // Connected only after setChecked above, so restoring the switch does not run the click handler
  // and write the setting back.
  connect(popNormalize_, &QAction::toggled, this, [this] { popNormalizeClick(); });
  // Before Play or Stop lets go of a stream and when Stop is done: what it measured is kept.
  connect(&main.playback, &PlaybackController::releasing, this, [this] { StoreGains(); });
  connect(&main.playback, &PlaybackController::stateChanged, this, [this](PlaybackController::State state) {
    if (state == PlaybackController::State::Stopped) StoreGains();
  });
}

EvenLoudness::~EvenLoudness() {
  // The program ends: the engine has been freed by now and kept what its streams measured.
  StoreGains();
}

void EvenLoudness::popNormalizeClick() {
  const bool on = popNormalize_->isChecked();
  try {
    if (settings_ != nullptr) settings_->WriteBool("Orvanta", "Normalize", on);
  } catch (...) {
  }
  control_.SetNormalize(on);
}

void EvenLoudness::StoreGains() {
  if (settings_ == nullptr) return;
  for (const auto& [url, db] : control_.StationGains()) {
    const std::string key = KeyOf(url);
    const std::string text = GainText(std::clamp(db, -kMaxGainDb, kMaxGainDb));
    const auto it = stored_.find(key);
    // A gain that moves from -6.52 to -6.48 is "-6.5" both times and causes no write.
    if (it != stored_.end() && it->second == text) continue;
    try {
      settings_->WriteString(kSection, key, text);
      // Set after the write, so a gain whose write threw is tried again next time.
      stored_[key] = text;
    } catch (...) {
      // An address the file cannot hold (a line break) is simply not remembered.
    }
  }
}

std::string EvenLoudness::KeyOf(const std::string& url) {
  std::string key;
  key.reserve(url.size());
  for (const char c : url) {
    // The percent sign is escaped too, or an address already holding "%3D" would come back with
    // "=": "a%3Db" becomes "a%253Db", which UrlOf turns back.
    if (c == '%') {
      key += "%25";
    } else if (c == '=') {
      key += "%3D";
    } else {
      key += c;
    }
  }
  return key;
}

// A single pass that does not look again at what it has decoded, so "%253D" gives "%3D" and not
// "=". Other sequences, such as "%20", pass through unchanged.
std::string EvenLoudness::UrlOf(const std::string& key) {
  std::string url;
  url.reserve(key.size());
  for (std::size_t i = 0; i < key.size(); ++i) {
    if (key.compare(i, 3, "%25") == 0) {
      url += '%';
      i += 2;
    } else if (key.compare(i, 3, "%3D") == 0 || key.compare(i, 3, "%3d") == 0) {
      url += '=';
      i += 2;
    } else {
      url += key[i];
    }
  }
  return url;
}

}  // namespace orvanta
