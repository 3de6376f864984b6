// Start-up and vendor clicks of the wizard's first page, with the real windows (offscreen):
//   start   from creating the main window to its vendor list being filled (open the catalog,
//           both tables, the vendor walk)
//   click   a vendor click to the three model lists being filled (Filter + FindFirst/FindNext)
// on the sample catalog built beside this program (aloha.alo from data/phones.csv) and on a
// generated catalog of 2,000 vendors and 100,000 models. Prints the best of several runs in ms,
// and the peak memory of the runs above the memory before them (the process's peak is reset
// first), the part of it that is mapped file pages, and for the generated catalog the private
// rest per model record and per record list of the models table (two: physical order and the
// type index).
//
// Usage: catalog_bench [runs, default 5]
#include <malloc.h>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QTemporaryDir>
#include <algorithm>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/catalog/catalog_file.h"
#include "app/form1.h"
#include "platform/message_box.h"

namespace {

using Clock = std::chrono::steady_clock;

// A figure of /proc/self/status in KiB ("VmRSS", "VmHWM"), 0 when it cannot be read.
long StatusKiB(const std::string& name) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(name + ":", 0) == 0) return std::atol(line.c_str() + name.size() + 1);
  }
  return 0;
}

// Starts the process's peak memory again from what it uses now.
void ResetPeakMemory() {
  std::ofstream("/proc/self/clear_refs") << "5";
}

constexpr int kLargeModels = 100000;

double Milliseconds(Clock::duration duration) {
  return std::chrono::duration<double, std::milli>(duration).count();
}

void WriteLargeCatalog(const std::string& path) {
  constexpr int kVendors = 2000;
  constexpr int kModels = kLargeModels;
  std::vector<std::string> vendors;
  for (int i = 0; i < kVendors; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "Vendor %04d", (i * 7919) % kVendors);
    vendors.push_back(name);
  }
  std::mt19937 random(12345);
  std::vector<TCatalogModel> models;
  models.reserve(kModels);
  for (int i = 0; i < kModels; ++i) {
    const std::string& vendor = vendors[random() % kVendors];
    models.push_back({vendor, "Model " + std::to_string(random() % 1000000),
                      static_cast<int32_t>(96 + random() % 1000),
                      static_cast<int32_t>(65 + random() % 1000)});
  }
  WriteCatalogFile(path, vendors, models);
}

// Runs the start-up and a click on the middle vendor `runs` times in the program folder.
void Measure(const char* label, const std::string& folder, int runs, int modelRecords) {
  malloc_trim(0);  // what earlier work freed is not counted as in use before
  ResetPeakMemory();
  const long before = StatusKiB("VmRSS");
  const long filePagesBefore = StatusKiB("RssFile");
  long filePages = 0;  // most file pages mapped during a run
  double bestStart = 1e300;
  double bestClick = 1e300;
  int vendors = 0;
  int models = 0;
  for (int run = 0; run < runs; ++run) {
    const auto started = Clock::now();
    auto form = std::make_unique<TForm1>(folder + "/tessivo");
    bestStart = std::min(bestStart, Milliseconds(Clock::now() - started));
    vendors = form->ListBox1->count();
    if (vendors == 0) {
      std::fprintf(stderr, "%s: no vendors listed\n", label);
      std::exit(1);
    }
    const auto clicked = Clock::now();
    form->ListBox1->setCurrentRow(vendors / 2);
    bestClick = std::min(bestClick, Milliseconds(Clock::now() - clicked));
    models = form->ListBox2->count();
    filePages = std::max(filePages, StatusKiB("RssFile") - filePagesBefore);
  }
  // The database file's pages that a read mapping shows count in the peak, but they are the
  // system's file cache, shared and given back at will: the private peak leaves them out.
  const double peak = static_cast<double>(StatusKiB("VmHWM") - before) * 1024;
  const double mapped = static_cast<double>(filePages) * 1024;
  std::printf("%-26s %8d %8d %12.2f %12.2f %9.1f %9.1f", label, vendors, models, bestStart,
              bestClick, peak / (1 << 20), mapped / (1 << 20));
  if (modelRecords > 0) std::printf(" %9.0f", (peak - mapped) / modelRecords / 2);
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  TApplication application(argc, argv);
  SetMessageBoxHandler([](const TMessageBoxRequest& request) {
    std::fprintf(stderr, "message: %s\n", request.text.c_str());
    std::exit(1);
    return false;
  });

  QTemporaryDir sample;
  QTemporaryDir large;
  const std::string sampleFolder = sample.path().toStdString();
  const std::string largeFolder = large.path().toStdString();
  if (!QFile::copy(QCoreApplication::applicationDirPath() + "/aloha.alo",
                   QString::fromStdString(sampleFolder + "/aloha.alo"))) {
    std::fprintf(stderr, "the sample catalog aloha.alo is not beside this program\n");
    return 1;
  }
  WriteLargeCatalog(largeFolder + "/aloha.alo");

  std::printf("%-26s %8s %8s %12s %12s %9s %9s %9s\n", "catalog", "vendors", "models", "start ms",
              "click ms", "peak MB", "file MB", "B/rec/list");
  Measure("sample (phones.csv)", sampleFolder, runs, 0);  // its peak is mostly the windows'
  Measure("2,000 x 100,000 generated", largeFolder, runs, kLargeModels);
  return 0;
}
