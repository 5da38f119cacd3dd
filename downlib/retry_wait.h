#pragma once
// How long a connection waits before it tries again.
#include <cstdint>

#include "downlib/task_param.h"

namespace dl {

// The wait before retry `number` of a connection (1 for its first), in
// milliseconds. Without `retryWaitGrows`, retryWaitMs each time. With it,
// what the server asked for (`serverMs`, from a 429's or 503's Retry-After;
// -1 when it asked nothing), else retryWaitMs doubled for each retry before
// this one and multiplied by `jitter` (0.75 to 1.25, so that connections
// and clients that failed together do not come back together); either at
// most retryMaxWaitMs.
int64_t retryWaitMs(const TaskParam& param, int number, int64_t serverMs, double jitter);

// A jitter for retryWaitMs: 0.75 to 1.25, drawn anew on each call.
double retryJitter();

}  // namespace dl
