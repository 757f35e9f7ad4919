// Copying a file so that its readers only ever see a complete file.
#pragma once

#include <cstddef>
#include <string>

namespace quvo_front {

// Replaces `to` with a copy of the regular file `from`. The copy is written
// to a fresh temporary file next to `to` and renamed over it only once every
// byte is there, so a failed copy (a full disk, a missing source) leaves the
// previous `to` whole, and a process that has the previous file open or
// mapped keeps reading the old bytes. Opening never blocks: a FIFO or a
// device as `from` is refused. The copy takes the permission bits of
// `from`. Returns whether `to` was replaced.
bool copy_over(const std::string& from, const std::string& to);

}  // namespace quvo_front
