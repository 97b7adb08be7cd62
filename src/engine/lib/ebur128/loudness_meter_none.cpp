// Built without libebur128: no meter, so evening out the loudness is not offered.
#include "engine/lib/ebur128/loudness_meter.h"

namespace orvanta::engine {

bool LoudnessMeter::Available() noexcept {
  return false;
}

std::unique_ptr<LoudnessMeter> LoudnessMeter::Make(int, int) {
  return nullptr;
}

}  // namespace orvanta::engine
