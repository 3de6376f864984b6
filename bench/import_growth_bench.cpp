// Growth of an import with the table's size: `tessdb import` of 10,000, 100,000 and 300,000 rows
// (vendor, model, width, height) into a Blowfish-encrypted table with two indexes, beside SQLite
// importing the same CSV through its C API in one transaction into a table with the same two
// indexes; then the engine's dataset reading every row of each table (opened as the tool opens it)
// beside SQLite reading every row. Each import and read
// runs in a process of its own, so its wall-clock time and peak memory (the child's maximum
// resident set) are its own; so is its processor time (user and system), the steadier figure on
// a loaded machine. The table gives the ratios TessDB / SQLite of both times, then the growth
// from 100,000 to 300,000 rows, and the bytes per record each list of the table costs. Each
// import and read runs kRepeats times (an import into a new file each time); the table shows the
// run of median wall-clock time, so that one slow run on a shared machine does not set a ratio.
//
// Run without arguments; the child processes are the tessdb tool built beside this program, and
// this program with --sqlite-import CSV DB, --sqlite-read DB or --tessdb-read DB.
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "tessdb/access/tess_table.h"
#include "tests/tessdb/storage/temp_dir.h"

namespace {

const int kSizes[] = {10000, 100000, 300000};
constexpr int kRepeats = 3;
const char kPassword[] = "catalog";
// The lists a loaded table keeps per record: physical order and one per index.
constexpr int kLists = 3;
const char* const kVendors[] = {"Nokia",   "Motorola",  "Samsung",    "Siemens", "Sony Ericsson",
                                "Alcatel", "Panasonic", "Sagem",      "LG",      "Philips",
                                "Sharp",   "NEC",       "Mitsubishi", "Benq",    "Pantech"};
const char kSchema[] = R"({"tables": [{"name": "cellphoneconfig",
  "fields": [{"name": "name", "type": "String", "size": 40},
             {"name": "type", "type": "String", "size": 60},
             {"name": "width", "type": "Integer"}, {"name": "height", "type": "Integer"}],
  "indexes": [{"name": "nameindex", "fields": ["name"]},
              {"name": "typeindex", "fields": ["type"]}]}]})";

// Rows in random order, as an export of a catalog gathered over time gives them.
void WriteCsv(const std::string& path, int rows) {
  std::ofstream out(path);
  out << "name,type,width,height\n";
  std::mt19937 random(1);
  for (int i = 0; i < rows; ++i) {
    const std::string vendor = kVendors[random() % std::size(kVendors)];
    out << vendor << ',' << vendor.substr(0, 3) << '-' << random() % 10000000 << ','
        << 96 + random() % 400 << ',' << 64 + random() % 500 << '\n';
  }
}

struct TChildRun {
  double seconds = 0;
  double cpuSeconds = 0;
  double peakMegabytes = 0;
  bool ok = false;
};

// Runs a program to its end with stdout to /dev/null; its wall-clock time and peak memory.
TChildRun Run(const std::vector<std::string>& arguments) {
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    if (std::freopen("/dev/null", "w", stdout) == nullptr) _exit(126);
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
      argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  TChildRun run;
  if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) return run;
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.peakMegabytes = static_cast<double>(usage.ru_maxrss) / 1024.0;
  auto seconds = [](const timeval& time) {
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
  };
  run.cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
  run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return run;
}

