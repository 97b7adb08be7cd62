// Pure pieces of HLS: playlist reading, variant choice, URL resolution, ID3 titles and
// AES-128 decryption.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include "engine/audio_engine.h"
#include "engine/input/aes128.h"
#include "engine/input/hls_playlist.h"
#include "engine/input/id3_tags.h"

namespace orvanta::engine {
namespace {

// The base carries a port, a directory and a query, so each resolved address below shows what is
// inherited: a relative "a.ts" keeps the port and /live/, but not index.m3u8 or ?token=1.
const std::string kBase = "http://127.0.0.1:8000/live/index.m3u8?token=1";

// Two things are needed together: the #EXTM3U header and an #EXT-X- tag. A station list has the
// header alone and a .pls file lacks it, so neither counts as HLS.
TEST(HlsPlaylist, RecognisesHlsButNotPlainStationLists) {
  EXPECT_TRUE(LooksLikeHls("#EXTM3U\n#EXT-X-TARGETDURATION:6\n#EXTINF:6,\na.ts\n"));
  // A UTF-8 byte order mark before the header and CRLF line ends must not hide the playlist.
  EXPECT_TRUE(LooksLikeHls("\xEF\xBB\xBF#EXTM3U\r\n#EXT-X-STREAM-INF:BANDWIDTH=1\r\nv.m3u8\r\n"));
  EXPECT_FALSE(LooksLikeHls("#EXTM3U\n#EXTINF:-1,Station\nhttp://127.0.0.1/radio\n"));
  EXPECT_FALSE(LooksLikeHls("[playlist]\nFile1=http://x/\n#EXT-X-\n"));
  // Parameters after the semicolon are ignored, and the next line shows that letter case is too.
  EXPECT_TRUE(IsHlsContentType("application/vnd.apple.mpegurl; charset=utf-8"));
  EXPECT_TRUE(IsHlsContentType("Application/X-MpegURL"));
  EXPECT_TRUE(IsHlsContentType("audio/mpegurl"));
  EXPECT_FALSE(IsHlsContentType("audio/mpeg"));
}

// Key and map lines act on the segments after them, so each segment must carry the state that was
// current when its URI was read. The text has no end marker, hence endList stays false.
TEST(HlsPlaylist, ReadsAMediaPlaylistWithKeysMapsAndDiscontinuities) {
  const std::string text =
      "#EXTM3U\n#EXT-X-VERSION:7\n#EXT-X-TARGETDURATION:4\n#EXT-X-MEDIA-SEQUENCE:41\n"
      "#PLAYLIST:Tone FM\n"
      "#EXT-X-MAP:URI=\"init.mp4\"\n"
      "#EXTINF:3.5,\nseg41.m4s\n"
      "#EXT-X-KEY:METHOD=AES-128,URI=\"/keys/k1\",IV=0x0102\n"
      "#EXT-X-DISCONTINUITY\n#EXTINF:4.0,title\nhttps://cdn.example/seg42.m4s\n"
      "#EXT-X-KEY:METHOD=NONE\n#EXTINF:4,\n../other/seg43.m4s\n";
  const auto r = ParseHlsPlaylist(text, kBase);
  ASSERT_EQ(r.error, BASS_OK);
  const auto& p = r.playlist;
  EXPECT_FALSE(p.master);
  EXPECT_FALSE(p.endList);
  EXPECT_EQ(p.targetDuration, 4.0);
  EXPECT_EQ(p.name, "Tone FM");
  ASSERT_EQ(p.segments.size(), 3u);
  EXPECT_EQ(p.segments[0].uri, "http://127.0.0.1:8000/live/seg41.m4s");
  // Numbering starts at the media sequence and rises by one per segment: 41, 42, 43.
  EXPECT_EQ(p.segments[0].sequence, 41u);
  EXPECT_EQ(p.segments[0].duration, 3.5);
  // Fatal on purpose, because the next line dereferences the optional.
  ASSERT_TRUE(p.segments[0].map.has_value());
  EXPECT_EQ(p.segments[0].map->uri, "http://127.0.0.1:8000/live/init.mp4");
  // The key line comes after this segment and must not apply backwards.
  EXPECT_EQ(p.segments[0].key.method, HlsKey::Method::kNone);
  EXPECT_FALSE(p.segments[0].discontinuity);
  EXPECT_EQ(p.segments[1].uri, "https://cdn.example/seg42.m4s");
  EXPECT_TRUE(p.segments[1].discontinuity);
  EXPECT_EQ(p.segments[1].key.method, HlsKey::Method::kAes128);
  // A reference starting with a slash replaces the whole path of the base, so /live/ is gone.
  EXPECT_EQ(p.segments[1].key.uri, "http://127.0.0.1:8000/keys/k1");
  ASSERT_TRUE(p.segments[1].key.iv.has_value());
  // An IV shorter than 16 bytes is read as a number and right-aligned: 0x0102 fills bytes 14 and
  // 15.
  EXPECT_EQ((*p.segments[1].key.iv)[14], 0x01);
  EXPECT_EQ((*p.segments[1].key.iv)[15], 0x02);
  // The ".." removes live/ from the base path before other/ is added.
  EXPECT_EQ(p.segments[2].uri, "http://127.0.0.1:8000/other/seg43.m4s");
  EXPECT_EQ(p.segments[2].sequence, 43u);
  // METHOD=NONE ends the AES-128 key that applied to the segment before.
  EXPECT_EQ(p.segments[2].key.method, HlsKey::Method::kNone);
}

TEST(HlsPlaylist, DurationsAreClampedAndNonsenseIsAbsent) {
  // (target duration, #EXTINF) as written -> as read; an #EXTINF that is absent gives
  // the segment the target duration.
  const struct {
    const char* target;
    const char* inf;
    // A usable target is held between 1 and 30 seconds, so 0.2 becomes 1 and 100000 becomes 30.
    // Zero, negative, non-finite or overflowing text reads as 0, which is not raised to 1.
    double readTarget;
    // Segments share the upper limit of 30 but not the lower one: 0.2 stays 0.2. Nonsense counts
    // as absent, so "NaN" with a target of 4 gives 4, and with an unusable target gives 0.
    double readInf;
  } cases[] = {
      {"6", "5.5", 6.0, 5.5},
      {"100000", "100000", 30.0, 30.0},
      {"0.2", "0.2", 1.0, 0.2},
      {"nan", "nan", 0.0, 0.0},
      {"-4", "-4", 0.0, 0.0},
      {"inf", "infinity", 0.0, 0.0},
      {"1e400", "1e400", 0.0, 0.0},
      {"4", "NaN", 4.0, 4.0},
      {"4", "-1", 4.0, 4.0},
      {"0", "2", 0.0, 2.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.target) + " / " + c.inf);
    // The second segment always says 1 second, which shows that a bad value does not leak into the
    // next entry.
    const std::string text = std::string("#EXTM3U\n#EXT-X-TARGETDURATION:") + c.target + "\n#EXTINF:" + c.inf +
                             ",\na.ts\n#EXTINF:1,\nb.ts\n";
    const auto r = ParseHlsPlaylist(text, kBase);
    ASSERT_EQ(r.error, BASS_OK);
    EXPECT_EQ(r.playlist.targetDuration, c.readTarget);
    ASSERT_EQ(r.playlist.segments.size(), 2u);
    EXPECT_EQ(r.playlist.segments[0].duration, c.readInf);
    EXPECT_EQ(r.playlist.segments[1].duration, 1.0);
  }
}

// Two error codes are kept apart: BASS_ERROR_ILLPARAM for a URI whose scheme is not accepted,
// BASS_ERROR_FILEFORM for text that is malformed, too large or not HLS.
TEST(HlsPlaylist, RefusesHostileLists) {
  struct Case {
    const char* what;
    std::string text;
    int error;
  };
  std::string huge = "#EXTM3U\n#EXT-X-TARGETDURATION:1\n";
  while (huge.size() <= kMaxHlsPlaylistBytes) huge += "#EXT-X-PROGRAM-DATE-TIME:2026-01-01T00:00:00Z\n";
  std::string many = "#EXTM3U\n#EXT-X-TARGETDURATION:1\n";
  // The loop includes the limit itself, so it writes one entry too many. At 16 bytes each, 10001
  // entries come to about 160 KB, far below 1 MiB, so the size limit cannot be what refuses this
  // list.
  for (std::size_t i = 0; i <= kMaxHlsEntries; ++i) many += "#EXTINF:1,\ns.ts\n";
  // The scheme check has to cover segments, keys and variants alike, so each has a case of its
  // own.
  const std::vector<Case> cases = {
      {"over 1 MiB", huge, BASS_ERROR_FILEFORM},
      {"over 10000 entries", many, BASS_ERROR_FILEFORM},
      {"file segment", "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1,\nfile:///etc/passwd\n",
       BASS_ERROR_ILLPARAM},
      {"data key", "#EXTM3U\n#EXT-X-KEY:METHOD=AES-128,URI=\"data:text/plain,abc\"\n#EXTINF:1,\na.ts\n",
       BASS_ERROR_ILLPARAM},
      {"ftp variant", "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\nftp://127.0.0.1/v.m3u8\n",
       BASS_ERROR_ILLPARAM},
      {"bad IV", "#EXTM3U\n#EXT-X-KEY:METHOD=AES-128,URI=\"k\",IV=0xZZ\n#EXTINF:1,\na.ts\n",
       BASS_ERROR_FILEFORM},
      {"master without variants", "#EXTM3U\n#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"a\",NAME=\"x\"\n",
       BASS_ERROR_FILEFORM},
      {"not HLS", "#EXTM3U\nhttp://127.0.0.1/radio\n", BASS_ERROR_FILEFORM},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ParseHlsPlaylist(c.text, kBase).error, c.error);
  }
}

