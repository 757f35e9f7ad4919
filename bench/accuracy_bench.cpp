// Pinyin conversion accuracy: types every clause of one or more sets
// (lines `hanzi<TAB>pinyin`) letter by letter from an empty composition,
// through the C interface as the addon does, and compares the first
// candidate with the clause. Reports per set and overall: the share of
// clauses whose first candidate is exactly the clause, and the character
// accuracy, 1 - (edit distance / clause length) summed over the set.
//
//   accuracy_bench DICT_DIR SET.tsv... [--errors FILE]
//
// Sets whose names share the part before the first "-" (tech-..., narr-...)
// are also reported together.
//
// DICT_DIR holds the eight base dictionaries (data/dict); they are copied
// into a scratch directory, so the engine's own files never land there. A
// set is named by its file name without directory and extension. --errors
// writes every clause whose first candidate differs, as
// `set<TAB>pinyin<TAB>clause<TAB>first candidate`.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "conventions/data_dir.h"
#include "conventions/scratch_dir.h"
#include "session.h"

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kEscape = 0xff1b;

struct Clause {
  std::string text;
  std::string pinyin;
};

struct Tally {
  size_t clauses = 0;
  size_t exact = 0;
  size_t chars = 0;
  double char_errors = 0;
};

std::vector<char32_t> decode(std::string_view s) {
  std::vector<char32_t> out;
  for (size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    const size_t n = b < 0x80 ? 1 : b < 0xe0 ? 2 : b < 0xf0 ? 3 : 4;
    char32_t c = n == 1 ? b : b & (0x7f >> n);
    for (size_t k = 1; k < n && i + k < s.size(); ++k)
      c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3f);
    out.push_back(c);
    i += n;
  }
  return out;
}

size_t edit_distance(const std::vector<char32_t>& a, const std::vector<char32_t>& b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diag = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t up = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diag + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diag = up;
    }
  }
  return row[b.size()];
}

std::vector<Clause> read_set(const std::string& path) {
  std::vector<Clause> out;
  std::ifstream in(path, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t tab = line.find('\t');
    if (line.empty() || line[0] == '#' || tab == std::string::npos) continue;
    out.push_back({line.substr(0, tab), line.substr(tab + 1)});
  }
  return out;
}

void print_row(const std::string& name, const Tally& t) {
  const double exact = t.clauses ? 100.0 * double(t.exact) / double(t.clauses) : 0;
  const double chars = t.chars ? 100.0 * (1.0 - t.char_errors / double(t.chars)) : 0;
  std::printf("%-24s %6zu  %6.1f %%  %6.1f %%\n", name.c_str(), t.clauses, exact, chars);
}

}  // namespace

int main(int argc, char** argv) {
  std::string dict_dir;
  std::string errors_path;
  std::vector<std::string> sets;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--errors" && i + 1 < argc)
      errors_path = argv[++i];
    else if (dict_dir.empty())
      dict_dir = arg;
    else
      sets.emplace_back(arg);
  }
  if (dict_dir.empty() || sets.empty()) {
    std::fprintf(stderr, "usage: accuracy_bench DICT_DIR SET.tsv... [--errors FILE]\n");
    return 2;
  }
  quvo_front::ScratchDir scratch("quvo-accuracy-");
  if (scratch.path().empty()) return 1;
  quvo_front::prepare_data_dir(scratch.path(), dict_dir);

  quvo_cli::Session session(scratch.path());
  session.configure(5, 1, 0);
  session.wait_for_word_data(60000);
  std::FILE* errors = errors_path.empty() ? nullptr : std::fopen(errors_path.c_str(), "w");

  std::printf("%-24s %6s  %8s  %8s\n", "set", "clauses", "exact", "chars");
  Tally all;
  std::map<std::string, Tally> groups;
  for (const std::string& path : sets) {
    const std::string name = fs::path(path).stem().string();
    Tally t;
    for (const Clause& c : read_set(path)) {
      quvo_cli::KeyOutput out;
      for (const char letter : c.pinyin) out = session.key(static_cast<unsigned char>(letter));
      const std::string first = out.candidates.empty() ? "" : out.candidates.front().text;
      (void)session.key(kEscape);
      const std::vector<char32_t> want = decode(c.text);
      ++t.clauses;
      t.chars += want.size();
      if (first == c.text) {
        ++t.exact;
        continue;
      }
      t.char_errors += double(std::min(edit_distance(want, decode(first)), want.size()));
      if (errors)
        std::fprintf(errors, "%s\t%s\t%s\t%s\n", name.c_str(), c.pinyin.c_str(), c.text.c_str(),
                     first.c_str());
    }
    print_row(name, t);
    for (Tally* sum : {&all, &groups[name.substr(0, name.find('-'))]}) {
      sum->clauses += t.clauses;
      sum->exact += t.exact;
      sum->chars += t.chars;
      sum->char_errors += t.char_errors;
    }
  }
  if (groups.size() > 1)
    for (const auto& [group, t] : groups) print_row(group + " (all)", t);
  print_row("all", all);
  if (errors) std::fclose(errors);
  return 0;
}
