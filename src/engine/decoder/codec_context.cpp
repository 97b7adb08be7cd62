// CodecContext is header-only; this file keeps one source per wrapper.
#include "engine/decoder/codec_context.h"
