// Generated data directories of real size for the engine benchmarks, or the
// committed real dictionaries when QUVO_BENCH_DATA names their directory.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

#include "conventions/scratch_dir.h"

namespace quvo_bench {

inline constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxy";  // the 25 Wubi keys

inline std::string utf8(char32_t c) {
  std::string s;
  if (c < 0x800) {
    s += static_cast<char>(0xc0 | (c >> 6));
  } else {
    s += static_cast<char>(0xe0 | (c >> 12));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
  }
  s += static_cast<char>(0x80 | (c & 0x3f));
  return s;
}

// A temporary data directory removed at exit.
class DataDir {
 public:
  DataDir() : scratch_("quvo-bench-"), dir_(scratch_.path()) {
    if (scratch_.path().empty()) std::abort();
    if (const char* real = std::getenv("QUVO_BENCH_DATA")) {
      for (const auto& f : std::filesystem::directory_iterator(real))
        std::filesystem::copy_file(f.path(), dir_ / f.path().filename());
      // Replay the codes of every seventh Wubi 86 line.
      std::ifstream in(dir_ / "wubi86.dict");
      std::string word, code, rest;
      for (size_t n = 0; in >> word >> code && std::getline(in, rest); ++n)
        if (n % 7 == 0 && code.size() == 4 && codes_.size() < 20000) codes_.push_back(code);
    } else {
      generate();
    }
  }

  [[nodiscard]] std::string path() const { return dir_.string(); }
  // Codes of the generated words, for replaying realistic typing.
  [[nodiscard]] const std::vector<std::string>& codes() const { return codes_; }

 private:
  // Two Wubi tables of about 137,000 and 112,000 lines: 7,000 characters
  // under full and short codes, words of 2 to 4 characters under 4-letter
  // codes, weights on a word scale; readings for every character.
  void generate() {
    std::mt19937 rng(42);
    std::uniform_int_distribution<int> letter(0, 24);
    std::uniform_int_distribution<uint32_t> weight(1, 2000000);
    const int kChars = 7000;
    std::vector<std::string> chars;
    std::vector<std::string> full;
    for (int i = 0; i < kChars; ++i) {
      chars.push_back(utf8(0x4e00 + static_cast<char32_t>(i)));
      std::string code;
      for (int k = 0; k < 4; ++k) code += kLetters[letter(rng)];
      full.push_back(code);
    }
    const std::vector<const char*> syllables = {"a",  "ba", "ci", "de", "fo",  "ge",  "hu", "ji",
                                                "ke", "li", "mu", "ni", "pa",  "qi",  "ri", "si",
                                                "tu", "wa", "xi", "yu", "zhi", "chi", "shi"};
    {
      std::ofstream py(dir_ / "hanzi_pinyin.dict");
      for (int i = 0; i < kChars; ++i)
        py << chars[static_cast<size_t>(i)] << ' '
           << syllables[static_cast<size_t>(i) % syllables.size()] << '\n';
    }
    for (const auto& [name, lines] : {std::pair{"wubi86.dict", 137000}, {"wubi98.dict", 112000}}) {
      std::ofstream out(dir_ / name);
      for (int i = 0; i < kChars; ++i) {
        out << chars[static_cast<size_t>(i)] << ' ' << full[static_cast<size_t>(i)] << ' '
            << weight(rng) << '\n';
        out << chars[static_cast<size_t>(i)] << ' '
            << full[static_cast<size_t>(i)].substr(0, 1 + i % 3) << ' ' << weight(rng) << '\n';
      }
      std::uniform_int_distribution<int> pick(0, kChars - 1);
      for (int i = 2 * kChars; i < lines; ++i) {
        const int n = 2 + i % 3;
        std::string word, code;
        for (int k = 0; k < n; ++k) {
          const size_t c = static_cast<size_t>(pick(rng));
          word += chars[c];
          code += full[c][0];
        }
        while (code.size() < 4) code += kLetters[letter(rng)];
        code.resize(4);
        out << word << ' ' << code << ' ' << weight(rng) << '\n';
        if (codes_.size() < 20000) codes_.push_back(code);
      }
    }
  }

