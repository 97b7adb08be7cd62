// CodecContext is header-only; this file keeps one source per wrapper.
#include "engine/lib/ffmpeg/codec_context.h"
