// SIGINT, SIGTERM and SIGHUP end a run through its normal path, so the
// learned frequencies are saved, the terminal restored and a scratch
// directory removed.
#pragma once

namespace quvo_cli {

// Installs the handlers, without SA_RESTART: a blocked read returns with
// EINTR and the loop around it sees the request.
void install_stop_handlers();

// True once one of the signals arrived.
[[nodiscard]] bool stop_requested() noexcept;

}  // namespace quvo_cli
