#pragma once
// The audio engine the program plays through. Built in a file of its own, free of Qt's
// keyword macros.
#include <memory>

#include "engine/audio_engine.h"

namespace orvanta {

std::unique_ptr<AudioEngine> MakeProgramEngine();

}  // namespace orvanta
