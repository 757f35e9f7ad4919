#pragma once

// Two engines typed in lockstep: every key, selection and word addition goes
// to both, and everything they answer must agree. Used to check that an
// engine standing on a compiled image behaves exactly like one loaded from
// the text files.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/core.h"

namespace quvo_test {

// Material for the random sessions: codes and pinyin to type, and words to
// add under codes.
struct SessionMaterial {
  std::vector<std::string> wubi_codes;
  std::vector<std::string> pinyin_keys;
  std::vector<std::pair<std::string, std::string>> words_to_add;  // (word, code)
};

class DifferentialSession {
 public:
  using Core = wubi_pinyin::engine::Core;

  DifferentialSession(Core& a, Core& b, uint32_t seed) : a_(a), b_(b), rng_(seed) {}

  // One key to both engines; false (with a test failure) when they differ.
  bool key(uint32_t keysym) {
    const wubi_pinyin::engine::KeyResult ra = a_.key_event(keysym);
    const wubi_pinyin::engine::KeyResult rb = b_.key_event(keysym);
    ++steps_;
    EXPECT_EQ(ra.commit, rb.commit) << where(keysym);
    EXPECT_EQ(ra.preedit, rb.preedit) << where(keysym);
    EXPECT_EQ(ra.not_consumed, rb.not_consumed) << where(keysym);
    EXPECT_EQ(texts(ra.candidates), texts(rb.candidates)) << where(keysym);
    EXPECT_EQ(a_.hint, b_.hint) << where(keysym);
    EXPECT_EQ(texts(a_.assoc), texts(b_.assoc)) << where(keysym);
    return !::testing::Test::HasFailure();
  }

  void type(std::string_view letters) {
    for (const char c : letters)
      if (!key(static_cast<unsigned char>(c))) return;
  }

  // Both engines' full candidate lists for what is typed now.
  bool same_candidates() {
    EXPECT_EQ(texts(a_.candidates()), texts(b_.candidates())) << "input " << a_.input;
    return !::testing::Test::HasFailure();
  }

  void toggle_mode() {
    for (Core* c : {&a_, &b_}) {
      c->mode = c->mode == wubi_pinyin::engine::Mode::wubi ? wubi_pinyin::engine::Mode::pinyin
                                                           : wubi_pinyin::engine::Mode::wubi;
      c->clear_composition();
    }
  }

  void toggle_scheme() {
    for (Core* c : {&a_, &b_}) {
      c->scheme98 = !c->scheme98;
      c->clear_composition();
    }
  }

  // A random session of `actions` actions drawn from the material.
  void run(const SessionMaterial& m, size_t actions) {
    static constexpr uint32_t kKeys[] = {' ',
                                         '1',
                                         '2',
                                         '3',
                                         '0',
                                         '-',
                                         '=',
                                         ';',
                                         ',',
                                         '.',
                                         0xff08 /* BackSpace */,
                                         0xff1b /* Escape */,
                                         0xff0d /* Return */,
                                         0xff56 /* Page_Down */,
                                         0xff55 /* Page_Up */};
    for (size_t i = 0; i < actions && !::testing::Test::HasFailure(); ++i) {
      const uint32_t dice = rng_() % 100;
      if (dice < 35) {
        const auto& pool =
            a_.mode == wubi_pinyin::engine::Mode::wubi ? m.wubi_codes : m.pinyin_keys;
        if (pool.empty()) continue;
        std::string s = pool[rng_() % pool.size()];
        if (a_.mode == wubi_pinyin::engine::Mode::pinyin && rng_() % 3 == 0)
          s += pool[rng_() % pool.size()];                     // a sentence of two words
        if (rng_() % 4 == 0) s.resize(1 + rng_() % s.size());  // a prefix
        type(s);
      } else if (dice < 75) {
        key(kKeys[rng_() % std::size(kKeys)]);
      } else if (dice < 80) {
        key('a' + rng_() % 26);
      } else if (dice < 84) {
        const size_t n = a_.candidates().size();
        const size_t index = n == 0 ? 0 : rng_() % (n + 1);
        EXPECT_EQ(a_.select(index), b_.select(index)) << "select " << index;
      } else if (dice < 87 && !m.words_to_add.empty()) {
        const auto& [word, code] = m.words_to_add[rng_() % m.words_to_add.size()];
        EXPECT_EQ(a_.add_word(word, code), b_.add_word(word, code)) << word << " " << code;
      } else if (dice < 93) {
        toggle_mode();
      } else if (dice < 96) {
        toggle_scheme();
      } else {
        same_candidates();
      }
    }
  }

  [[nodiscard]] size_t steps() const noexcept { return steps_; }

 private:
  static std::vector<std::string> texts(const wubi_pinyin::engine::CandidateList& list) {
    std::vector<std::string> out;
    for (const auto& c : list) out.push_back(c.text + "\t" + c.comment);
    return out;
  }

  std::string where(uint32_t keysym) const {
    return "key " + std::to_string(keysym) + " after " + std::to_string(steps_) +
           " steps, input \"" + a_.input + "\", mode " + std::to_string(static_cast<int>(a_.mode)) +
           (a_.scheme98 ? " (98)" : " (86)");
  }

  Core& a_;
  Core& b_;
  std::mt19937 rng_;
  size_t steps_ = 0;
};

}  // namespace quvo_test
