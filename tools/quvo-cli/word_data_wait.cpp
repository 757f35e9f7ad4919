#include "word_data_wait.h"

#include <algorithm>
#include <fstream>
#include <string_view>
#include <thread>
#include <vector>

#include "conventions/key_symbols.h"
#include "utf8.h"

namespace quvo_cli {

namespace {

// Sentence candidates carry this comment; words from the lexicon never do.
constexpr std::string_view kSentenceComment = "整句";

struct ProbeWord {
  std::string pinyin;
  std::string word;
};

size_t utf8_chars(std::string_view s) {
  return static_cast<size_t>(std::count_if(s.begin(), s.end(), [](char c) {
    return !utf8::is_continuation(static_cast<unsigned char>(c));
  }));
}

bool all_lower_letters(std::string_view s) {
  if (s.empty()) return false;
  for (const char c : s)
    if (c < 'a' || c > 'z') return false;
  return true;
}

// A few words of several characters from the head of the pinyin word list
// (full pinyin, then the word). Before the background build has been
// installed, typing such a pinyin offers its characters and composed
// sentences only; afterwards the word itself is offered as a word.
std::vector<ProbeWord> probe_words(const std::string& path) {
  constexpr size_t kWanted = 3;
  constexpr size_t kLinesRead = 500;
  std::vector<ProbeWord> probes;
  std::ifstream in(path, std::ios::binary);
  std::string line;
  for (size_t n = 0; n < kLinesRead && probes.size() < kWanted && std::getline(in, line); ++n) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t a = line.find_first_not_of(" \t");
    if (a == std::string::npos || line[a] == '#') continue;
    const size_t a_end = line.find_first_of(" \t", a);
    if (a_end == std::string::npos) continue;
    const size_t b = line.find_first_not_of(" \t", a_end);
    if (b == std::string::npos) continue;
    const size_t b_end = std::min(line.find_first_of(" \t", b), line.size());
    ProbeWord p{line.substr(a, a_end - a), line.substr(b, b_end - b)};
    for (char& c : p.pinyin)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (!all_lower_letters(p.pinyin) || p.pinyin.size() > 30 || utf8_chars(p.word) < 2) continue;
    bool seen = false;
    for (const ProbeWord& q : probes) seen = seen || q.pinyin == p.pinyin;
    if (!seen) probes.push_back(std::move(p));
  }
  return probes;
}

// Types each probe's pinyin (then Escape); true when one of them is offered
// as a word rather than as a composed sentence.
bool offers_a_probe_word(Session& session, const std::vector<ProbeWord>& probes) {
  for (const ProbeWord& probe : probes) {
    KeyOutput out;
    for (const char c : probe.pinyin) out = session.key(static_cast<unsigned char>(c));
    (void)session.key(quvo_front::keysym::kEscape);
    for (const Candidate& cand : out.candidates)
      if (cand.text == probe.word && cand.comment != kSentenceComment) return true;
  }
  return false;
}

}  // namespace

bool wait_for_word_data(Session& session, const std::string& data_dir,
                        std::chrono::milliseconds limit, const std::function<bool()>& stop) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + limit;
  const std::vector<ProbeWord> probes = probe_words(data_dir + "/pinyin_word.dict");
  if (probes.empty()) {
    // Nothing to recognise the data by: give the build a moment instead.
    std::this_thread::sleep_for(std::min(limit, std::chrono::milliseconds(250)));
    return false;
  }
  const int mode = session.mode();
  session.set_mode(1);
  bool ready = false;
  while (!(ready = offers_a_probe_word(session, probes))) {
    if (Clock::now() >= deadline || stop()) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // Leaves the composition empty, as a new engine has it.
  session.set_mode(mode);
  return ready;
}

}  // namespace quvo_cli
