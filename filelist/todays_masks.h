// The masks today's files add to the file list (only when the DOS environment holds
// GLIMT_MODERN=on): PNG files, and the ".JPE" that DOS names give ".jpeg" files, each unless one of
// the configuration's masks already finds every such file.
#pragma once

#include <string>
#include <vector>

namespace filelist {

std::vector<std::string> todaysMasks(const std::vector<std::string>& configured);

}  // namespace filelist
