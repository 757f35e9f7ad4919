#include <algorithm>
#include <array>
#include <cmath>
#include <compare>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core.h"
#include "engine/tuning.h"
#include "text/string_hash.h"
#include "text/utf8.h"

namespace wubi_pinyin::engine {

namespace {

using tuning::kCharsPerPiece;
using tuning::kMaxPieceBytes;

[[nodiscard]] bool inside_char(std::string_view key, size_t pos) noexcept {
  return pos < key.size() && text::is_continuation_byte(key[pos]);
}

// The piece a path state added last: a dictionary word (a view into the
// lexicon) or one character (encoded in place).
struct Piece {
  std::string_view word;
  std::array<char, 4> ch{};
  uint8_t ch_len = 0;

  [[nodiscard]] std::string_view text() const noexcept {
    return ch_len ? std::string_view(ch.data(), ch_len) : word;
  }
};

// A path state of the search. The text is not stored: it is the parent's
// text followed by the piece, recovered by walking the parents. The hash and
// byte length of the text tell most different texts apart without that walk.
struct State {
  int32_t parent;  // -1 for the start state
  Piece piece;
  double score;
  uint64_t hash;
  uint32_t bytes;
  char32_t last;  // last character of the text, 0 for the empty text
  bool has_word;
};

// A state gathered for one end position, before sorting.
struct Gathered {
  State state;
  uint32_t order;  // gathering order: equal scores keep it
};

void append_text(const std::vector<State>& states, int32_t index, std::string& out) {
  // Pieces from the last to the first, then appended in path order.
  std::array<int32_t, 64> chain_buf;
  std::vector<int32_t> chain_more;
  size_t count = 0;
  for (int32_t i = index; i > 0; i = states[static_cast<size_t>(i)].parent) {
    if (count < chain_buf.size())
      chain_buf[count] = i;
    else
      chain_more.push_back(i);
    ++count;
  }
  for (size_t k = count; k-- > 0;) {
    const int32_t i = k < chain_buf.size() ? chain_buf[k] : chain_more[k - chain_buf.size()];
    out.append(states[static_cast<size_t>(i)].piece.text());
  }
}

[[nodiscard]] std::string text_of(const std::vector<State>& states, const State& s) {
  std::string out;
  out.reserve(s.bytes);
  if (s.parent >= 0) append_text(states, s.parent, out);
  out.append(s.piece.text());
  return out;
}

// Higher score first by the IEEE 754 total order, then gathering order.
[[nodiscard]] bool better(const Gathered& a, const Gathered& b) noexcept {
  const std::strong_ordering c = std::strong_order(a.state.score, b.state.score);
  if (c != 0) return c > 0;
  return a.order < b.order;
}

// One character of a piece with its frequency.
struct CharChoice {
  char32_t c = 0;
  uint32_t freq = 0;
};

}  // namespace

// The beam search of Core::sentence_best over one key: for each end position
// (a byte after a whole character) the best `width` paths, each path a chain
// of pieces, a piece being a dictionary word or one character read as that
// stretch of pinyin.
class SentenceSearch {
 public:
  using Result = std::vector<std::pair<std::string, std::string>>;

  SentenceSearch(Core& core, std::string_view key, size_t width)
      : core_(core),
        key_(key),
        width_(width),
        first_(key.size() + 1, 0),
        count_(key.size() + 1, 0),
        word_reach_(key.size(), 0) {
    states_.reserve((key.size() + 1) * std::min<size_t>(width, 8));
    states_.push_back(State{-1, Piece{}, 0.0, text::kStreamHashStart, 0, 0, false});
    count_[0] = 1;
  }

  // Fills the beams of every end position in turn.
  void run() {
    find_word_reach();
    for (size_t d = 1; d <= key_.size(); ++d) {
      if (inside_char(key_, d)) continue;
      gathered_.clear();
      for (size_t s = d > kMaxPieceBytes ? d - kMaxPieceBytes : 0; s < d; ++s) {
        if (count_[s] == 0) continue;
        if (d <= word_reach_[s]) extend_by_word(s, d);
        extend_by_chars(s, d);
      }
      if (!gathered_.empty()) keep_best(d);
    }
  }

