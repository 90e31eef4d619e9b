#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <SDL.h>
#include <SDL_mixer.h>

#include "engine/media/audio_backend.h"
#include "platform/log.h"

namespace engine {

namespace {

constexpr int layer_channels = 16;
constexpr int first_voice_channels = 16;
// Music and other long clips are held only as the mixer's chunk, and only
// while a voice plays them; short sounds stay converted for the run.
constexpr std::size_t long_clip_frames = 3 * AudioClip::sample_rate;
// Every sound of the game is mono, so the mixer mixes one channel and the
// system spreads it over the speakers: the chunks take half the memory of
// the same sound written twice.
constexpr int output_channels = 1;

// SDL_mixer has one global output: only one device backend may own it.
bool output_taken = false;

// What a voice that streams its loop plays: silence, which the voice's
// effect replaces with the loop's next samples.
constexpr std::size_t silence_samples = 2048;
const std::array<std::int16_t, silence_samples> silence{};

// A loop played on a voice as it is heard, a piece each time the mixer asks.
struct VoiceStream {
  static constexpr std::size_t piece = 1024;
  std::unique_ptr<ClipStream> stream;
  std::array<float, piece> samples{};

  // The mixer's effect on the voice's channel, on the sound thread: the
  // channel's silence becomes the loop; the channel's volume applies after.
  static void SDLCALL fill(int /*channel*/, void* data, int bytes, void* self) {
    auto* voice = static_cast<VoiceStream*>(self);
    auto* out = static_cast<std::int16_t*>(data);
    std::size_t left = static_cast<std::size_t>(std::max(bytes, 0)) / sizeof(std::int16_t);
    while (left > 0) {
      const std::size_t n = std::min(left, piece);
      voice->stream->next(voice->samples.data(), n);
      std::transform(voice->samples.begin(),
                     voice->samples.begin() + static_cast<std::ptrdiff_t>(n), out, pcm16_of);
      out += n;
      left -= n;
    }
  }
};

void put_u32(std::vector<Uint8>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<Uint8>(v >> (8 * i)));
}
void put_tag(std::vector<Uint8>& out, const char* tag) {
  for (const char* c = tag; *c != '\0'; ++c) out.push_back(static_cast<Uint8>(*c));
}
void put_u16(std::vector<Uint8>& out, std::uint16_t v) {
  out.push_back(static_cast<Uint8>(v));
  out.push_back(static_cast<Uint8>(v >> 8));
}

// A clip as an in-memory 16-bit mono WAV file, so SDL_mixer converts it to
// whatever format the output opened with.
std::vector<Uint8> wav_of(const AudioClip& clip) {
  const std::vector<std::int16_t>& pcm = clip.pcm16();
  const auto frames = static_cast<std::uint32_t>(pcm.size());
  const std::uint32_t data_bytes = frames * 2;
  std::vector<Uint8> out;
  out.reserve(44 + data_bytes);
  put_tag(out, "RIFF");
  put_u32(out, 36 + data_bytes);
  put_tag(out, "WAVEfmt ");
  put_u32(out, 16);
  put_u16(out, 1);  // PCM
  put_u16(out, 1);  // mono
  put_u32(out, AudioClip::sample_rate);
  put_u32(out, AudioClip::sample_rate * 2);
  put_u16(out, 2);
  put_u16(out, 16);
  put_tag(out, "data");
  put_u32(out, data_bytes);
  for (std::int16_t s : pcm) put_u16(out, static_cast<std::uint16_t>(s));
  return out;
}

int mixer_volume(float volume) {
  return static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME));
}

class SdlMixerAudio final : public AudioBackend {
 public:
  SdlMixerAudio() {
    voice_channels_ = first_voice_channels;
    Mix_AllocateChannels(voice_channels_ + layer_channels);
    Mix_ReserveChannels(voice_channels_);
    voice_clips_.resize(static_cast<std::size_t>(voice_channels_), nullptr);
    voice_streams_.resize(static_cast<std::size_t>(voice_channels_));
    for (int i = voice_channels_ - 1; i >= 0; --i) free_voices_.push_back(i);
    silence_chunk_ = Mix_QuickLoad_RAW(
        reinterpret_cast<Uint8*>(const_cast<std::int16_t*>(silence.data())),  // NOLINT
        static_cast<Uint32>(sizeof(silence)));
  }

  ~SdlMixerAudio() override {
    Mix_HaltChannel(-1);
    voice_streams_.clear();
    if (silence_chunk_ != nullptr) Mix_FreeChunk(silence_chunk_);
    for (auto& [clip, entry] : chunks_) Mix_FreeChunk(entry.chunk);
    chunks_.clear();
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    output_taken = false;
  }