// Variants without video win first, then the highest bandwidth up to and including 320000. If
// every candidate is above that, the lowest is taken.
TEST(HlsPlaylist, ChoosesTheBestAudioVariantUpTo320k) {
  struct Case {
    const char* what;
    std::string master;
    std::string expected;  // file name of the chosen media playlist
  };
  const std::string audio = "CODECS=\"mp4a.40.2\"";
  // The avc1 entry is what marks a variant as carrying video beside its audio.
  const std::string video = "CODECS=\"avc1.4d401f,mp4a.40.2\"";
  // Builds one variant entry, a tag line and its URI line. With empty codecs the comma is left out
  // as well, so the attribute list stays well formed.
  const auto inf = [](long bw, const std::string& codecs, const std::string& uri) {
    return "#EXT-X-STREAM-INF:BANDWIDTH=" + std::to_string(bw) + (codecs.empty() ? "" : "," + codecs) + "\n" +
           uri + "\n";
  };
  // The bandwidths are listed out of order, so that taking simply the first or last variant would
  // fail. In the first case 320000 wins over 192000 and 64000, while 500000 is over the cap.
  const std::vector<Case> cases = {
      {"highest under the cap",
       "#EXTM3U\n" + inf(64000, audio, "a64.m3u8") + inf(320000, audio, "a320.m3u8") +
           inf(192000, audio, "a192.m3u8") + inf(500000, audio, "a500.m3u8"),
       "a320.m3u8"},
      {"all above the cap: the lowest",
       "#EXTM3U\n" + inf(900000, audio, "a900.m3u8") + inf(400000, audio, "a400.m3u8"), "a400.m3u8"},
      {"audio-only preferred over a cheaper muxed one",
       "#EXTM3U\n" + inf(300000, video, "v300.m3u8") + inf(96000, audio, "a96.m3u8"), "a96.m3u8"},
      {"no codecs named: bandwidth alone",
       "#EXTM3U\n" + inf(128000, "", "x128.m3u8") + inf(256000, "", "x256.m3u8"), "x256.m3u8"},
      {"audio group rendition with its own URI",
       "#EXTM3U\n#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"aud\",NAME=\"Other\",URI=\"other.m3u8\"\n"
       "#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"aud\",NAME=\"Main\",DEFAULT=YES,URI=\"main_audio.m3u8\"\n"
       "#EXT-X-STREAM-INF:BANDWIDTH=800000,CODECS=\"avc1.4d401f,mp4a.40.2\",AUDIO=\"aud\"\nvideo.m3u8\n",
       "main_audio.m3u8"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto r = ParseHlsPlaylist(c.master, kBase);
    ASSERT_EQ(r.error, BASS_OK);
    ASSERT_TRUE(r.playlist.master);
    const HlsVariant* v = ChooseHlsVariant(r.playlist);
    // Must stop the test here, since the pointer is dereferenced below.
    ASSERT_NE(v, nullptr);
    // The address to play is not always the variant's own. When its AUDIO group has renditions
    // with URIs, the default one is used: main_audio.m3u8, although other.m3u8 is listed first.
    EXPECT_EQ(HlsMediaUri(r.playlist, *v), "http://127.0.0.1:8000/live/" + c.expected);
  }
}

TEST(HlsPlaylist, ResolvesReferences) {
  EXPECT_EQ(ResolveUrl(kBase, "a.ts"), "http://127.0.0.1:8000/live/a.ts");
  EXPECT_EQ(ResolveUrl(kBase, "/b.ts?x=1"), "http://127.0.0.1:8000/b.ts?x=1");
  // Only the scheme comes from the base here; host and port are replaced together.
  EXPECT_EQ(ResolveUrl(kBase, "//other:9/c.ts"), "http://other:9/c.ts");
  // An absolute reference ignores the base, and its scheme comes out in lower case.
  EXPECT_EQ(ResolveUrl(kBase, "HTTPS://cdn/d.ts"), "https://cdn/d.ts");
  // There is one directory to climb out of, so the second ".." stops at the root.
  EXPECT_EQ(ResolveUrl(kBase, "../../e.ts"), "http://127.0.0.1:8000/e.ts");
}

// Lays out one ID3v2 frame: four id bytes, four size bytes, two flag bytes, then the encoding byte
// and the text. The id must have at least four characters, because exactly four are copied.
std::vector<std::uint8_t> TextFrame(const char* id, std::uint8_t encoding,
                                    const std::vector<std::uint8_t>& text, bool v24) {
  std::vector<std::uint8_t> f(id, id + 4);
  // The encoding byte counts as content, so "Song" gives a size of 5.
  const std::size_t size = text.size() + 1;
  if (v24) {
    // Version 2.4 stores seven bits per byte, with the top bit clear: 200 becomes 0, 0, 1, 72.
    f.insert(f.end(),
             {static_cast<std::uint8_t>((size >> 21) & 0x7F), static_cast<std::uint8_t>((size >> 14) & 0x7F),
              static_cast<std::uint8_t>((size >> 7) & 0x7F), static_cast<std::uint8_t>(size & 0x7F)});
  } else {
    // Version 2.3 uses plain big-endian bytes: 200 becomes 0, 0, 0, 200. Only the low 16 bits are
    // written, so the content must stay below 65536 bytes.
    f.insert(f.end(), {0, 0, static_cast<std::uint8_t>(size >> 8), static_cast<std::uint8_t>(size & 0xFF)});
  }
  f.insert(f.end(), {0, 0, encoding});
  f.insert(f.end(), text.begin(), text.end());
  return f;
}

// Joins the frames behind a ten-byte tag header. The header size uses seven bits per byte in both
// versions, unlike the frame sizes, and leaves out the header itself.
std::vector<std::uint8_t> Tag(int version, const std::vector<std::vector<std::uint8_t>>& frames) {
  std::vector<std::uint8_t> body;
  for (const auto& f : frames) body.insert(body.end(), f.begin(), f.end());
  const std::size_t size = body.size();
  std::vector<std::uint8_t> tag = {'I',
                                   'D',
                                   '3',
                                   static_cast<std::uint8_t>(version),
                                   0,
                                   0,
                                   static_cast<std::uint8_t>((size >> 21) & 0x7F),
                                   static_cast<std::uint8_t>((size >> 14) & 0x7F),
                                   static_cast<std::uint8_t>((size >> 7) & 0x7F),
                                   static_cast<std::uint8_t>(size & 0x7F)};
  for (const std::uint8_t b : body) tag.push_back(b);
  return tag;
}

std::vector<std::uint8_t> Ascii(const std::string& s) {
  return {s.begin(), s.end()};
}

// Encoding byte 0 is Latin-1, 1 is UTF-16 with a byte order mark and 3 is UTF-8; the result is
// UTF-8 for all three. Artist and title are joined with " - ", one alone stands by itself, and an
// empty result means no title was found.
TEST(Id3Tags, TitlesFromTextFramesInEveryEncoding) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> tag;
    std::string expected;
  };
  // FF FE marks little-endian order. The last four bytes are the surrogate pair D83C DFB5, one
  // character (U+1F3B5) that must come out as the four UTF-8 bytes F0 9F 8E B5.
  const std::vector<std::uint8_t> utf16Title = {0xFF, 0xFE, 'S',  0,    0xE9,
                                                0,    0x3C, 0xD8, 0xB5, 0xDF};  // "Sé🎵"
  const std::vector<Case> cases = {
      {"v2.4 UTF-8 both",
       Tag(4, {TextFrame("TPE1", 3, Ascii("Artist"), true), TextFrame("TIT2", 3, Ascii("Song"), true)}),
       "StreamTitle='Artist - Song';"},
      {"v2.3 Latin-1 title alone", Tag(3, {TextFrame("TIT2", 0, {'C', 'a', 'f', 0xE9}, false)}),
       "StreamTitle='Caf\xC3\xA9';"},
      {"v2.3 UTF-16 with BOM", Tag(3, {TextFrame("TIT2", 1, utf16Title, false)}),
       "StreamTitle='S\xC3\xA9\xF0\x9F\x8E\xB5';"},
      {"artist alone", Tag(4, {TextFrame("TPE1", 3, Ascii("Only"), true)}), "StreamTitle='Only';"},
      {"timestamp only (PRIV)", Tag(4, {TextFrame("PRIV", 0, Ascii("com.apple.streaming"), true)}), ""},
      {"frame size beyond the tag",
       [] {
         auto t = Tag(4, {TextFrame("TIT2", 3, Ascii("Song"), true)});
         // Index 17 is the lowest size byte: ten bytes of tag header and four of id come first. It
         // turns 5 into 127 while only 5 bytes follow the frame header.
         t[10 + 7] = 0x7F;  // the frame claims far more than there is
         return t;
       }(),
       ""},
      {"not a tag", Ascii("ID4 not a tag at all"), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Id3StreamTitle(c.tag), c.expected);
  }
  const auto tag = Tag(4, {TextFrame("TIT2", 3, Ascii("Song"), true)});
  // The size returned includes the header: 10 + 10 + 5 = 25 bytes here. Data that does not start
  // with a tag gives 0.
  EXPECT_EQ(Id3TagSize(tag), tag.size());
  EXPECT_EQ(Id3TagSize(Ascii("\xFF\xF1 audio")), 0u);
}

