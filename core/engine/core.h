#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "emoji/emoji_map.h"
#include "engine/candidate.h"
#include "engine/pinyin_package.h"
#include "engine/scoring_data.h"
#include "engine/word_index.h"
#include "engine/word_weights.h"
#include "freq/freq.h"
#include "freq/freq_writer.h"
#include "pinyin/pinyin_data.h"
#include "text/string_hash.h"
#include "wubi/wubi_table.h"

namespace wubi_pinyin::engine {

class PinyinListBuilder;
class SentenceSearch;

enum class Mode : uint8_t { wubi = 0, pinyin = 1 };

// What a key press leaves for the panel.
struct KeyResult {
  std::string commit;
  std::string preedit;
  bool not_consumed = false;
  CandidateList candidates;
};

// The engine record: every table and the whole composition state. Used by
// one thread at a time; the background pinyin build never touches it.
class Core {
 public:
  // ---- Construction (the loaders run in a fixed order) ----

  // Background variant: returns at once; the pinyin word data arrive later.
  [[nodiscard]] static std::unique_ptr<Core> new_background(std::string_view data_dir);
  // Synchronous variant: the pinyin word data are built before returning.
  [[nodiscard]] static std::unique_ptr<Core> new_sync(std::string_view data_dir);
  [[nodiscard]] static std::unique_ptr<Core> new_impl(std::string_view data_dir, bool background);

  // Saves unsaved frequencies.
  ~Core();
  Core(const Core&) = delete;
  Core& operator=(const Core&) = delete;

  // Moves a received package into the record, keeping phrases learned
  // meanwhile, and drops the candidate cache.
  void install_pinyin_package(PinyinPackage package);
  // Blocks until the background package has arrived and installs it.
  void wait_pinyin_ready();
  // The same, waiting at most `limit`; true when the word data are in place.
  bool wait_pinyin_ready_for(std::chrono::milliseconds limit);
  // Installs the package if it has arrived; never waits.
  void poll_pinyin_build();

  // ---- Candidates ----

  // The complete ordered list for what is typed, from the one-entry cache
  // when the key, mode and scheme are unchanged.
  [[nodiscard]] CandidateList candidates();
  [[nodiscard]] CandidateList candidates_uncached();
  // Whole-sentence guesses for typed pinyin: (text, covered pinyin) pairs.
  [[nodiscard]] std::vector<std::pair<std::string, std::string>> sentence_best(std::string_view key,
                                                                               size_t width,
                                                                               bool whole);

  // ---- Weights ----

  [[nodiscard]] uint32_t char_freq(char32_t c) const noexcept;
  [[nodiscard]] uint32_t wfreq_of(std::string_view word, std::string_view code) const noexcept;
  // The same with a given table instead of the active one.
  [[nodiscard]] uint32_t wfreq_in(const wubi::WubiTable& table, std::string_view word,
                                  std::string_view code) const noexcept;

  // ---- Keys, commits and learning ----

  [[nodiscard]] KeyResult key_event(uint32_t keysym);
  // The same after waiting up to `words_wait` for the word data still being
  // built, so that a scripted caller sees the whole lexicon from its first
  // key. Zero: no wait.
  [[nodiscard]] KeyResult key_event(uint32_t keysym, std::chrono::milliseconds words_wait);
  void commit_word(std::string_view text);
  [[nodiscard]] std::string select(size_t index);
  // Commits entry `index` of what the panel shows: the current page while
  // typing, the association list otherwise. Returns the committed text,
  // empty when there is none at that place.
  [[nodiscard]] std::string click(size_t index);
  bool add_word(std::string_view word, std::string_view code);
  uint32_t import_dict(const std::string& path);

  // ---- Panel ----

  [[nodiscard]] std::string preedit_display() const;
  [[nodiscard]] CandidateList panel_cands();
  [[nodiscard]] CandidateList panel_cands_pub() { return panel_cands(); }

  // Empties input, recent characters and the association list; page 0.
  void clear_composition();
  // True while the association list shows (nothing typed, entries offered).
  [[nodiscard]] bool assoc_visible() const noexcept { return input.empty() && !assoc.empty(); }

  // ---- Settings ----

  // Candidates per page, clamped to 3..10 (negative sizes give 10 as huge
  // unsigned values do); back to the first page. Returns the size set.
  int set_page_size(int size);
  // Mode and scheme changes empty the composition. Each returns the state
  // now in force: 1 for Pinyin, 1 for 98, 1 for half-width punctuation.
  int set_mode(Mode m);
  int set_scheme98(bool on);
  int toggle_mode();
  int toggle_halfwidth();
  // The table of the active scheme.
  [[nodiscard]] const wubi::WubiTable& active_table() const noexcept {
    return scheme98 ? wubi98 : wubi86;
  }
  [[nodiscard]] wubi::WubiTable& active_table() noexcept { return scheme98 ? wubi98 : wubi86; }
  [[nodiscard]] bool pinyin_pending() const noexcept { return pinyin_rx.has_value(); }

