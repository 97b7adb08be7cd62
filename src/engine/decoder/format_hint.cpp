/*
 * Returns the demuxer field of the content-type lookup unchanged, adding no rules.
 */
#include "engine/decoder/format_hint.h"

#include "engine/content_type.h"

namespace orvanta::engine {

std::string_view DemuxerForContentType(std::string_view contentType) {
  return ContentTypeOf(contentType).demuxer;
}

}  // namespace orvanta::engine
