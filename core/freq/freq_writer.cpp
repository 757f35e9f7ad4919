#include "freq/freq_writer.h"

#include <system_error>

namespace wubi_pinyin::freq {

FreqWriter::FreqWriter(std::string path, std::string loaded)
    : path_(std::move(path)), loaded_(std::move(loaded)) {}

FreqWriter::~FreqWriter() {
  (void)finish({});
}

void FreqWriter::read_loaded() {
  if (store_read_) return;
  store_.load_bytes(loaded_);
  std::string().swap(loaded_);
  store_read_ = true;
}

void FreqWriter::submit(Changes changes) {
  std::unique_lock lock(mutex_);
  queue_.push_back(std::move(changes));
  if (!thread_.joinable() && !thread_failed_) {
    // The thread starts with the first hand-over: an engine that never
    // saves never starts it, and start-up does not share the processor
    // with reading the store.
    try {
      thread_ = std::thread([this] { run(); });
    } catch (const std::system_error&) {
      thread_failed_ = true;
    }
  }
  if (thread_.joinable()) {
    wake_.notify_one();
    return;
  }
  // No thread: the write happens on the caller's thread.
  read_loaded();
  (void)write_pending(lock);
}

bool FreqWriter::finish(Changes changes) {
  std::unique_lock lock(mutex_);
  if (stopped_) return last_write_ok_;
  if (!changes.empty()) queue_.push_back(std::move(changes));
  if (!thread_.joinable()) {
    stopped_ = true;
    if (!queue_.empty() || unsaved_) {
      read_loaded();
      last_write_ok_ = write_pending(lock);
    }
    return last_write_ok_;
  }
  stopping_ = true;
  wake_.notify_one();
  lock.unlock();
  thread_.join();
  lock.lock();
  return last_write_ok_;
}

bool FreqWriter::flush() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] { return stopped_ || (queue_.empty() && !busy_); });
  return last_write_ok_;
}

void FreqWriter::run() {
  // Nothing else touches the store or the bytes while the thread lives.
  read_loaded();
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    if (!queue_.empty() || (stopping_ && unsaved_)) last_write_ok_ = write_pending(lock);
    if (stopping_ && queue_.empty()) break;
  }
  stopped_ = true;
  idle_.notify_all();
}

bool FreqWriter::write_pending(std::unique_lock<std::mutex>& lock) {
  std::deque<Changes> batch;
  batch.swap(queue_);
  busy_ = true;
  lock.unlock();
  for (const Changes& changes : batch)
    for (const auto& [text, count] : changes) store_.set(text, count);
  (void)store_.take_changes();
  // Several hand-overs that queued up meanwhile give one write.
  const bool ok = store_.save(path_);
  lock.lock();
  unsaved_ = !ok;
  last_write_ok_ = ok;
  busy_ = false;
  idle_.notify_all();
  return ok;
}

}  // namespace wubi_pinyin::freq