  [[nodiscard]] std::string_view name() const override { return "device"; }
  [[nodiscard]] bool audible() const override { return true; }

  int acquire_voice() override {
    if (free_voices_.empty()) grow();
    const int voice = free_voices_.back();
    free_voices_.pop_back();
    return voice;
  }

  void release_voice(int voice) override {
    if (voice < 0 || voice >= voice_channels_) return;
    halt_voice(voice);
    forget_voice(voice);
    free_voices_.push_back(voice);
  }

  void play_voice(int voice, const std::shared_ptr<const AudioClip>& clip, float volume,
                  bool loop) override {
    if (voice < 0 || voice >= voice_channels_) return;
    if (loop && streams_loops() && clip != nullptr && clip->streams() && clip->frames() > 0 &&
        play_stream(voice, clip, volume)) {
      return;
    }
    Mix_Chunk* chunk = chunk_of(clip);
    if (chunk == nullptr) return;
    halt_voice(voice);
    Mix_Volume(voice, mixer_volume(volume));
    Mix_PlayChannel(voice, chunk, loop ? -1 : 0);
    const AudioClip* before = voice_clips_[static_cast<std::size_t>(voice)];
    voice_clips_[static_cast<std::size_t>(voice)] = clip.get();
    if (before != clip.get()) drop_if_unused(before);
  }

  void stop_voice(int voice) override {
    if (voice < 0 || voice >= voice_channels_) return;
    halt_voice(voice);
    forget_voice(voice);
  }

  void set_voice_volume(int voice, float volume) override {
    if (voice >= 0 && voice < voice_channels_) Mix_Volume(voice, mixer_volume(volume));
  }

  int play_layer(const std::shared_ptr<const AudioClip>& clip, float volume) override {
    Mix_Chunk* chunk = chunk_of(clip);
    if (chunk == nullptr) return -1;
    // -1 picks a free channel outside the reserved voices; all busy drops it.
    const int channel = Mix_PlayChannel(-1, chunk, 0);
    if (channel >= 0) Mix_Volume(channel, mixer_volume(volume));
    return channel;
  }

  void stop_layer(int channel, const AudioClip& clip) override {
    if (channel < 0) return;
    auto found = chunks_.find(&clip);
    if (found == chunks_.end()) return;
    if (Mix_Playing(channel) != 0 && Mix_GetChunk(channel) == found->second.chunk) {
      Mix_HaltChannel(channel);
    }
  }

  // Only where the output takes the samples as the loop makes them.
  [[nodiscard]] bool streams_loops() const override {
    return silence_chunk_ != nullptr && output_is_ours();
  }

  [[nodiscard]] bool holds(const AudioClip& clip) const override {
    auto found = chunks_.find(&clip);
    return found != chunks_.end() && found->second.chunk != nullptr;
  }

 private:
  struct Entry {
    // Keeps the key's address unique, and the 16-bit samples a chunk made
    // here plays from.
    std::shared_ptr<const AudioClip> clip;
    Mix_Chunk* chunk = nullptr;
  };

  // Stops the voice's channel and takes its effect off (both under the
  // mixer's lock), so its stream can go.
  void halt_voice(int voice) {
    Mix_HaltChannel(voice);
    Mix_UnregisterAllEffects(voice);
    voice_streams_[static_cast<std::size_t>(voice)].reset();
  }

  // The loop on the voice as it is heard: the voice plays silence round and
  // round, and its effect puts the loop's samples in its place. False (and
  // nothing playing) when the mixer refuses.
  bool play_stream(int voice, const std::shared_ptr<const AudioClip>& clip, float volume) {
    halt_voice(voice);
    auto playing = std::make_unique<VoiceStream>();
    playing->stream = clip->open_stream();
    if (playing->stream == nullptr ||
        Mix_RegisterEffect(voice, &VoiceStream::fill, nullptr, playing.get()) == 0) {
      std::string line = "sound: ";
      line += clip->name;
      line += " is held whole, the mixer does not stream it: ";
      line += Mix_GetError();
      log(line);
      return false;
    }
    voice_streams_[static_cast<std::size_t>(voice)] = std::move(playing);
    Mix_Volume(voice, mixer_volume(volume));
    if (Mix_PlayChannel(voice, silence_chunk_, -1) < 0) {
      halt_voice(voice);
      return false;
    }
    const AudioClip* before = voice_clips_[static_cast<std::size_t>(voice)];
    voice_clips_[static_cast<std::size_t>(voice)] = clip.get();
    if (before != clip.get()) drop_if_unused(before);
    return true;
  }

