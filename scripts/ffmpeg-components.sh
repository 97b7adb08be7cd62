# Sourced by build-ffmpeg.sh (Linux) and build-windows-sdk.sh (Windows): the one list of the
# FFmpeg parts the engine uses. The audio decoders, demuxers and parsers of the stream types
# it plays (MP3, AAC in ADTS/LATM, MPEG-TS and fragmented MP4 for HLS, Ogg Vorbis/Opus, FLAC,
# WAV), the Ogg muxer with libopus for recordings, and reading local files. CMake reads
# these lines too (tests/engine/ffmpeg_components_test checks the linked libraries against
# them): keep each list on one line of its own.
ffmpeg_decoders=mp3,mp3float,mp2,mp2float,mp1,mp1float,aac,aac_fixed,aac_latm,vorbis,opus,flac,pcm_s16le,pcm_s16be,pcm_s24le,pcm_f32le,pcm_u8,pcm_alaw,pcm_mulaw
ffmpeg_demuxers=mp3,aac,ogg,flac,mpegts,mov,wav,loas
ffmpeg_parsers=mpegaudio,aac,aac_latm,vorbis,opus,flac
ffmpeg_muxers=ogg
ffmpeg_encoders=libopus
ffmpeg_protocols=file

# configure's options that pick them, after everything else is switched off.
ffmpeg_component_options=(--disable-everything --enable-libopus --enable-encoder=$ffmpeg_encoders
  --enable-muxer=$ffmpeg_muxers --enable-decoder=$ffmpeg_decoders --enable-demuxer=$ffmpeg_demuxers
  --enable-parser=$ffmpeg_parsers --enable-protocol=$ffmpeg_protocols)