  // The texts of the furthest end position reached, with the pinyin they
  // cover; with `whole` false, of the furthest one that a path using a
  // dictionary word reaches.
  [[nodiscard]] Result results(bool whole) const;

 private:
  // For each start, the longest piece that some word key begins with:
  // longer pieces from there cannot be word keys, which spares their
  // lookups.
  void find_word_reach();
  // Extends every path ending at `s` by the best dictionary word spelled by
  // key[s, d), and by the most frequent characters read as it.
  void extend_by_word(size_t s, size_t d);
  void extend_by_chars(size_t s, size_t d);
  // The most frequent characters read as `piece`; equal frequencies keep
  // the stored order.
  [[nodiscard]] size_t top_chars(std::string_view piece,
                                 std::array<CharChoice, kCharsPerPiece>& top) const;
  // Gathers the path `parent` extended by `p`.
  void add(size_t parent_index, const Piece& p, char32_t head, char32_t tail, double piece_score,
           bool word);
  // Keeps the best `width` gathered paths as the beam of position d,
  // dropping a path whose text equals that of the path kept just before.
  void keep_best(size_t d);
  // Whether g's text equals that of the path kept before it (whose text is
  // in prev_text_ once known).
  [[nodiscard]] bool repeats(const State& prev, const State& st, bool& prev_text_known);

