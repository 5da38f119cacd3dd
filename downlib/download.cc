#include "downlib/task_param.h"

namespace dl {

// The task itself arrives with the download engine; until then a Download
// object never holds one.
class DownloadTask {};

Download::Download() = default;
Download::~Download() { stopTask(); }

int64_t Download::takeRecentBytes() { return 0; }
int64_t Download::receivedBytes() const { return 0; }
void Download::stopTask() { task_.reset(); }

}  // namespace dl
