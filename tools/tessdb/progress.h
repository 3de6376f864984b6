// Progress of a long import or export on stderr, as one line updated in place ("Exporting parts:
// 42%"), shown only when stderr is a terminal: pipes, files and tests see nothing. The line is
// cleared when the work ends, by success or by error, so messages start on a clean line.
#pragma once

#include <cstdint>
#include <string>

namespace tessdb_tool {

class Progress {
 public:
  // recordsOnStdout: the work prints to stdout as it goes; on a terminal the line would mix with
  // that output, so none is shown then.
  Progress(std::string label, int64_t total, bool recordsOnStdout = false);
  ~Progress();
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  // done of total steps are finished; the line changes only when the whole percent does.
  void Update(int64_t done);
  // Clears the line (also done by the destructor).
  void Done();

 private:
  std::string label_;
  int64_t total_;
  bool shown_;
  int percent_ = -1;
};

}  // namespace tessdb_tool