  void grow() {
    const int more = voice_channels_;
    Mix_AllocateChannels(voice_channels_ + more + layer_channels);
    Mix_ReserveChannels(voice_channels_ + more);
    for (int i = voice_channels_ + more - 1; i >= voice_channels_; --i) free_voices_.push_back(i);
    voice_channels_ += more;
    voice_clips_.resize(static_cast<std::size_t>(voice_channels_), nullptr);
    voice_streams_.resize(static_cast<std::size_t>(voice_channels_));
  }

  void forget_voice(int voice) {
    const AudioClip* before = voice_clips_[static_cast<std::size_t>(voice)];
    voice_clips_[static_cast<std::size_t>(voice)] = nullptr;
    drop_if_unused(before);
  }

  // A long clip no voice plays any more is freed; it is rendered and
  // converted again if it comes back.
  void drop_if_unused(const AudioClip* clip) {
    if (clip == nullptr || clip->frames() < long_clip_frames) return;
    if (std::find(voice_clips_.begin(), voice_clips_.end(), clip) != voice_clips_.end()) return;
    auto found = chunks_.find(clip);
    if (found == chunks_.end()) return;
    if (Mix_Chunk* chunk = found->second.chunk) {
      for (int channel = voice_channels_; channel < voice_channels_ + layer_channels; ++channel) {
        if (Mix_GetChunk(channel) == chunk) Mix_HaltChannel(channel);
      }
      Mix_FreeChunk(chunk);
    }
    (void)found->second.clip->release_samples();
    chunks_.erase(found);
  }

  Mix_Chunk* chunk_of(const std::shared_ptr<const AudioClip>& clip) {
    if (clip == nullptr || clip->frames() == 0) return nullptr;
    auto found = chunks_.find(clip.get());
    if (found != chunks_.end()) return found->second.chunk;
    Entry entry{clip, nullptr};
    if (output_is_ours()) {
      // The clip's own 16-bit samples are the output's format: the chunk
      // plays them where they are, with no file, no conversion and no copy
      // (the mixer only reads them).
      const std::vector<std::int16_t>& pcm = clip->pcm16();
      entry.chunk = Mix_QuickLoad_RAW(
          reinterpret_cast<Uint8*>(const_cast<std::int16_t*>(pcm.data())),  // NOLINT
          static_cast<Uint32>(pcm.size() * sizeof(std::int16_t)));
    } else {
      const std::vector<Uint8> wav = wav_of(*clip);
      SDL_RWops* rw = SDL_RWFromConstMem(wav.data(), static_cast<int>(wav.size()));
      entry.chunk = rw != nullptr ? Mix_LoadWAV_RW(rw, 1) : nullptr;
      // The mixer made its own copy.
      if (entry.chunk != nullptr) (void)clip->release_samples();
    }
    Mix_Chunk* chunk = entry.chunk;
    // Cached even when it failed, so a bad clip is converted only once.
    chunks_.emplace(clip.get(), std::move(entry));
    return chunk;
  }

  // The output opened as asked: 16-bit mono at the clips' rate.
  static bool output_is_ours() {
    int rate = 0;
    Uint16 format = 0;
    int channels = 0;
    return Mix_QuerySpec(&rate, &format, &channels) != 0 && rate == AudioClip::sample_rate &&
           format == AUDIO_S16SYS && channels == output_channels;
  }

  int voice_channels_ = 0;
  std::vector<int> free_voices_;
  std::vector<const AudioClip*> voice_clips_;                // what each voice plays, by channel
  std::vector<std::unique_ptr<VoiceStream>> voice_streams_;  // the loops streamed, by channel
  Mix_Chunk* silence_chunk_ = nullptr;
  std::unordered_map<const AudioClip*, Entry> chunks_;
};

}  // namespace

std::shared_ptr<AudioBackend> open_device_audio(std::string& error) {
  if (output_taken) {
    error = "the sound output is already in use";
    return nullptr;
  }
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    error = SDL_GetError();
    return nullptr;
  }
  // The system converts to the card's channels; the rate may change to the
  // card's, and the mixer then converts each sound once.
  if (Mix_OpenAudioDevice(AudioClip::sample_rate, AUDIO_S16SYS, output_channels, 1024, nullptr,
                          SDL_AUDIO_ALLOW_FREQUENCY_CHANGE) != 0) {
    error = Mix_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  output_taken = true;
  return std::make_shared<SdlMixerAudio>();
}

}  // namespace engine
