#pragma once

#include <functional>

namespace wc {

// Lets the event loop run (timers, network answers, other handlers) while
// busy() holds, at most limitMs. True when busy() ended in time.
// User-interface thread; handlers may run re-entrantly meanwhile.
bool ProcessEventsWhile(const std::function<bool()> &busy, int limitMs);

} // namespace wc
