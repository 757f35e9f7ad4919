// The numbers that shape what the engine offers and when it writes: list
// sizes, search widths, score offsets and save cadence. Each is here once,
// with why it has the value it has; the code that uses it says how.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace wubi_pinyin::engine::tuning {

// ---- Wubi lists ----

// Entries ranked in full for a typed code; beyond them only favourites can
// still reach the list, since shorter codes outrank weights.
inline constexpr size_t kWubiRanked = 60;
// Words on a Wubi list: two pages of the largest page size.
inline constexpr size_t kWubiWords = 20;

// ---- Pinyin lists ----

// The looser steps (leading syllables, completions, initials) stop adding
// once the list holds this many: two pages of the largest page size.
inline constexpr size_t kPinyinList = 20;
// Characters offered for a reading: a syllable rarely has more than a dozen
// characters a user means.
inline constexpr size_t kReadingChars = 12;
// Words spelled exactly by the typed pinyin.
inline constexpr size_t kExactWords = 15;
// Composed sentences: the search keeps this many paths per position.
inline constexpr size_t kSentences = 3;
// Initials patterns whose words are listed in full: bounds the work for a
// key whose letters split into initials in many ways.
inline constexpr size_t kInitialsPatterns = 16;
// Initials patterns whose longer completions are searched.
inline constexpr size_t kInitialsPrefixPatterns = 2;
// Completion and initials pools keep their best views only: three pages of
// the list are never needed.
inline constexpr size_t kPoolBest = 60;

// ---- Sentence composition ----

// Longest piece of typed pinyin one word or character may cover (six
// syllables of four letters).
inline constexpr size_t kMaxPieceBytes = 24;
// Most frequent characters of a reading that a piece may stand for.
inline constexpr size_t kCharsPerPiece = 3;
// Word weights above this score as if they were this, so one very common
// word cannot swallow its neighbours.
inline constexpr uint32_t kWordWeightCap = 5'000'000;
// Score of a word: log10(weight + 1) + kWordScoreOffset + its characters.
// Of a character: log10(frequency + 1) + kCharScoreOffset. With these
// offsets a two-character word of weight 1000 scores about the same as one
// character of frequency 100, so words are strongly preferred to strings of
// single characters.
inline constexpr double kWordScoreOffset = -9.0;
inline constexpr double kCharScoreOffset = -6.0;
// Added when the last character before a piece and its first character are
// a known pair.
inline constexpr double kKnownPairBonus = 1.0;

// ---- Weights ----

// Frequency of a character missing from the frequency list: rare, but not
// as rare as one without any entry.
inline constexpr uint32_t kUnlistedCharFreq = 100;

// ---- Learning and saving ----

// The learned counts are handed to the writer after this many commits, at
// every commit while the store is small, or when this long has passed since
// the last save: a crash loses little, and a typing burst costs one write.
inline constexpr uint32_t kCommitsBeforeSave = 20;
inline constexpr size_t kSmallStore = 100;
inline constexpr auto kSaveInterval = std::chrono::seconds(5);
// Recent single characters kept for word creation (the = key).
inline constexpr size_t kRecentChars = 10;
// Entries of the association list: the digits 1 to 9.
inline constexpr size_t kAssocEntries = 9;

// ---- Compiled lexicon ----

// User lines beyond the compiled image that make a new image worth
// compiling: about a thousand learned phrases, whose filing at a start
// costs a few milliseconds.
inline constexpr size_t kTailWorthCompiling = 32 * 1024;

}  // namespace wubi_pinyin::engine::tuning
