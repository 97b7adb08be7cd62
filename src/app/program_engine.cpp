/*
 * Creates a StreamEngine and passes its ownership to the caller.
 */
#include "app/program_engine.h"

#include "engine/stream_engine.h"

namespace orvanta {

std::unique_ptr<AudioEngine> MakeProgramEngine() {
  return std::make_unique<engine::StreamEngine>();
}

}  // namespace orvanta
