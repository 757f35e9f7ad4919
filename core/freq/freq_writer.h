#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "freq/freq.h"

namespace wubi_pinyin::freq {

// Writes "user.freq" away from the key path. The writer keeps a store of its
// own: its thread, started by the first hand-over, reads it from the same
// bytes the engine loaded its store from, so both begin alike; afterwards the engine hands it only
// the texts counted since, and the thread applies them and replaces the file whole (through a
// temporary file and a rename, so a crash leaves the old or the new complete file). The thread
// shares nothing with the engine but the queue of handed-over changes.
//
// A write that fails (a full disk) is not forgotten: the writer's store
// stays unsaved, and the next hand-over, or the end, writes it again.
class FreqWriter {
 public:
  using Changes = std::vector<std::pair<std::string, uint32_t>>;

  // `loaded` is the content of the file as the engine's store was loaded
  // from it (empty when there was none). Nothing is written until changes
  // are handed over.
  FreqWriter(std::string path, std::string loaded);
  // Waits until everything handed over is written (one last attempt).
  ~FreqWriter();
  FreqWriter(const FreqWriter&) = delete;
  FreqWriter& operator=(const FreqWriter&) = delete;

  // Hands changes over; returns at once.
  void submit(Changes changes);
  // Hands the last changes over and waits until they are written (or the
  // write failed); returns whether the file now holds them.
  bool finish(Changes changes);
  // Waits until what was handed over is written or failed; returns whether
  // the last write succeeded.
  bool flush();

 private:
  void run();
  // Reads the store from the loaded bytes, once; by the thread, or by the
  // caller when there is none.
  void read_loaded();
  // Applies what is queued and writes the file; called without the lock.
  bool write_pending(std::unique_lock<std::mutex>& lock);

  const std::string path_;
  Freq store_;
  std::string loaded_;  // read into store_ by read_loaded(), then released
  bool store_read_ = false;
  bool unsaved_ = false;  // the file does not hold store_

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  bool busy_ = false;  // the thread is applying or writing a batch
  std::deque<Changes> queue_;
  bool stopping_ = false;
  bool stopped_ = false;
  bool last_write_ok_ = false;
  bool thread_failed_ = false;  // no thread could be started: writes happen on the caller's
  std::thread thread_;          // started by the first submit()
};

}  // namespace wubi_pinyin::freq