  quvo_front::ScratchDir scratch_;
  std::filesystem::path dir_;
  std::vector<std::string> codes_;
};

// The fields of the lines of a dictionary file split at blanks and tabs.
inline std::vector<std::vector<std::string>> read_records(const std::filesystem::path& file) {
  std::vector<std::vector<std::string>> out;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> fields;
    size_t pos = 0;
    while (pos < line.size()) {
      const size_t start = line.find_first_not_of(" \t", pos);
      if (start == std::string::npos) break;
      const size_t end = line.find_first_of(" \t", start);
      fields.push_back(
          line.substr(start, end == std::string::npos ? std::string::npos : end - start));
      pos = end == std::string::npos ? line.size() : end;
    }
    if (fields.size() >= 2) out.push_back(std::move(fields));
  }
  return out;
}

// The size "pinyin_word.dict" may grow to: three times the 200,207 lines it
// had before phrases were added to it.
inline constexpr size_t kLargeLexiconLines = 3 * 200207;

// Makes "pinyin_word.dict" kLargeLexiconLines long (at least twice as long
// as it is): after the words, phrases of two words each (full pinyin and
// word joined, the code of the phrase built from both codes, a frequency
// below both words').
inline void triple_lexicon(const std::filesystem::path& dir) {
  const auto words = read_records(dir / "pinyin_word.dict");
  if (words.empty()) return;
  const size_t extra =
      std::max(words.size(), kLargeLexiconLines - std::min(kLargeLexiconLines, words.size()));
  std::mt19937 rng(3);
  std::ofstream out(dir / "pinyin_word.dict", std::ios::app);
  for (size_t i = 0; i < extra; ++i) {
    const auto& a = words[rng() % words.size()];
    const auto& b = words[rng() % words.size()];
    const auto freq = [](const std::vector<std::string>& w) {
      return w.size() >= 4 ? std::strtoul(w[3].c_str(), nullptr, 10) : 0ul;
    };
    out << a[0] << b[0] << ' ' << a[1] << b[1];
    if (a.size() >= 3 && b.size() >= 3) out << ' ' << a[2].substr(0, 2) << b[2].substr(0, 2);
    out << ' ' << std::min(freq(a), freq(b)) / 100 << '\n';
  }
}

// The files of a user who has typed for years: `texts` learned texts in
// "user.freq", `phrases` learned phrases in "user_py.dict" and `words` added
// words in "user.dict", drawn from the directory's own lexicon.
inline void add_heavy_user(const std::filesystem::path& dir, size_t texts = 200000,
                           size_t phrases = 100000, size_t words = 50000) {
  const auto lexicon = read_records(dir / "pinyin_word.dict");
  const auto wubi = read_records(dir / "wubi86.dict");
  if (lexicon.empty() || wubi.empty()) return;
  std::mt19937 rng(11);
  {
    // Distinct texts, as the engine writes them: words and characters, and
    // sentences of two or three words.
    std::ofstream out(dir / "user.freq");
    std::unordered_set<std::string> seen;
    for (size_t i = 0; seen.size() < texts; ++i) {
      std::string text =
          i % 3 == 0 ? wubi[rng() % wubi.size()][0] : lexicon[rng() % lexicon.size()][1];
      if (i % 4 == 0) text += lexicon[rng() % lexicon.size()][1];
      if (i % 8 == 0) text += lexicon[rng() % lexicon.size()][1];
      if (!seen.insert(text).second) continue;
      out << text << '\t' << 1 + rng() % 40 << '\n';
    }
  }
  {
    std::ofstream out(dir / "user_py.dict");
    for (size_t i = 0; i < phrases; ++i) {
      const auto& a = lexicon[rng() % lexicon.size()];
      const auto& b = lexicon[rng() % lexicon.size()];
      out << a[0] << b[0] << '\t' << a[1] << b[1] << '\n';
    }
  }
  {
    std::ofstream out(dir / "user.dict");
    for (size_t i = 0; i < words; ++i) {
      const auto& a = wubi[rng() % wubi.size()];
      const auto& b = wubi[rng() % wubi.size()];
      std::string code = a[1].substr(0, 2) + b[1].substr(0, 2);
      out << a[0] << b[0] << '\t' << code << '\n';
    }
  }
}

// Resident memory of this process in bytes.
inline size_t resident_bytes() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return static_cast<size_t>(resident) * static_cast<size_t>(::sysconf(_SC_PAGESIZE));
}

}  // namespace quvo_bench
