#pragma once

#include <cstddef>
#include <cstdint>

// Layout of a compiled lexicon image. All numbers are little-endian; every
// section starts at a multiple of 8 bytes.
//
//   header   magic "QUVOLEX\0", format version, byte-order mark, file size,
//            section and digest counts, checksum of the header
//   digests  per source file: its number, whether it was present, its size
//            and the checksum of its bytes
//   sections per section: its id, its group, offset, size and checksum
//   ...      the sections' bytes
//
// Sections belong to one of two groups: the early group holds what an engine
// needs at construction (Wubi tables, character readings, emoji), the late
// group what its background build needs (the word lexicon, its weights and
// the scoring maps). A group is used only when the checksums of its sections
// and the digests of the source files it was compiled from all match.
namespace wubi_pinyin::image {

inline constexpr char kMagic[8] = {'Q', 'U', 'V', 'O', 'L', 'E', 'X', '\0'};
// Changes whenever the layout of any section or the string hash changes.
inline constexpr uint32_t kFormatVersion = 1;
inline constexpr uint32_t kByteOrderMark = 0x01020304;

inline constexpr size_t kHeaderSize = 48;
inline constexpr size_t kDigestSize = 24;
inline constexpr size_t kSectionRecordSize = 32;
inline constexpr uint32_t kMaxSections = 256;
inline constexpr uint32_t kMaxDigests = 64;

enum class Group : uint32_t { early = 0, late = 1 };

// Section ids. The modules that own the tables write and read them.
namespace section {
// Early group.
inline constexpr uint32_t kEarlyStrings = 1;
inline constexpr uint32_t kWubi86Entries = 2;
inline constexpr uint32_t kWubi86FullCodes = 3;
inline constexpr uint32_t kWubi98Entries = 4;
inline constexpr uint32_t kWubi98FullCodes = 5;
inline constexpr uint32_t kReadings = 6;
inline constexpr uint32_t kReadingHash = 7;
inline constexpr uint32_t kReadingChars = 8;
inline constexpr uint32_t kCharReadingsBmp = 9;
inline constexpr uint32_t kCharReadingsOther = 10;
inline constexpr uint32_t kSyllables = 11;
inline constexpr uint32_t kSyllableHash = 12;
inline constexpr uint32_t kPolyphonic = 13;
inline constexpr uint32_t kPolyphonicHash = 14;
inline constexpr uint32_t kEmoji = 15;
inline constexpr uint32_t kEmojiHash = 16;
// Late group.
inline constexpr uint32_t kLateStrings = 64;
inline constexpr uint32_t kWords = 65;
inline constexpr uint32_t kWordHash = 66;
inline constexpr uint32_t kPostings = 67;
inline constexpr uint32_t kPinyinKeys = 68;
inline constexpr uint32_t kPinyinKeyHash = 69;
inline constexpr uint32_t kPinyinEntries = 70;
inline constexpr uint32_t kPinyinWeights = 71;
inline constexpr uint32_t kInitialsKeys = 72;
inline constexpr uint32_t kInitialsKeyHash = 73;
inline constexpr uint32_t kInitialsEntries = 74;
inline constexpr uint32_t kInitialsWeights = 75;
inline constexpr uint32_t kCharFreqBmp = 76;
inline constexpr uint32_t kCharFreqOther = 77;
inline constexpr uint32_t kBigrams = 78;
inline constexpr uint32_t kWordFilter = 79;
inline constexpr uint32_t kDerivedWordHash = 80;
inline constexpr uint32_t kWordCounts = 81;
}  // namespace section

}  // namespace wubi_pinyin::image
