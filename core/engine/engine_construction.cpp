#include <chrono>
#include <exception>
#include <utility>

#include "engine/core.h"
#include "engine/favourites.h"
#include "engine/lexicon_image.h"
#include "text/file_open.h"

namespace wubi_pinyin::engine {

std::unique_ptr<Core> Core::new_background(std::string_view data_dir) {
  return new_impl(data_dir, true);
}

std::unique_ptr<Core> Core::new_sync(std::string_view data_dir) {
  return new_impl(data_dir, false);
}

std::unique_ptr<Core> Core::new_impl(std::string_view dir, bool background) {
  // Members start empty with their initial values.
  std::unique_ptr<Core> core(new Core());
  Core& c = *core;
  c.data_dir = std::string(dir);
  c.user_dict_path = c.data_dir + "/user.dict";
  c.user_freq_path = c.data_dir + "/user.freq";
  c.user_py_path = c.data_dir + "/user_py.dict";
  c.last_freq_save = std::chrono::steady_clock::now();

  // The base dictionaries come from the directory's compiled image while it
  // stands for them; the text files serve otherwise (and the background
  // build then compiles a new image).
  std::optional<image::Image> img;
  if (background) img = open_image(c.data_dir);
  std::optional<UserTails> tails;
  if (img) tails = image_fits(*img, image::Group::early, c.data_dir);
  const image::Image* early = tails ? &*img : nullptr;

  c.load_wubi_tables(early, tails ? tails->user_dict : std::string_view{});
  const std::string aihao_py = c.data_dir + "/aihao_py.dict";
  const std::string aihao_wb = c.data_dir + "/aihao_wb.dict";
  write_template_if_missing(aihao_py, kPinyinFavouriteTemplate);
  write_template_if_missing(aihao_wb, kWubiFavouriteTemplate);
  parse_aihao_wb(aihao_wb, c.wubi86, c.favourite_words);
  parse_aihao_wb(aihao_wb, c.wubi98, c.favourite_words);
  c.load_readings_and_emoji(early, aihao_py);
  c.start_learned_counts();

  if (background) {
    c.pinyin_rx = spawn_pinyin_build(c.data_dir, std::move(img), early != nullptr);
    // No thread could be started: build the word data here instead.
    if (!c.pinyin_rx) c.build_word_data_here();
  } else {
    c.build_word_data_here();
  }
  return core;
}

void Core::load_wubi_tables(const image::Image* img, std::string_view user_dict_tail) {
  if (img) {
    namespace sec = image::section;
    const std::string_view strings = img->section(sec::kEarlyStrings);
    wubi86 = wubi::WubiTable::from_image(img->bytes(), strings, img->section(sec::kWubi86Entries),
                                         img->section(sec::kWubi86FullCodes));
    wubi98 = wubi::WubiTable::from_image(img->bytes(), strings, img->section(sec::kWubi98Entries),
                                         img->section(sec::kWubi98FullCodes));
    // The image holds "user.dict" as it was; the lines added since follow.
    wubi86.load_text(user_dict_tail);
    wubi98.load_text(user_dict_tail);
    return;
  }
  wubi86.load(data_dir + "/wubi86.dict");
  wubi98.load(data_dir + "/wubi98.dict");
  wubi86.load(user_dict_path);
  wubi98.load(user_dict_path);
}

void Core::load_readings_and_emoji(const image::Image* img, const std::string& aihao_py) {
  if (img) {
    pinyin = pinyin::PinyinData::from_image(*img);
  } else {
    pinyin.load(data_dir + "/hanzi_pinyin.dict");
    pinyin.load_polyphonic(data_dir + "/polyphonic.dict");
  }
  read_pinyin_favourites(aihao_py, favourite_words);
  if (img)
    emoji = emoji::EmojiMap::from_image(*img);
  else
    emoji.load(data_dir + "/emoji.dict");
}

void Core::start_learned_counts() {
  // The writer of the file reads its own store from the same bytes.
  std::string loaded;
  if (text::read_whole_file(user_freq_path, loaded))
    freq.load_bytes(loaded);
  else
    loaded.clear();
  freq_writer = std::make_unique<freq::FreqWriter>(user_freq_path, std::move(loaded));
}

void Core::build_word_data_here() {
  // The same build the background thread runs, from the text files.
  install_pinyin_package(build_pinyin_package(data_dir, std::nullopt));
}

Core::~Core() {
  // The file holds every count before the engine is gone: the writer gets
  // what changed and finishes; without a writer the store is written here.
  (void)freq_writer->finish(freq_dirty ? freq.take_changes() : freq::FreqWriter::Changes{});
  freq_dirty = false;
  // A build still running keeps its own copies; dropping the receiver here
  // lets it finish and discard its package on its own thread.
}

void Core::install_pinyin_package(PinyinPackage package) {
  // Phrases learned while the build ran survive in the new data.
  package.pinyin.merge_words_from(pinyin);
  // The old word index points into the old data: replace both together.
  word_index = std::move(package.word_index);
  pinyin = std::move(package.pinyin);
  char_freq_table = std::move(package.char_freq);
  bigram = std::move(package.bigram);
  word_weights = std::move(package.weights);
  // The build saw the tables as construction left them.
  for (const auto& [word, code] : added_pairs) refresh_weights(word, code);
  cand_cache.reset();
  pinyin_rx.reset();
}

namespace {

// Takes the package out of a ready receiver; nothing when the build thread
// ended without sending.
std::optional<PinyinPackage> take_package(PinyinReceiver& rx) {
  try {
    return rx.get();
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace

void Core::poll_pinyin_build() {
  if (!pinyin_rx) return;
  if (pinyin_rx->wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
  PinyinReceiver rx = std::move(*pinyin_rx);
  pinyin_rx.reset();
  if (auto package = take_package(rx)) install_pinyin_package(std::move(*package));
}

bool Core::wait_pinyin_ready_for(std::chrono::milliseconds limit) {
  if (!pinyin_rx) return true;
  if (pinyin_rx->wait_for(limit) != std::future_status::ready) return false;
  poll_pinyin_build();
  return true;
}

void Core::wait_pinyin_ready() {
  if (!pinyin_rx) return;
  PinyinReceiver rx = std::move(*pinyin_rx);
  pinyin_rx.reset();
  rx.wait();
  if (auto package = take_package(rx)) install_pinyin_package(std::move(*package));
}

}  // namespace wubi_pinyin::engine