bool Exec(sqlite3* db, const char* sql) {
  return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// The child: SQLite imports the CSV in one transaction, synchronous=OFF (it survives the death of
// the process, as the tool's import does).
int SqliteImport(const char* csvPath, const char* dbPath) {
  sqlite3* db = nullptr;
  if (sqlite3_open(dbPath, &db) != SQLITE_OK) return 1;
  bool ok = Exec(db, "PRAGMA synchronous=OFF") &&
            Exec(db,
                 "CREATE TABLE cellphoneconfig(name TEXT, type TEXT, width INTEGER, height "
                 "INTEGER);"
                 "CREATE INDEX nameindex ON cellphoneconfig(name);"
                 "CREATE INDEX typeindex ON cellphoneconfig(type);") &&
            Exec(db, "BEGIN");
  sqlite3_stmt* insert = nullptr;
  ok = ok && sqlite3_prepare_v2(db, "INSERT INTO cellphoneconfig VALUES(?,?,?,?)", -1, &insert,
                                nullptr) == SQLITE_OK;
  std::ifstream in(csvPath);
  std::string line;
  std::getline(in, line);  // the header
  while (ok && std::getline(in, line)) {
    size_t from = 0;
    for (int column = 1; column <= 4; ++column) {
      const size_t comma = column < 4 ? line.find(',', from) : line.size();
      const std::string value = line.substr(from, comma - from);
      if (column <= 2) {
        sqlite3_bind_text(insert, column, value.c_str(), -1, SQLITE_TRANSIENT);
      } else {
        sqlite3_bind_int(insert, column, std::stoi(value));
      }
      from = comma + 1;
    }
    ok = sqlite3_step(insert) == SQLITE_DONE;
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  ok = ok && Exec(db, "COMMIT");
  sqlite3_close(db);
  return ok ? 0 : 1;
}

// The child: SQLite reads and prints every row, as the dump does.
int SqliteRead(const char* dbPath) {
  sqlite3* db = nullptr;
  if (sqlite3_open(dbPath, &db) != SQLITE_OK) return 1;
  sqlite3_stmt* scan = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT name, type, width, height FROM cellphoneconfig", -1, &scan,
                         nullptr) != SQLITE_OK) {
    return 1;
  }
  while (sqlite3_step(scan) == SQLITE_ROW) {
    std::printf("%s,%s,%d,%d\n", sqlite3_column_text(scan, 0), sqlite3_column_text(scan, 1),
                sqlite3_column_int(scan, 2), sqlite3_column_int(scan, 3));
  }
  sqlite3_finalize(scan);
  sqlite3_close(db);
  return 0;
}

// The child: the engine's dataset reads and prints every row.
int TessRead(const char* dbPath) {
  tessdb::TTessTable table;
  table.SetDatabaseName(dbPath);
  table.SetPassword(kPassword);
  table.SetTableName("cellphoneconfig");
  table.Open();
  for (table.First(); !table.Eof(); table.Next()) {
    std::printf("%s,%s,%d,%d\n", table.Fields(0).AsString().c_str(),
                table.Fields(1).AsString().c_str(), table.Fields(2).AsInteger(),
                table.Fields(3).AsInteger());
  }
  table.Close();
  return 0;
}

std::string ThisProgram() {
  return std::filesystem::read_symlink("/proc/self/exe").string();
}

// Of kRepeats runs of run(), the one of median wall-clock time (a failed run if any failed).
TChildRun MedianRun(const std::function<TChildRun()>& run) {
  std::vector<TChildRun> runs;
  for (int i = 0; i < kRepeats; ++i) {
    runs.push_back(run());
    if (!runs.back().ok) return runs.back();
  }
  std::sort(runs.begin(), runs.end(),
            [](const TChildRun& a, const TChildRun& b) { return a.seconds < b.seconds; });
  return runs[runs.size() / 2];
}

struct TSizeRuns {
  TChildRun tessImport, sqliteImport, tessRead, sqliteRead;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--sqlite-import") == 0)
    return SqliteImport(argv[2], argv[3]);
  if (argc == 3 && std::strcmp(argv[1], "--sqlite-read") == 0) return SqliteRead(argv[2]);
  if (argc == 3 && std::strcmp(argv[1], "--tessdb-read") == 0) return TessRead(argv[2]);

