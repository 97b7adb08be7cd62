// Pure pieces of the engine: ICY metadata cutting, playlists, error mapping,
// content-type hints, the byte ring and the spectrum.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/analysis/spectrum_analyser.h"
#include "engine/audio_engine.h"
#include "engine/buffer/byte_ring.h"
#include "engine/decoder/format_hint.h"
#include "engine/lib/curl/curl_errors.h"
#include "engine/input/connection_limits.h"
#include "engine/input/http_headers.h"
#include "engine/input/icy_metadata.h"
#include "engine/input/playlist.h"

namespace orvanta::engine {
namespace {

// Holds the audio joined in arrival order and the metadata texts in callback order. Joining hides
// how the stripper split its output, so runs with different read sizes compare equal.
struct Cut {
  std::string audio;
  std::vector<std::string> blocks;
};

// One stripper lives through the loop, so a half-read block has to carry over from one feed to the
// next. substr clamps the last piece. piece must not be 0, or the loop would not advance.
Cut Strip(std::size_t metaint, const std::string& wire, std::size_t piece) {
  IcyMetadataStripper stripper(metaint);
  Cut cut;
  for (std::size_t at = 0; at < wire.size(); at += piece) {
    const auto part = std::string_view(wire).substr(at, piece);
    stripper.feed(
        std::span(reinterpret_cast<const std::uint8_t*>(part.data()), part.size()),
        [&](std::span<const std::uint8_t> a) {
          cut.audio.append(reinterpret_cast<const char*>(a.data()), a.size());
        },
        [&](std::string block) { cut.blocks.push_back(std::move(block)); });
  }
  return cut;
}

// Builds a block as ICY sends it: a length byte counting units of 16, then NUL-padded text. The 18
// characters of StreamTitle='One'; give (18 + 15) / 16 * 16 = 32 bytes and a length byte of 2. The
// byte holds up to 255, so text is limited to 4080 bytes.
std::string Block(const std::string& text) {
  std::string padded = text;
  padded.resize((text.size() + 15) / 16 * 16, '\0');
  return std::string(1, static_cast<char>(padded.size() / 16)) + padded;
}

TEST(IcyMetadataStripper, CutsBlocksWhateverTheReadSizes) {
  // The lone NUL after "efgh" is a length of zero: no block is reported and audio resumes at once.
  // The closing "mn" is shorter than the interval of 4 and still has to come through.
  const std::string wire = "abcd" + Block("StreamTitle='One';") + "efgh" + std::string(1, '\0') + "ijkl" +
                           Block("StreamTitle='It''s; two';StreamUrl='';") + "mn";
  // The wire is 97 bytes long, so 1000 hands it over in a single call, while a piece of 1 splits
  // each block at every byte.
  for (std::size_t piece : {1u, 2u, 3u, 5u, 7u, 16u, 17u, 1000u}) {
    SCOPED_TRACE(piece);
    const Cut cut = Strip(4, wire, piece);
    EXPECT_EQ(cut.audio, "abcdefghijklmn");
    ASSERT_EQ(cut.blocks.size(), 2u);
    EXPECT_EQ(cut.blocks[0], "StreamTitle='One';");
    EXPECT_EQ(cut.blocks[1], "StreamTitle='It''s; two';StreamUrl='';");
  }
}

TEST(IcyMetadataStripper, NastyInputs) {
  struct Case {
    const char* name;
    std::size_t metaint;
    std::string wire;
    std::string audio;
    std::vector<std::string> blocks;
  };
  // A metaint of 0 turns cutting off, so \x02 stays in the audio. A length byte of 5 promises 80
  // bytes but 8 arrive, so no block may be reported. The embedded-NUL text needs its explicit
  // length of 11, as a plain literal would stop at the NUL.
  const std::vector<Case> cases = {
      {"no metadata", 0, "abc\x02xyz", "abc\x02xyz", {}},
      {"length byte past the end of data",
       2,
       "ab\x05"
       "StreamTi",
       "ab",
       {}},
      {"all-NUL block", 2, "ab" + std::string(1, '\x01') + std::string(16, '\0') + "cd", "abcd", {}},
      {"invalid UTF-8 kept as bytes",
       1,
       "a" + Block("StreamTitle='\xff\xfe';") + "b",
       "ab",
       {"StreamTitle='\xff\xfe';"}},
      {"embedded NUL ends the text", 1, "a" + Block(std::string("Stream\0junk", 11)) + "b", "ab", {"Stream"}},
      {"largest block", 1, "a" + Block(std::string(255 * 16, 'x')) + "b", "ab", {std::string(255 * 16, 'x')}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Cut cut = Strip(c.metaint, c.wire, 3);
    EXPECT_EQ(cut.audio, c.audio);
    EXPECT_EQ(cut.blocks, c.blocks);
  }
}

TEST(Playlist, ParsesPlsAndM3u) {
  struct Case {
    const char* name;
    std::string body;
    std::vector<std::string> entries;
  };
  // The number after File, not the line order, sorts PLS entries. Schemes match in either case,
  // but the entry keeps its spelling. The junk body is given its length because its first byte is
  // NUL.
  const std::vector<Case> cases = {
      {"pls in FileN order",
       "[playlist]\r\nNumberOfEntries=2\r\nFile2=http://b/\r\nTitle1=x\r\nFile1=http://a/\r\n",
       {"http://a/", "http://b/"}},
      {"pls keeps only http and https",
       "[Playlist]\nFile1=ftp://x/\nFile2= https://s/ \nFile3=file:///etc/passwd\n",
       {"https://s/"}},
      {"m3u with comments and blanks",
       "#EXTM3U\n#EXTINF:-1,Radio\n\nhttp://a/\r\nhttp://b/\n",
       {"http://a/", "http://b/"}},
      {"m3u refuses other schemes", "/local/file.mp3\nrtsp://x/\nHTTP://UPPER/\n", {"HTTP://UPPER/"}},
      {"empty", "", {}},
      {"binary junk", std::string("\x00\xff[playlist", 11), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ParsePlaylist(c.body), c.entries);
  }
}

TEST(Playlist, RecognisesListsByTypeExtensionOrContent) {
  struct Case {
    const char* contentType;
    const char* url;
    PlaylistGuess guess;
  };
  // With text/plain or no type the extension settles it, in either case and with the query
  // ignored. When neither type nor extension tells, the body has to decide.
  const std::vector<Case> cases = {
      {"audio/x-scpls", "http://h/listen", PlaylistGuess::kPlaylist},
      {"audio/x-mpegurl; charset=utf-8", "http://h/x", PlaylistGuess::kPlaylist},
      {"application/vnd.apple.mpegurl", "http://h/x", PlaylistGuess::kPlaylist},
      {"text/plain", "http://h/radio.PLS?sid=1", PlaylistGuess::kPlaylist},
      {"", "http://h/radio.m3u8", PlaylistGuess::kPlaylist},
      {"audio/mpeg", "http://h/stream", PlaylistGuess::kNotPlaylist},
      {"application/ogg", "http://h/stream", PlaylistGuess::kNotPlaylist},
      {"text/html", "http://h/", PlaylistGuess::kLookAtBody},
      {"", "http://h/stream", PlaylistGuess::kLookAtBody},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.contentType) + " " + c.url);
    EXPECT_EQ(GuessPlaylist(c.contentType, c.url), c.guess);
  }
  // A UTF-8 byte order mark and leading blanks are skipped before the first characters are judged.
  // An ID3 tag opens many MP3 files, so it must not pass for a list.
  EXPECT_TRUE(BodyLooksLikePlaylist("\xEF\xBB\xBF[playlist]\n"));
  EXPECT_TRUE(BodyLooksLikePlaylist("  #EXTM3U\n"));
  EXPECT_TRUE(BodyLooksLikePlaylist("http://station/\n"));
  EXPECT_FALSE(BodyLooksLikePlaylist("<!DOCTYPE html><html>"));
  EXPECT_FALSE(BodyLooksLikePlaylist("ID3\x04"));
}

TEST(ErrorCodes, TransferFailuresMapToEngineCodes) {
  struct Case {
    CURLcode result;
    long status;
    int code;
  };
  // For CURLE_HTTP_RETURNED_ERROR the status picks the code: 401 and 403 give BASS_ERROR_NOTAVAIL,
  // while 404 and 500 give BASS_ERROR_FILEOPEN.
  const std::vector<Case> cases = {
      {CURLE_OK, 200, BASS_OK},
      {CURLE_COULDNT_RESOLVE_HOST, 0, BASS_ERROR_FILEOPEN},
      {CURLE_COULDNT_CONNECT, 0, BASS_ERROR_FILEOPEN},
      {CURLE_HTTP_RETURNED_ERROR, 404, BASS_ERROR_FILEOPEN},
      {CURLE_HTTP_RETURNED_ERROR, 500, BASS_ERROR_FILEOPEN},
      {CURLE_HTTP_RETURNED_ERROR, 401, BASS_ERROR_NOTAVAIL},
      {CURLE_HTTP_RETURNED_ERROR, 403, BASS_ERROR_NOTAVAIL},
      {CURLE_OPERATION_TIMEDOUT, 0, BASS_ERROR_TIMEOUT},
      {CURLE_PEER_FAILED_VERIFICATION, 0, BASS_ERROR_SSL},
      {CURLE_SSL_CONNECT_ERROR, 0, BASS_ERROR_SSL},
      {CURLE_UNSUPPORTED_PROTOCOL, 0, BASS_ERROR_FILEOPEN},
      {CURLE_TOO_MANY_REDIRECTS, 302, BASS_ERROR_FILEOPEN},
      {CURLE_OUT_OF_MEMORY, 0, BASS_ERROR_MEM},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(curl_easy_strerror(c.result));
    EXPECT_EQ(ErrorCodeForTransfer(c.result, c.status), c.code);
  }
}

TEST(ErrorCodes, OnlyFailuresThatHealByWaitingAreRetried) {
  struct Case {
    CURLcode result;
    long status;
    bool notFoundMayHeal;
    bool retry;
  };
  // The flag turns 404 from final to retried, but 403 and a failed certificate check stay final
  // even with it set. Server errors such as 500 and 503 are retried without it.
  const std::vector<Case> cases = {
      {CURLE_OK, 200, false, true},  // an endless stream that ended was cut off
      {CURLE_PARTIAL_FILE, 200, false, true},
      {CURLE_RECV_ERROR, 200, false, true},
      {CURLE_GOT_NOTHING, 0, false, true},
      {CURLE_COULDNT_CONNECT, 0, false, true},
      {CURLE_COULDNT_RESOLVE_HOST, 0, false, true},
      {CURLE_OPERATION_TIMEDOUT, 0, false, true},
      {CURLE_HTTP_RETURNED_ERROR, 503, false, true},
      {CURLE_HTTP_RETURNED_ERROR, 500, false, true},
      {CURLE_HTTP_RETURNED_ERROR, 404, false, false},
      {CURLE_HTTP_RETURNED_ERROR, 404, true, true},  // an Icecast mount whose source is coming back
      {CURLE_HTTP_RETURNED_ERROR, 403, true, false},
      {CURLE_HTTP_RETURNED_ERROR, 401, false, false},
      {CURLE_HTTP_RETURNED_ERROR, 410, false, false},
      {CURLE_PEER_FAILED_VERIFICATION, 0, false, false},
      {CURLE_PEER_FAILED_VERIFICATION, 0, true, false},
      {CURLE_SSL_CONNECT_ERROR, 0, false, false},
      {CURLE_UNSUPPORTED_PROTOCOL, 0, false, false},  // "ICY 404", or a redirect to ftp:
      {CURLE_TOO_MANY_REDIRECTS, 302, false, false},
      {CURLE_OUT_OF_MEMORY, 0, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(curl_easy_strerror(c.result)) + " " + std::to_string(c.status));
    EXPECT_EQ(ShouldRetryTransfer(c.result, c.status, c.notFoundMayHeal), c.retry);
  }
}

// The one schedule both sources wait by: at once, then base doubling up to the longest
// wait, within the outage's limit; no overflow however many attempts an outage makes.
TEST(ReconnectPolicy, WaitsDoubleUpToTheLongestWithinTheLimit) {
  using std::chrono::milliseconds;
  const ReconnectPolicy policy{.baseMs = 1000, .maxWaitMs = 30000, .limitMs = 300000, .notFoundMs = 20000};
  // Attempt n waits baseMs * 2^(n-1): attempt 5 gives 1000 * 16 = 16000, and attempt 6 would give
  // 32000 but is held at 30000. Attempt 1000000 would overflow if the doubling did not stop at the
  // cap.
  const struct {
    int attempt;
    long long waitMs;
  } cases[] = {{0, 0}, {1, 1000}, {2, 2000}, {3, 4000}, {5, 16000}, {6, 30000}, {40, 30000}, {1000000, 30000}};
  for (const auto& c : cases) EXPECT_EQ(policy.waitBefore(c.attempt), milliseconds(c.waitMs)) << c.attempt;
  EXPECT_EQ(ReconnectPolicy{.baseMs = 0}.waitBefore(1), milliseconds(1));  // never a busy retry
  const auto start = std::chrono::steady_clock::now();
  // The limit is inclusive: at exactly 300000 ms another try is allowed, one millisecond later it
  // is not. A limitMs of 0 switches reconnecting off.
  EXPECT_TRUE(policy.allows(start, start + milliseconds(300000)));
  EXPECT_FALSE(policy.allows(start, start + milliseconds(300001)));
  EXPECT_FALSE(ReconnectPolicy{.limitMs = 0}.enabled());
}

TEST(HeaderNumbers, DigitsOnlyWithBlanksAroundThem) {
  struct Case {
    const char* text;
    std::optional<std::uint64_t> value;
  };
  // The largest value taken is 2^63 - 1 although the result is unsigned, so a parsed number also
  // fits a signed 64-bit type. One more is refused, not wrapped or clamped.
  const std::vector<Case> cases = {
      {"16", 16},
      {" 16 ", 16},
      {"\t8192\t", 8192},
      {"0", 0},
      {"007", 7},
      {"9223372036854775807", 9223372036854775807ull},
      {"16abc", std::nullopt},
      {"+16", std::nullopt},
      {"-16", std::nullopt},
      {"1e3", std::nullopt},
      {"16.0", std::nullopt},
      {"0x10", std::nullopt},
      {"1 6", std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"9223372036854775808", std::nullopt},
      {"99999999999999999999999", std::nullopt},
      {"\xd9\xa1\xd9\xa6", std::nullopt},  // Arabic-Indic digits
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.text + "\"");
    EXPECT_EQ(ParseHeaderNumber(c.text), c.value);
  }
}