  // ---- Composition state ----
  std::string input;
  std::string hint;
  std::string recent_chars;
  CandidateList assoc;
  size_t page = 0;
  size_t page_size = 10;
  Mode mode = Mode::wubi;
  bool scheme98 = false;
  bool halfwidth_punct = false;
  bool double_quote_open = false;
  bool single_quote_open = false;

  // ---- Tables ----
  wubi::WubiTable wubi86;
  wubi::WubiTable wubi98;
  pinyin::PinyinData pinyin;
  WordIndex word_index;
  CharFreqs char_freq_table;
  Bigrams bigram;
  // Stored weights of the pinyin lexicon's entries (Core::wfreq_of).
  WordWeights word_weights;
  emoji::EmojiMap emoji;
  freq::Freq freq;
  text::StringSet favourite_words;
  text::StringMap<std::string> sentence_pinyin;

  struct CandCache {
    std::string key;
    Mode mode;
    bool scheme98;
    CandidateList list;
  };
  std::optional<CandCache> cand_cache;

  // ---- Learning and files ----
  // Writes "user.freq" off the key path.
  std::unique_ptr<freq::FreqWriter> freq_writer;
  bool freq_dirty = false;
  uint32_t commits_since_save = 0;
  std::chrono::steady_clock::time_point last_freq_save;
  std::string data_dir;
  std::string user_dict_path;
  std::string user_freq_path;
  std::string user_py_path;
  std::optional<PinyinReceiver> pinyin_rx;

 private:
  friend class PinyinListBuilder;
  friend class SentenceSearch;
  Core() = default;
  // The construction steps before the word data: the Wubi tables with the
  // user's words, the readings and favourites, the emoji, the learned
  // counts and their writer. `img` is the image when it stands for the
  // early files, else null (the text files serve).
  void load_wubi_tables(const image::Image* img, std::string_view user_dict_tail);
  void load_readings_and_emoji(const image::Image* img, const std::string& aihao_py);
  void start_learned_counts();
  // The word data step run on the record itself (synchronous variant).
  void build_word_data_here();
  // Hands the learned counts to the writer of "user.freq".
  void save_freq();
  // Word creation from the recent single characters (the = key with nothing
  // typed). Returns whether the key was consumed.
  bool create_word();
  // The key rules of key_event, one per key class.
  std::optional<KeyResult> pick_association(char digit);
  KeyResult handle_space();
  KeyResult handle_page_key(uint32_t keysym);
  KeyResult handle_equal();
  KeyResult handle_backspace();
  KeyResult handle_return();
  KeyResult handle_digit(char digit);
  KeyResult handle_punctuation(char ch);
  // The preedit and page after a key that changed them.
  KeyResult refreshed();
  // A commit that offers the association list, back on the first page.
  KeyResult committed_with_associations(std::string text);
  // The association list for a committed text.
  [[nodiscard]] CandidateList association_list(std::string_view text);
  // The stored weight of a word-map entry under the active table.
  [[nodiscard]] uint32_t entry_weight(pinyin::MapKind map, const pinyin::WordRef& ref);
  [[nodiscard]] uint32_t entry_weight(pinyin::MapKind map, pinyin::EntryId id,
                                      std::string_view word, std::string_view code);
  // After the pair (word, code) joined a Wubi table: the stored weights of
  // the lexicon's entries of that pair follow.
  void refresh_weights(std::string_view word, std::string_view code);
  // A pair just added to the active table: weights follow, and a package
  // still being built gets it replayed.
  void note_added_pair(std::string_view word, std::string_view code);
  // Pairs added to the Wubi tables since construction, replayed on the
  // weights of a package installed later.
  std::vector<std::pair<std::string, std::string>> added_pairs;
  // Appends the Pinyin-mode candidates for a lookup key.
  void pinyin_candidates(std::string_view key, std::optional<std::string_view> emoji_text,
                         CandidateList& out);
  void wubi_candidates(std::string_view key, std::optional<std::string_view> emoji_text,
                       CandidateList& out) const;
};

// The lookup key of typed input: trimmed of Unicode White_Space, ASCII
// letters lowered.
[[nodiscard]] std::string lookup_key(std::string_view input);

}  // namespace wubi_pinyin::engine
