#include "app/program_engine.h"

#if ORVANTA_HAVE_STREAM_ENGINE
#include "engine/stream_engine.h"
#endif

namespace orvanta {

#if ORVANTA_HAVE_STREAM_ENGINE
std::unique_ptr<AudioEngine> MakeProgramEngine() {
  return std::make_unique<engine::StreamEngine>();
}
#else
namespace {
// A build without the audio engine has no output device: start-up reports it and ends.
class NoOutputEngine final : public AudioEngine {
 public:
  DWORD BASS_GetVersion() override { return BASS_VERSION_WORD << 16; }
  bool BASS_Init(int, DWORD, DWORD, void*, const void*) override { return false; }
  bool BASS_SetConfig(DWORD, DWORD) override { return false; }
  HSTREAM BASS_StreamCreateURL(const void*, DWORD, DWORD, void*, void*) override { return 0; }
  bool BASS_StreamFree(HSTREAM) override { return false; }
  bool BASS_ChannelSetAttribute(DWORD, DWORD, float) override { return false; }
  QWORD BASS_StreamGetFilePosition(HSTREAM, DWORD) override { return kFilePosError; }
  bool BASS_ChannelPlay(DWORD, bool) override { return false; }
  bool BASS_ChannelPause(DWORD) override { return false; }
  bool BASS_ChannelStop(DWORD) override { return false; }
  const char* BASS_ChannelGetTags(DWORD, DWORD) override { return nullptr; }
  DWORD BASS_ChannelGetData(DWORD, void*, DWORD) override { return kDataError; }
  int BASS_ErrorGetCode() override { return BASS_ERROR_DEVICE; }
  bool BASS_Free() override { return true; }
};
}  // namespace
std::unique_ptr<AudioEngine> MakeProgramEngine() {
  return std::make_unique<NoOutputEngine>();
}
#endif

}  // namespace orvanta
