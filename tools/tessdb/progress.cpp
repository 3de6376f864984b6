/*
 * Draws a one-line percentage on stderr and redraws it only when the whole percent changes.
 */
#include "tools/tessdb/progress.h"

#include <unistd.h>

namespace tessdb_tool {
namespace {

void WriteErr(const std::string& text) {
  if (::write(STDERR_FILENO, text.data(), text.size()) < 0) {
    // Progress is a courtesy: the work goes on.
  }
}

}  // namespace

// With a total of zero or less nothing is shown, which also keeps Update from dividing by zero.
Progress::Progress(std::string label, int64_t total, bool recordsOnStdout)
    : label_(std::move(label)),
      total_(total),
      shown_(total > 0 && ::isatty(STDERR_FILENO) != 0 &&
             !(recordsOnStdout && ::isatty(STDOUT_FILENO) != 0)) {}

Progress::~Progress() {
  Done();
}

void Progress::Done() {
  // Clears the line only if one was drawn: "\r" returns to the start of the line and ESC [K erases
  // to its end.
  if (shown_ && percent_ >= 0) WriteErr("\r\x1b[K");
  shown_ = false;
}

void Progress::Update(int64_t done) {
  if (!shown_) return;
  // 21 done of 50 gives 2100 / 50 = 42%.
  const int percent = static_cast<int>(done * 100 / total_);
  if (percent == percent_) return;
  percent_ = percent;
  WriteErr("\r" + label_ + ": " + std::to_string(percent) + "%");
}

}  // namespace tessdb_tool