  const tessdb::testing::TempDir folder;
  const std::string dir = folder.Path().string();
  const std::string tool = (std::filesystem::path(ThisProgram()).parent_path() / "tessdb").string();
  const std::string schema = dir + "/schema.json";
  std::ofstream(schema) << kSchema;
  std::vector<TSizeRuns> runs;
  for (const int rows : kSizes) {
    const std::string csv = dir + "/rows.csv";
    const std::string tess = dir + "/rows.tdb";
    const std::string sqlite = dir + "/rows.sqlite";
    WriteCsv(csv, rows);
    TSizeRuns size;
    TChildRun created;
    size.tessImport = MedianRun([&] {
      std::filesystem::remove(tess);
      created = Run({tool, "create", tess, "--schema", schema, "--password", kPassword, "--cipher",
                     "Blowfish", "--mode", "1"});
      if (!created.ok) return created;
      return Run({tool, "import", tess, "cellphoneconfig", csv, "--password", kPassword});
    });
    size.sqliteImport = MedianRun([&] {
      std::filesystem::remove(sqlite);
      return Run({ThisProgram(), "--sqlite-import", csv, sqlite});
    });
    size.tessRead = MedianRun([&] { return Run({ThisProgram(), "--tessdb-read", tess}); });
    size.sqliteRead = MedianRun([&] { return Run({ThisProgram(), "--sqlite-read", sqlite}); });
    for (TChildRun* run :
         {&created, &size.tessImport, &size.sqliteImport, &size.tessRead, &size.sqliteRead}) {
      if (!run->ok) {
        std::fprintf(stderr, "a child process failed at %d rows\n", rows);
        return 1;
      }
    }
    runs.push_back(size);
  }

  std::printf("%-7s %-6s %9s %9s %6s %9s %9s %6s %9s %9s\n", "rows", "work", "TessDB s", "SQLite s",
              "ratio", "TessDB", "SQLite", "ratio", "TessDB", "SQLite");
  std::printf("%-7s %-6s %9s %9s %6s %9s %9s %6s %9s %9s\n", "", "", "wall", "wall", "", "cpu s",
              "cpu s", "cpu", "peak MB", "peak MB");
  for (size_t i = 0; i < runs.size(); ++i) {
    const std::pair<const char*, std::pair<TChildRun, TChildRun>> works[] = {
        {"import", {runs[i].tessImport, runs[i].sqliteImport}},
        {"read", {runs[i].tessRead, runs[i].sqliteRead}}};
    for (const auto& [work, pair] : works) {
      std::printf("%-7d %-6s %9.3f %9.3f %6.2f %9.3f %9.3f %6.2f %9.1f %9.1f\n", kSizes[i], work,
                  pair.first.seconds, pair.second.seconds, pair.first.seconds / pair.second.seconds,
                  pair.first.cpuSeconds, pair.second.cpuSeconds,
                  pair.first.cpuSeconds / pair.second.cpuSeconds, pair.first.peakMegabytes,
                  pair.second.peakMegabytes);
    }
  }
  const TSizeRuns& mid = runs[1];
  const TSizeRuns& large = runs[2];
  const double added = kSizes[2] - kSizes[1];
  std::printf(
      "\ngrowth 100,000 -> 300,000 rows, import: TessDB %.2f (cpu %.2f), SQLite %.2f (cpu %.2f)\n",
      large.tessImport.seconds / mid.tessImport.seconds,
      large.tessImport.cpuSeconds / mid.tessImport.cpuSeconds,
      large.sqliteImport.seconds / mid.sqliteImport.seconds,
      large.sqliteImport.cpuSeconds / mid.sqliteImport.cpuSeconds);
  std::printf(
      "memory per record and list (100,000 -> 300,000 rows, %d lists): import %.0f B, "
      "read %.0f B\n",
      kLists,
      (large.tessImport.peakMegabytes - mid.tessImport.peakMegabytes) * 1048576 / added / kLists,
      (large.tessRead.peakMegabytes - mid.tessRead.peakMegabytes) * 1048576 / added / kLists);
  return 0;
}