TEST(Aes128, DecryptsWhatOpenSslEncryptedAndRefusesAWrongKey) {
  const std::array<std::uint8_t, 16> key = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  // Without an explicit IV, HLS uses the segment's sequence number, big-endian and padded with
  // zeros on the left, the same layout as the IV attribute above.
  const auto iv = IvFromSequence(0x0102);
  EXPECT_EQ(iv[14], 0x01);
  EXPECT_EQ(iv[15], 0x02);
  EXPECT_EQ(iv[0], 0);
  // 1000 is not a multiple of 16, so the padding is tested too: 62 full blocks and 8 bytes over,
  // which are padded to 1008.
  std::vector<std::uint8_t> plain(1000);
  for (std::size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<std::uint8_t>(i * 7);
  std::vector<std::uint8_t> cipher(plain.size() + 16);
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  int n = 0;
  int last = 0;
  ASSERT_EQ(EVP_EncryptInit_ex(ctx, EVP_aes_128_cbc(), nullptr, key.data(), iv.data()), 1);
  ASSERT_EQ(EVP_EncryptUpdate(ctx, cipher.data(), &n, plain.data(), static_cast<int>(plain.size())), 1);
  // The final call writes the padded last block after the n bytes already produced, here 16 after
  // 992; the buffer is then cut to their sum.
  ASSERT_EQ(EVP_EncryptFinal_ex(ctx, cipher.data() + n, &last), 1);
  EVP_CIPHER_CTX_free(ctx);
  cipher.resize(static_cast<std::size_t>(n + last));

  const auto out = DecryptAes128Cbc(cipher, key, iv);
  ASSERT_TRUE(out.has_value());
  EXPECT_EQ(*out, plain);
  auto wrongKey = key;
  wrongKey[0] ^= 0xFF;
  const auto wrong = DecryptAes128Cbc(cipher, wrongKey, iv);
  // A wrong key usually spoils the padding, but the garbage can happen to end in valid padding.
  // Both outcomes are accepted, as long as the plain text does not come back.
  EXPECT_TRUE(!wrong.has_value() || *wrong != plain);
  // 1005 bytes are not a whole number of blocks, so nothing may be returned.
  EXPECT_FALSE(DecryptAes128Cbc(std::span(cipher).first(cipher.size() - 3), key, iv).has_value());
}

}  // namespace
}  // namespace orvanta::engine
