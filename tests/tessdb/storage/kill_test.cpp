// Real processes killed (SIGKILL) at random moments while they append, modify, delete and run
// groups of changes under one journal (what a transaction does) on an encrypted, compressed table
// with two indexes and a memo. After every kill a fresh open must recover the file, load the
// table with every index list holding exactly the live records in order, and hold every change
// that returned before the kill, with the change in flight there wholly or not at all.
//
// The number of kills is TESSDB_KILLS (default 12, the short run of the test suite);
// scripts/kill-test runs 100.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <memory>
#include <random>
#include <sstream>

#include "table_fixture.h"
#include "tessdb/core/exceptions.h"
#include "tests/tessdb/storage/phones_table.h"
#include "tests/tessdb/storage/temp_dir.h"

namespace tessdb::testing {
namespace {

const std::string kPassword = "kill";

struct TPhone {
  std::string name;
  int32_t num = 0;
  std::string note;
};

// FNV-1a over the live records in physical order: the state the changes are checked against.
uint64_t Digest(const std::vector<TPhone>& phones) {
  uint64_t hash = 1469598103934665603ull;
  auto add = [&hash](const std::string& bytes) {
    for (const char c : bytes + '\x1f') {
      hash ^= static_cast<uint8_t>(c);
      hash *= 1099511628211ull;
    }
  };
  for (const TPhone& phone : phones) {
    add(phone.name);
    add(std::to_string(phone.num));
    add(phone.note);
  }
  return hash;
}

struct TOpenFile {
  explicit TOpenFile(const std::string& path) {
    fileIO.Open(path, mtDisk, false, false);
    fileIO.SetPassword(kPassword);
    table = std::make_unique<TTessTableIO>(fileIO, "Phones");
    table->Open();
  }

  // The live records in physical order; checks that every index list holds exactly them, in
  // the index's order.
  std::vector<TPhone> Read() {
    std::vector<TPhone> phones;
    auto buffers = NewBuffers(*table);
    const TRecordList& physical = table->GetList(0);
    for (int p = 0; p < static_cast<int>(physical.size()); ++p) {
      table->ReadRecord(*buffers, physical, p);
      phones.push_back({(*buffers)[0].Text(), (*buffers)[1].Get<int32_t>(),
                        (*buffers)[3].Blob()->Content().ToString()});
    }
    std::vector<int32_t> live;
    for (const TRecordListItem& item : physical) live.push_back(item.recordNo);
    for (int k = 1; k < table->ListCount(); ++k) {
      std::vector<int32_t> numbers;
      for (const TRecordListItem& item : table->GetList(k)) numbers.push_back(item.recordNo);
      std::sort(numbers.begin(), numbers.end());
      EXPECT_EQ(numbers, live) << "index list " << k;
    }
    const TRecordList& byNum = table->GetList(1);
    for (size_t p = 1; p < byNum.size(); ++p) {
      auto previous = NewBuffers(*table), current = NewBuffers(*table);
      table->ReadRecord(*previous, byNum, static_cast<int>(p) - 1);
      table->ReadRecord(*current, byNum, static_cast<int>(p));
      EXPECT_LE((*previous)[1].Get<int32_t>(), (*current)[1].Get<int32_t>()) << "ByNum " << p;
    }
    return phones;
  }

