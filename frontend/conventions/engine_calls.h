// The engine calls a front makes for keys, clicks and the hint, with the
// buffer sizes every front passes: 1024 bytes for the commit and the
// preedit, room for 64 candidates, 512 bytes for the hint.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "wubi_pinyin.h"

namespace quvo_front {

inline constexpr size_t kTextBufferSize = 1024;
inline constexpr size_t kCandidateMax = 64;
inline constexpr size_t kHintBufferSize = 512;

// What one key or click returned, zero-filled before the call.
struct EngineOutput {
  std::array<char, kTextBufferSize> commit{};
  std::array<char, kTextBufferSize> preedit{};
  std::array<WPCandidate, kCandidateMax> candidates{};
  size_t count = 0;
};

// wp_key_event with the key; returns its result (1: not consumed).
int send_key(WPEngine* engine, uint32_t keysym, EngineOutput& out);

// Waits up to `limit_ms` for the Pinyin word data the engine builds in the
// background (wp_key_event with key symbol 0), for scripted runs that must
// see the whole lexicon from their first key.
void wait_for_word_data(WPEngine* engine, int limit_ms);

// wp_click_candidate on position `index` of what the panel shows; the
// preedit buffer receives the input that remains. Returns its result.
int click_candidate(WPEngine* engine, size_t index, EngineOutput& out);

// The engine's hint, empty for a null engine.
[[nodiscard]] std::string engine_hint(WPEngine* engine);

// The text and the comment of a candidate record: up to the NUL, never past
// the field.
[[nodiscard]] std::string_view candidate_text(const WPCandidate& candidate) noexcept;
[[nodiscard]] std::string_view candidate_comment(const WPCandidate& candidate) noexcept;

}  // namespace quvo_front