TEST(ResponseHead, MetaintLengthAndBitrateTakeOnlyCleanNumbers) {
  struct Case {
    const char* value;
    std::size_t metaint;
    bool hasLength;
    std::optional<int> bitrate;
  };
  // One value fills three headers, and each is judged by its own limit: 1048577 is a valid
  // Content-Length, yet metaint falls back to 0, which means no metadata, and the bit rate to
  // nullopt.
  const std::vector<Case> cases = {
      {"16", 16, true, 16},
      {" 16 ", 16, true, 16},
      {"16abc", 0, false, std::nullopt},
      {"+16", 0, false, std::nullopt},
      {"1e3", 0, false, std::nullopt},
      {"", 0, false, std::nullopt},
      {"1048577", 0, true, std::nullopt},  // beyond the metaint and bit-rate limits
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.value + "\"");
    const std::string v = c.value;
    const ResponseHead head = ReadResponseHead({"HTTP/1.0 200 OK", "Content-Type: audio/mpeg",
                                                "icy-metaint:" + v, "Content-Length:" + v, "icy-br:" + v});
    EXPECT_EQ(head.metaint, c.metaint);
    EXPECT_EQ(head.hasLength, c.hasLength);
    EXPECT_EQ(head.bitrateKbps, c.bitrate);
    EXPECT_EQ(head.contentType, "audio/mpeg");
    EXPECT_TRUE(head.radioServer);  // icy-* headers
    // A radio server's reply is endless even with a valid Content-Length, as in the first two
    // rows. Below, the ICY status line alone makes a length of 300 endless, while the same length
    // under plain HTTP is finite.
    EXPECT_TRUE(head.endless());
  }
  const ResponseHead plain = ReadResponseHead({"HTTP/1.1 200 OK", "content-length: 300"});
  EXPECT_FALSE(plain.endless());
  EXPECT_TRUE(ReadResponseHead({"ICY 200 OK", "content-length: 300"}).endless());
}

