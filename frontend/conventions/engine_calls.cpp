/*
 * Each wrapper hands the fixed buffers of an EngineOutput, with their sizes, straight to the
 * engine's C calls, so callers never repeat the sizes; the text helpers read fixed-size candidate
 * fields without running past them.
 */
#include "engine_calls.h"

#include <cstring>

namespace quvo_front {

int send_key(WPEngine* engine, uint32_t keysym, EngineOutput& out) {
  return wp_key_event(engine, keysym, 0, out.commit.data(), out.commit.size(), out.preedit.data(),
                      out.preedit.size(), out.candidates.data(), out.candidates.size(), &out.count);
}

void wait_for_word_data(WPEngine* engine, int limit_ms) {
  // Only the wait matters, so what this call writes is thrown away with the local output.
  EngineOutput out;
  (void)wp_key_event(engine, 0, limit_ms, out.commit.data(), out.commit.size(), out.preedit.data(),
                     out.preedit.size(), out.candidates.data(), out.candidates.size(), &out.count);
}

int click_candidate(WPEngine* engine, size_t index, EngineOutput& out) {
  return wp_click_candidate(engine, index, out.commit.data(), out.commit.size(), out.preedit.data(),
                            out.preedit.size(), out.candidates.data(), out.candidates.size(),
                            &out.count);
}

std::string engine_hint(WPEngine* engine) {
  std::array<char, kHintBufferSize> hint{};
  wp_get_hint(engine, hint.data(), hint.size());
  return std::string(hint.data());
}

std::string_view candidate_text(const WPCandidate& candidate) noexcept {
  // strnlen caps the length at the field's size, so a text filling the whole field without a NUL
  // still ends at its last byte.
  return {candidate.text, strnlen(candidate.text, sizeof candidate.text)};
}

std::string_view candidate_comment(const WPCandidate& candidate) noexcept {
  return {candidate.comment, strnlen(candidate.comment, sizeof candidate.comment)};
}

}  // namespace quvo_front