  TTessDBFileIO fileIO;
  std::unique_ptr<TTessTableIO> table;
};

void Report(int fd, char kind, uint64_t digest) {
  const std::string line = std::string(1, kind) + ' ' + std::to_string(digest) + '\n';
  if (::write(fd, line.data(), line.size()) < 0) ::_exit(3);
}

// The child: changes the table until it is killed. Before each change (or group) it reports the
// digest the table will have after it ("I"), after it returns the digest it has ("D").
[[noreturn]] void Work(const std::string& path, int fd, unsigned seed) {
  try {
    TOpenFile open(path);
    std::vector<TPhone> model = open.Read();
    Report(fd, 'D', Digest(model));
    std::mt19937 random(seed);
    int serial = 0;
    auto fresh = [&] { return std::to_string(seed % 1000) + "x" + std::to_string(serial++); };
    auto note = [&] { return std::string(random() % 300, static_cast<char>('a' + random() % 26)); };
    // Plans one change on next (the model after it) and returns the step that makes it.
    auto change = [&](std::vector<TPhone>& next) -> std::function<void()> {
      std::shared_ptr<TFieldBuffers> buffers = NewBuffers(*open.table);
      const int kind = next.empty() ? 0 : static_cast<int>(random() % 10);
      if (kind < 5) {
        TPhone phone{fresh(), static_cast<int32_t>(random() % 1000), note()};
        SetValues(*buffers,
                  {phone.name, StoredBytes(phone.num), StoredBytes(int32_t{0}), phone.note});
        next.push_back(phone);
        return [&open, buffers] { open.table->AppendRecord(*buffers, false, nullptr); };
      }
      const int position = static_cast<int>(random() % next.size());
      if (kind < 8) {
        TPhone phone{fresh(), static_cast<int32_t>(random() % 1000), note()};
        SetValues(*buffers,
                  {phone.name, StoredBytes(phone.num), StoredBytes(int32_t{0}), phone.note});
        next[static_cast<size_t>(position)] = phone;
        return [&open, position, buffers] {
          open.table->ModifyRecord(*buffers, position, nullptr, false);
        };
      }
      next.erase(next.begin() + position);
      return [&open, position] { open.table->DeleteRecord(position, false); };
    };
    for (;;) {
      std::vector<TPhone> next = model;
      if (random() % 5 == 0) {  // a group of three changes under one journal and one lock
        std::vector<std::function<void()>> steps;
        for (int i = 0; i < 3; ++i) steps.push_back(change(next));
        Report(fd, 'I', Digest(next));
        open.fileIO.Lock();
        open.fileIO.BeginChange(false);
        for (auto& step : steps) step();
        open.fileIO.CommitChange();
        open.fileIO.Unlock();
      } else {
        auto step = change(next);
        Report(fd, 'I', Digest(next));
        step();
      }
      model = std::move(next);
      Report(fd, 'D', Digest(model));
    }
  } catch (const std::exception& error) {
    const std::string line = std::string("E ") + error.what() + '\n';
    if (::write(fd, line.data(), line.size()) < 0) ::_exit(4);
  }
  ::_exit(2);
}

TEST(KillTest, EveryKillLeavesTheStateBeforeOrAfterTheChangeInFlight) {
  const char* setting = std::getenv("TESSDB_KILLS");
  const int kills = setting != nullptr ? std::atoi(setting) : 12;
  TempDir dir;
  TMemoryStream image;
  TNewDatabase settings;
  settings.compressed = true;
  settings.encrypted = true;
  settings.cipher = "Twofish";
  settings.password = kPassword;
  CreateDatabase(image, settings);
  AddTable(image, PhonesTable());
  const std::string path = dir.Write("phones.tdb", image.ToString());
  std::mt19937 random(20261212);
  int inFlightCommitted = 0, inFlightAbsent = 0;
  for (int kill = 0; kill < kills; ++kill) {
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(pipeFds[0]);
      Work(path, pipeFds[1], static_cast<unsigned>(kill + 1));
    }
    ::close(pipeFds[1]);
    ::usleep(static_cast<useconds_t>(5000 + random() % 60000));
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    std::string reports;
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) reports.append(buffer, n);
    ::close(pipeFds[0]);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the worker stopped by itself: " << reports;

    std::string done, intent;
    std::istringstream lines(reports);
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("D ", 0) == 0) {
        done = line.substr(2);
        intent.clear();
      } else if (line.rfind("I ", 0) == 0) {
        intent = line.substr(2);
      }
    }
    if (done.empty()) continue;  // killed before it had read the file: nothing was changed
    TOpenFile recovered(path);
    const std::string state = std::to_string(Digest(recovered.Read()));
    EXPECT_TRUE(state == done || state == intent) << "kill " << kill;
    if (!intent.empty()) (state == intent ? inFlightCommitted : inFlightAbsent) += 1;
  }
  std::cout << "kills: " << kills << ", change in flight found committed " << inFlightCommitted
            << " times, absent " << inFlightAbsent << " times\n";
}

}  // namespace
}  // namespace tessdb::testing