TEST(HeaderBlock, KeepsTheLastResponseWithinItsLimits) {
  // The first line after kEnd starts a new head, so after a redirect lines() holds the final
  // reply. Line endings are removed, whether CRLF or a bare LF.
  HeaderBlock block;
  EXPECT_EQ(block.add("HTTP/1.1 302 Found\r\n"), HeaderBlock::Line::kHeader);
  EXPECT_EQ(block.add("Location: /b\r\n"), HeaderBlock::Line::kHeader);
  EXPECT_EQ(block.add("\r\n"), HeaderBlock::Line::kEnd);
  EXPECT_EQ(block.add("ICY 200 OK\r\n"), HeaderBlock::Line::kHeader);  // the redirect's head is replaced
  EXPECT_EQ(block.add("icy-name: x\n"), HeaderBlock::Line::kHeader);
  EXPECT_EQ(block.lines(), (std::vector<std::string>{"ICY 200 OK", "icy-name: x"}));

  HeaderBlock many;
  many.add("HTTP/1.0 200 OK\r\n");
  HeaderBlock::Line last = HeaderBlock::Line::kHeader;
  // The refused line is not stored, so lines() ends at exactly kMaxHeaderLines, status line
  // included. The bound of 1000 stops the loop if no limit acts; a limit above 1000 would need a
  // higher bound.
  for (int i = 0; i < 1000 && last == HeaderBlock::Line::kHeader; ++i) last = many.add("X-A: b\r\n");
  EXPECT_EQ(last, HeaderBlock::Line::kTooLarge);
  EXPECT_EQ(many.lines().size(), kMaxHeaderLines);

  HeaderBlock big;
  big.add("HTTP/1.0 200 OK\r\n");
  // The filler alone is kMaxHeaderBytes long, so the byte limit trips while the line count is
  // still far from its own.
  EXPECT_EQ(big.add("X-Big: " + std::string(kMaxHeaderBytes, 'x') + "\r\n"), HeaderBlock::Line::kTooLarge);
}