  Core& core_;
  std::string_view key_;
  size_t width_;
  // Every state ever kept; beam d is the run first_[d] .. first_[d] +
  // count_[d] of it, since the states of one position are kept together.
  std::vector<State> states_;
  std::vector<uint32_t> first_, count_;
  std::vector<size_t> word_reach_;
  std::vector<Gathered> gathered_;
  std::string prev_text_, text_;
};

void SentenceSearch::find_word_reach() {
  const size_t n = key_.size();
  for (size_t s = 0; s < n; ++s) {
    size_t e = s;
    const size_t limit = std::min(n, s + kMaxPieceBytes);
    while (e < limit && core_.pinyin.any_word_with_prefix(key_.substr(s, e + 1 - s))) ++e;
    word_reach_[s] = e;
  }
}

void SentenceSearch::add(size_t parent_index, const Piece& p, char32_t head, char32_t tail,
                         double piece_score, bool word) {
  const State& parent = states_[parent_index];
  const bool pair_known = parent.bytes > 0 && core_.bigram.contains(bigram_key(parent.last, head));
  const double score = parent.score + piece_score + (pair_known ? tuning::kKnownPairBonus : 0.0);
  const std::string_view t = p.text();
  gathered_.push_back(
      {State{static_cast<int32_t>(parent_index), p, score, text::stream_hash(parent.hash, t),
             static_cast<uint32_t>(parent.bytes + t.size()), tail, parent.has_word || word},
       static_cast<uint32_t>(gathered_.size())});
}

void SentenceSearch::extend_by_word(size_t s, size_t d) {
  const pinyin::WordList entries = core_.pinyin.words_by_pinyin(key_.substr(s, d - s));
  if (entries.empty()) return;
  // The highest weight; the last of equals in stored order.
  pinyin::WordRef best_ref;
  uint32_t best_weight = 0;
  bool any = false;
  entries.for_each([&](const pinyin::WordRef& r) {
    const uint32_t w = core_.entry_weight(pinyin::MapKind::pinyin, r);
    if (!any || w >= best_weight) {
      best_ref = r;
      best_weight = w;
      any = true;
    }
  });
  const pinyin::WordView best = core_.pinyin.view(pinyin::MapKind::pinyin, best_ref);
  const double word_score =
      std::log10(static_cast<double>(std::min(best_weight, tuning::kWordWeightCap)) + 1.0) +
      tuning::kWordScoreOffset + static_cast<double>(text::char_count(best.word));
  const Piece p{best.word, {}, 0};
  const char32_t head = text::first_char(best.word);
  const char32_t tail = text::first_char(text::last_char_bytes(best.word));
  for (size_t i = 0; i < count_[s]; ++i) add(first_[s] + i, p, head, tail, word_score, true);
}

size_t SentenceSearch::top_chars(std::string_view piece,
                                 std::array<CharChoice, kCharsPerPiece>& top) const {
  const pinyin::PinyinData::CharList chars = core_.pinyin.reading_chars(piece);
  size_t kept = 0;
  for (size_t ci = 0; ci < chars.size(); ++ci) {
    const char32_t c = chars[ci];
    const uint32_t f = core_.char_freq(c);
    size_t at = kept;
    while (at > 0 && top[at - 1].freq < f) --at;
    if (at >= kCharsPerPiece) continue;
    for (size_t j = std::min(kept, kCharsPerPiece - 1); j > at; --j) top[j] = top[j - 1];
    top[at] = {c, f};
    kept = std::min(kept + 1, kCharsPerPiece);
  }
  return kept;
}

void SentenceSearch::extend_by_chars(size_t s, size_t d) {
  std::array<CharChoice, kCharsPerPiece> top{};
  const size_t kept = top_chars(key_.substr(s, d - s), top);
  for (size_t k = 0; k < kept; ++k) {
    const auto [c, f] = top[k];
    Piece p;
    p.ch_len = static_cast<uint8_t>(text::encode_utf8(c, p.ch.data()));
    const double char_score = std::log10(static_cast<double>(f) + 1.0) + tuning::kCharScoreOffset;
    for (size_t i = 0; i < count_[s]; ++i) add(first_[s] + i, p, c, c, char_score, false);
  }
}

bool SentenceSearch::repeats(const State& prev, const State& st, bool& prev_text_known) {
  // Different hashes or lengths: different texts, no walk needed.
  if (prev.hash != st.hash || prev.bytes != st.bytes) {
    prev_text_known = false;
    return false;
  }
  if (!prev_text_known) {
    prev_text_.clear();
    if (prev.parent >= 0) append_text(states_, prev.parent, prev_text_);
    prev_text_.append(prev.piece.text());
    prev_text_known = true;
  }
  text_.clear();
  if (st.parent >= 0) append_text(states_, st.parent, text_);
  text_.append(st.piece.text());
  if (text_ == prev_text_) return true;
  std::swap(prev_text_, text_);
  return false;
}

void SentenceSearch::keep_best(size_t d) {
  std::sort(gathered_.begin(), gathered_.end(), better);
  first_[d] = static_cast<uint32_t>(states_.size());
  const State* prev = nullptr;
  bool prev_text_known = false;
  for (const Gathered& g : gathered_) {
    if (count_[d] == width_) break;
    if (prev && repeats(*prev, g.state, prev_text_known)) continue;
    states_.push_back(g.state);
    prev = &g.state;
    ++count_[d];
  }
}

SentenceSearch::Result SentenceSearch::results(bool whole) const {
  Result result;
  for (size_t p = key_.size(); p >= 1; --p) {
    if (count_[p] == 0) continue;
    const State* beam = states_.data() + first_[p];
    for (size_t i = 0; i < count_[p] && result.size() < width_; ++i)
      if (whole || beam[i].has_word)
        result.emplace_back(text_of(states_, beam[i]), key_.substr(0, p));
    if (!result.empty()) break;
  }
  return result;
}

std::vector<std::pair<std::string, std::string>> Core::sentence_best(std::string_view key,
                                                                     size_t width, bool whole) {
  if (key.size() < 4 || width == 0) return {};
  SentenceSearch search(*this, key, width);
  search.run();
  return search.results(whole);
}

}  // namespace wubi_pinyin::engine
