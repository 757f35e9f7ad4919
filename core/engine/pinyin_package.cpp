#include "engine/pinyin_package.h"

#include <system_error>
#include <thread>
#include <utility>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QUVO_SANITIZED_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || \
    __has_feature(memory_sanitizer)
#define QUVO_SANITIZED_ALLOCATOR 1
#endif
#endif

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "engine/favourites.h"
#include "engine/lexicon_image.h"
#include "wubi/wubi_table.h"

namespace wubi_pinyin::engine {

namespace {

using pinyin::MapKind;

// The user's Wubi words an image does not hold, as the derivation sees
// them: the lines "user.dict" gained since the image, then the favourite
// Wubi words.
wubi::WubiTable user_wubi_words(const std::string& dir, std::string_view user_dict_tail) {
  wubi::WubiTable user;
  user.load_text(user_dict_tail);
  text::StringSet favourites;
  parse_aihao_wb(dir + "/aihao_wb.dict", user, favourites);
  return user;
}

// Where the user's files change the weights an image gives its entries: a
// frequency from a user word list, and a user word filed under the entry's
// code (which the engine's tables then list, unless the image's table lists
// the pair already, and whose weight then wins).
void patch_user_weights(WordWeights& weights, const pinyin::PinyinData& data,
                        const wubi::WubiTable& user) {
  const pinyin::WordsBase& base = data.base_words();
  const auto for_base_entries = [&](std::string_view word, auto&& f) {
    const auto w = base.word_id(word);
    if (!w) return;
    const auto [first, last] = base.postings_of(*w);
    for (uint32_t p = first; p < last; ++p) {
      const uint32_t posting = base.postings[p];
      const auto map = static_cast<MapKind>(posting >> 31);
      const uint32_t e = posting & 0x7fffffffu;
      if (e < base.maps[posting >> 31].size()) f(map, e);
    }
  };
  for (const auto& own : data.own_word_freqs()) {
    const uint32_t freq = own.second;
    for_base_entries(own.first, [&](MapKind map, uint32_t e) {
      for (const bool s98 : {false, true})
        if (!weights.table_hit(map, e, s98)) weights.patch(map, e, s98, freq);
    });
  }
  // Pairs in reverse order, so the first entry of a pair under its code is
  // the one that stays.
  std::vector<wubi::WubiTable::Match> pairs;
  for (const wubi::WubiTable::Match m : user.all()) pairs.push_back(m);
  for (auto it = pairs.rbegin(); it != pairs.rend(); ++it) {
    const wubi::WubiTable::Match m = *it;
    for_base_entries(m.word, [&](MapKind map, uint32_t e) {
      if (base.strings.get(base.maps[static_cast<int>(map)].code_of(e)) != m.code) return;
      for (const bool s98 : {false, true})
        if (!weights.table_hit(map, e, s98)) weights.patch(map, e, s98, m.weight);
    });
  }
}

PinyinPackage package_from_image(const std::string& dir, const image::Image& img,
                                 const UserTails& tails) {
  PinyinPackage package;
  pinyin::PinyinData& data = package.pinyin;
  data = pinyin::PinyinData::from_image(img);
  data.attach_words(img);
  // The image holds the learned phrases as they were; those learned since,
  // then the favourites, are filed on top.
  data.load_words_text(tails.user_py);
  data.load_words(dir + "/aihao_py.dict");
  const wubi::WubiTable user = user_wubi_words(dir, tails.user_dict);
  derive_pinyin(data, {&user});
  package.word_index = build_word_index(data);
  package.char_freq = CharFreqs::from_image(img);
  package.bigram = Bigrams::from_image(img);
  package.weights.reset(data);
  patch_user_weights(package.weights, data, user);
  return package;
}

PinyinPackage package_from_text(const std::string& dir) {
  PinyinPackage package;
  pinyin::PinyinData& data = package.pinyin;
  data.load(dir + "/hanzi_pinyin.dict");
  data.load_polyphonic(dir + "/polyphonic.dict");
  data.load_words(dir + "/pinyin_word.dict");
  data.load_words(dir + "/user_py.dict");
  data.load_words(dir + "/aihao_py.dict");
  {
    // One table holding both schemes, the user words and the favourites
    // supplies the derived words; it is dropped once they are filed.
    wubi::WubiTable merged;
    merged.load(dir + "/wubi86.dict");
    merged.load(dir + "/wubi98.dict");
    merged.load(dir + "/user.dict");
    text::StringSet favourites;
    parse_aihao_wb(dir + "/aihao_wb.dict", merged, favourites);
    derive_pinyin(data, {&merged});
  }
  package.word_index = build_word_index(data);
  package.char_freq = CharFreqs(load_char_freq(dir + "/char_freq.dict"));
  package.bigram = Bigrams(load_bigram(dir + "/bigram.dict"));
  package.weights.reset(data);
  return package;
}

// Gives the pages freed by the build back to the system. The build thread
// allocates from an allocator arena of its own; the temporaries it frees
// (the merged Wubi table, loading indexes, sort buffers) lie below the
// package that stays, so the allocator cannot shrink that arena by itself
// and would keep them resident for the life of the process.
// Under a sanitizer the allocator is the sanitizer's own: calling into
// glibc's allocator there wakes its arena bookkeeping, which then trips an
// assertion when the thread exits.
void release_free_memory() noexcept {
#if defined(__GLIBC__) && !defined(QUVO_SANITIZED_ALLOCATOR)
  malloc_trim(0);
#endif
}

}  // namespace

PinyinPackage build_pinyin_package(const std::string& dir, const std::optional<image::Image>& img,
                                   bool* compile_next) {
  const std::optional<UserTails> tails =
      img ? image_fits(*img, image::Group::late, dir) : std::nullopt;
  if (compile_next) *compile_next = !tails || tails_worth_compiling(*tails);
  if (tails) {
    img->prefetch(image::Group::late);
    return package_from_image(dir, *img, *tails);
  }
  return package_from_text(dir);
}

std::optional<PinyinReceiver> spawn_pinyin_build(const std::string& data_dir,
                                                 std::optional<image::Image> img,
                                                 bool image_served_early) {
  std::promise<PinyinPackage> sender;
  PinyinReceiver receiver = sender.get_future();
  try {
    std::thread([dir = data_dir, img = std::move(img), tx = std::move(sender),
                 image_served_early]() mutable {
      bool compile_next = false;
      try {
        PinyinPackage package = build_pinyin_package(dir, img, &compile_next);
        compile_next = compile_next || !image_served_early;
        release_free_memory();
        tx.set_value(std::move(package));
      } catch (...) {
        // Out of memory or the like: the engine keeps its partial data. The
        // promise dies unsatisfied and the receiver sees a broken channel.
        return;
      }
      // The next start loads in milliseconds: compile the image the text
      // files stand for (with the user's files as they are), now that the
      // engine has what it needs.
      if (compile_next) {
        img.reset();
        try {
          (void)rebuild_image(dir);
        } catch (...) {
        }
        release_free_memory();
      }
    }).detach();
  } catch (const std::system_error&) {
    return std::nullopt;
  }
  return receiver;
}

}  // namespace wubi_pinyin::engine