TEST(ErrorCodes, FailuresAreDescribedInPlainWords) {
  struct Case {
    TransferFailure failure;
    std::string expected;
  };
  // timedOut decides even though the result is CURLE_OK, and gotResponse then separates no answer
  // from a stalled stream; 5000 ms is shown as 5 s. The reason phrase comes from statusLine, so
  // the 404 row without one ends after the number.
  const std::vector<Case> cases = {
      {{.result = CURLE_COULDNT_RESOLVE_HOST, .curlText = "Could not resolve host: radio.invalid"},
       "Host not found: the server's name could not be resolved (Could not resolve host: radio.invalid)."},
      {{.result = CURLE_COULDNT_CONNECT, .curlText = "Failed to connect to 127.0.0.1 port 9: Connection refused"},
       "Connection refused: nothing accepts connections at this address and port."},
      {{.result = CURLE_HTTP_RETURNED_ERROR, .statusLine = "HTTP/1.1 503 Service Unavailable", .httpStatus = 503},
       "The server refused the stream: HTTP 503 Service Unavailable."},
      {{.result = CURLE_HTTP_RETURNED_ERROR, .httpStatus = 404}, "The server refused the stream: HTTP 404."},
      {{.result = CURLE_OK, .timedOut = true, .connectTimeoutMs = 5000},
       "Timed out: the server did not answer within 5 s."},
      {{.result = CURLE_OK, .timedOut = true, .gotResponse = true}, "Timed out: the server stopped sending."},
      {{.result = CURLE_PEER_FAILED_VERIFICATION, .curlText = "SSL certificate problem: self-signed certificate"},
       "TLS certificate rejected: the server's certificate could not be verified (SSL certificate problem: "
       "self-signed certificate)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(DescribeTransferFailure(c.failure), c.expected);
  }
}

TEST(FormatHint, ContentTypesNameDemuxers) {
  EXPECT_EQ(DemuxerForContentType("audio/mpeg"), "mp3");
  // Case, surrounding blanks and parameters after the semicolon do not matter. An unknown type
  // gives the same empty name as a missing one.
  EXPECT_EQ(DemuxerForContentType(" Audio/AACP ; charset=x"), "aac");
  EXPECT_EQ(DemuxerForContentType("application/ogg"), "ogg");
  EXPECT_EQ(DemuxerForContentType("audio/flac"), "flac");
  EXPECT_EQ(DemuxerForContentType("text/html"), "");
  EXPECT_EQ(DemuxerForContentType(""), "");
}

TEST(ByteRing, WrapsAndReportsLevels) {
  ByteRing ring(8);
  const std::uint8_t in[] = {1, 2, 3, 4, 5, 6};
  EXPECT_EQ(ring.write(in), 6u);
  std::uint8_t out[4]{};
  EXPECT_EQ(ring.read(out), 4u);
  // The reads left 5 and 6, and 2 + 6 fills the 8 exactly: two new bytes go at the end, four at
  // the start. A write to the full ring returns 0 instead of waiting.
  EXPECT_EQ(ring.write(in), 6u);  // wraps round the end
  EXPECT_EQ(ring.write(in), 0u);  // full
  EXPECT_EQ(ring.level(), 8u);
  std::uint8_t all[8]{};
  EXPECT_EQ(ring.read(all), 8u);
  const std::uint8_t expected[] = {5, 6, 1, 2, 3, 4, 5, 6};
  EXPECT_TRUE(std::equal(std::begin(all), std::end(all), std::begin(expected)));
  // Totals count bytes over the ring's life, 6 + 6, and do not drop when bytes are read.
  EXPECT_EQ(ring.totalWritten(), 12u);
  EXPECT_EQ(ring.totalRead(), 12u);
}

TEST(ByteRing, AbortWakesBlockedReaderAndWriter) {
  ByteRing ring(4);
  const std::uint8_t full[] = {1, 2, 3, 4};
  ring.write(full);
  // Both results start as the opposite of what is expected, so the checks prove that the calls
  // returned. This writer waits because 4 bytes are held and it asks for 0.
  bool writerResult = true;
  std::thread writer([&] { writerResult = ring.waitForLevelAtMost(0); });
  ByteRing empty(4);
  std::size_t readResult = 1;
  std::thread reader([&] {
    std::uint8_t b[1];
    readResult = empty.read(b);
  });
  // Either thread may not be waiting yet, so an abort that comes first must also end the later
  // call, or the joins would hang. The joins also make the plain result variables safe to read
  // here.
  ring.abort();
  empty.abort();
  writer.join();
  reader.join();
  EXPECT_FALSE(writerResult);
  EXPECT_EQ(readResult, 0u);
}

TEST(ByteRing, ReaderSeesTheEndAfterDraining) {
  ByteRing ring(4);
  const std::uint8_t in[] = {7, 8};
  ring.write(in);
  ring.finish();
  std::uint8_t out[4]{};
  // A read returns the 2 bytes there are without waiting to fill all 4. After finish an empty ring
  // gives 0, where an open one would block.
  EXPECT_EQ(ring.read(out), 2u);
  EXPECT_EQ(ring.read(out), 0u);
}

TEST(ByteRing, ReadsStopAtAConnectionBoundary) {
  ByteRing ring(16);
  const std::uint8_t old[] = {1, 2, 3};
  const std::uint8_t fresh[] = {4, 5};
  ring.write(old);
  ring.markBoundary();
  ring.markBoundary();  // a connection that brought nothing adds no second stop
  ring.write(fresh);
  std::uint8_t out[8]{};
  EXPECT_FALSE(ring.atBoundary());
  EXPECT_EQ(ring.read(out), 3u);  // never across the boundary, though more is there
  EXPECT_TRUE(ring.atBoundary());
  // Here 0 means a boundary, not the end of the stream; atBoundary tells them apart. Reads stay at
  // 0 until passBoundary lets 4 and 5 through.
  EXPECT_EQ(ring.read(out), 0u);
  ring.passBoundary();
  EXPECT_FALSE(ring.atBoundary());
  EXPECT_EQ(ring.read(out), 2u);
  EXPECT_EQ(out[0], 4);
  // A reader waiting on an empty ring wakes at a boundary.
  std::size_t got = 1;
  // The ring is empty and its boundary passed, so this read blocks until the next mark. If the
  // mark comes before the read, the result is the same 0.
  std::thread reader([&] { got = ring.read(out); });
  ring.markBoundary();
  reader.join();
  EXPECT_EQ(got, 0u);
  EXPECT_TRUE(ring.atBoundary());
}

TEST(SpectrumAnalyser, SineOnABinReadsHalfAndDcLandsInBinZero) {
  SpectrumAnalyser analyser;
  struct Case {
    std::size_t bin;
    float amplitude;
    float dc;
  };
  // The third row has no tone: an amplitude of 0 removes the sine term and leaves a constant.
  for (const Case c : {Case{64, 1.0f, 0.0f}, Case{100, 0.5f, 0.0f}, Case{10, 0.0f, 0.25f}}) {
    std::array<float, SpectrumAnalyser::kSize> samples{};
    for (std::size_t i = 0; i < samples.size(); ++i) {
      // Exactly c.bin cycles fit into kSize samples, so the tone falls on the centre of its bin
      // and the peak is unambiguous.
      samples[i] = c.dc + c.amplitude * std::sin(2.0f * std::numbers::pi_v<float> *
                                                 static_cast<float>(c.bin * i) / SpectrumAnalyser::kSize);
    }
    std::array<float, SpectrumAnalyser::kBins> out{};
    analyser.magnitudes(samples, out);
    if (c.amplitude > 0) {
      const auto peak = std::max_element(out.begin(), out.end()) - out.begin();
      EXPECT_EQ(static_cast<std::size_t>(peak), c.bin);
      // A real sine splits evenly between positive and negative frequencies, so amplitude 1.0
      // reads 0.5 and 0.5 reads 0.25.
      EXPECT_NEAR(out[c.bin], c.amplitude / 2, 0.01);
    } else {
      // Hann's coherent gain is 1/2; the ×2 scale applies to every bin alike.
      EXPECT_NEAR(out[0], c.dc, 0.01);
      // The window spreads a constant into the bins beside zero; bin 5 is far enough away to stay
      // almost empty.
      EXPECT_LT(out[5], 1e-4);
    }
  }
}

}  // namespace
}  // namespace orvanta::engine
