/*
 * Parses the command line into TSendOptions and hands them to TSendCommand, whose Run picks one
 * mode: listing the catalog's vendors or a vendor's models, updating the catalog, sending a
 * new-model request, or framing and uploading photos. In photo mode, each photo becomes a picture
 * sized to the chosen device's screen. The picture is saved as a JPEG under the temp folder with a
 * fresh identifier, posted to the service, and reported on out as a tab-separated line or a JSON
 * object. One catalog, one HTTP client and the set of identifiers already drawn are shared by
 * every step of a run. An ESendError or any other std::exception ends up as a single line on err
 * with status 1.
 */
#include "app/send_command.h"

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <QCoreApplication>
#include <charconv>
#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <ostream>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "app/catalog/device_catalog.h"
#include "app/catalog_exchange.h"
#include "app/catalog_version.h"
#include "app/photo_picture.h"
#include "app/photo_upload.h"
#include "app/wizard_state.h"
#include "platform/desktop.h"
#include "platform/http_client.h"
#include "service/photo_id.h"
#include "service/service_address.h"
#include "service/upload_reply.h"
#include "tessdb/core/text_convert.h"

namespace {

constexpr char kCommand[] = "tessivo-send";
constexpr size_t kReplyShown = 200;  // bytes of a refusal's reply quoted in its error line

// Run casts these to the process exit status, and SendPhotos ranks them so that kFailed outweighs
// kRefused, which outweighs kDone.
enum class TOutcome { kDone = 0, kFailed = 1, kRefused = 2 };

// A failure of the command as a whole (options, catalog, device), reported as one line.
class ESendError : public std::runtime_error {
 public:
  using runtime_error::runtime_error;
};

// Filled straight from the command line by RunSendCommand; folder and service get their defaults
// before parsing and change only when given. zoom is a percentage, and rotate is limited to 0, 90,
// 180 or 270 by the parser's check.
struct TSendOptions {
  std::string vendor;
  std::string model;
  std::string at;
  double zoom = 100;
  int rotate = 0;
  std::string output;
  bool noUpload = false;
  bool open = false;
  bool json = false;
  bool listVendors = false;
  std::string listModels;
  bool updateCatalog = false;
  std::string request;
  std::string email;
  std::string folder;
  std::string service;
  std::vector<std::string> photos;
};

// A screen size in pixels, converted from the catalog's text fields by FindDevice.
struct TDevice {
  std::string model;
  int width = 0;
  int height = 0;
};

// What one photo became.
struct TSentPhoto {
  std::string photo;
  std::string id;  // empty when no identifier was drawn
  std::string file;
  uintmax_t size = 0;
  int width = 0;
  int height = 0;
  std::string address;  // empty without an upload
};

// Joins names for error lines, e.g. {"A", "B"} gives "A, B"; an empty list gives "(none)" so the
// message never ends on nothing.
std::string Joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return text.empty() ? "(none)" : text;
}

// A reply made fit for one line: blanks and line breaks run together, bounded in length.
std::string OneLine(std::string_view text) {
  std::string line;
  for (char c : text) {
    // Any byte at or below the space character counts as blank, and a run of blanks becomes one
    // space with none kept at the start: "  a\n\n b " gives "a b" once the trailing space is
    // dropped below.
    const bool blank = static_cast<unsigned char>(c) <= ' ';
    if (blank && (line.empty() || line.back() == ' ')) continue;
    line += blank ? ' ' : c;
  }
  if (!line.empty() && line.back() == ' ') line.pop_back();
  // Longer lines keep their first kReplyShown bytes and get "..." appended, so a huge reply page
  // still fits one error line.
  if (line.size() > kReplyShown) line = line.substr(0, kReplyShown) + "...";
  return line.empty() ? "(an empty reply)" : line;
}

// Both halves must be whole integers that fill their part exactly: "68,58" gives (68, 58), while
// "68, 58" and "68,58px" throw because from_chars stops at the space or the suffix, and "68"
// throws for want of a comma.
QPoint ParsePoint(const std::string& text) {
  const size_t comma = text.find(',');
  int x = 0;
  int y = 0;
  const char* end = text.data() + text.size();
  if (comma != std::string::npos) {
    const auto first = std::from_chars(text.data(), text.data() + comma, x);
    const auto second = std::from_chars(text.data() + comma + 1, end, y);
    if (first.ec == std::errc() && first.ptr == text.data() + comma && second.ec == std::errc() &&
        second.ptr == end) {
      return QPoint(x, y);
    }
  }
  throw ESendError("--at wants X,Y in whole pixels, not \"" + text + "\"");
}

// Names come in the order WalkVendors yields them, each trimmed, so that comparisons elsewhere
// ignore surrounding blanks.
std::vector<std::string> VendorNames(TDeviceCatalog& catalog) {
  std::vector<std::string> names;
  catalog.WalkVendors([&names](const std::string& name) { names.push_back(tessdb::Trim(name)); });
  return names;
}

// A model row as the catalog's raw texts; each caller trims and converts them as it needs.
struct TModelText {
  std::string type;
  std::string width;
  std::string height;
};

// The vendor's models as the wizard lists them once the vendor is clicked (its name trimmed).
std::vector<TModelText> ModelsOf(TDeviceCatalog& catalog, const std::string& vendor) {
  std::vector<TModelText> models;
  catalog.WalkModels(
      tessdb::Trim(vendor),
      [&models](const std::string& type, const std::string& width, const std::string& height) {
        models.push_back({type, width, height});
      });
  return models;
}

// Returns the catalog's trimmed spelling when it equals the trimmed argument exactly, so case
// still matters; otherwise the error lists every vendor.
std::string RequireVendor(TDeviceCatalog& catalog, const std::string& vendor) {
  const std::vector<std::string> vendors = VendorNames(catalog);
  for (const std::string& name : vendors) {
    if (name == tessdb::Trim(vendor)) return name;
  }
  throw ESendError("unknown vendor \"" + vendor + "\"; the vendors are: " + Joined(vendors));
}

// The chosen model's screen, its size texts converted as Next on the first page converts them.
TDevice FindDevice(TDeviceCatalog& catalog, const std::string& vendor, const std::string& model) {
  const std::string name = RequireVendor(catalog, vendor);
  const std::vector<TModelText> models = ModelsOf(catalog, name);
  std::vector<std::string> types;
  for (const TModelText& candidate : models) {
    // The first model whose trimmed type matches wins; the types passed over are gathered so that,
    // when none matches, the error lists them all.
    if (tessdb::Trim(candidate.type) == tessdb::Trim(model)) {
      TDevice device{candidate.type, tessdb::StrToInt(tessdb::Trim(candidate.width)),
                     tessdb::StrToInt(tessdb::Trim(candidate.height))};
      // Smaller than the frame's border on both sides there is nothing inside it to capture.
      if (device.width <= 4 || device.height <= 4) {
        throw ESendError("the screen of " + name + " " + candidate.type + " (" +
                         std::to_string(device.width) + " x " + std::to_string(device.height) +
                         ") is too small for a picture");
      }
      return device;
    }
    types.push_back(tessdb::Trim(candidate.type));
  }
  throw ESendError("unknown model \"" + model + "\" of " + name +
                   "; its models are: " + Joined(types));
}

// One run of the command. It holds the options by reference, so the caller's TSendOptions must
// outlive it. usedIds_ lives as long as the object, keeping identifiers distinct across all photos
// of the run.
class TSendCommand {
 public:
  TSendCommand(const TSendOptions& options, std::ostream& out, std::ostream& err)
      : options_(options), out_(out), err_(err) {}

  int Run();

 private:
  void ListVendors();
  void ListModels();
  TOutcome SendPhotos();
  TOutcome UpdateCatalog();
  TOutcome RequestModel();
  TOutcome SendPhoto(const std::string& photo, const TDevice& device,
                     const TPhotoSettings& settings);
  std::string FreshPhotoId();
  void Print(const TSentPhoto& sent);
  // endl flushes, so each error line appears at once, in order with the progress lines.
  void Fail(const std::string& message) { err_ << kCommand << ": " << message << std::endl; }
  // options_.folder is absolute and has no trailing slash (RunSendCommand sees to it), so these
  // joins give a single separator.
  std::string CatalogPath() const { return options_.folder + "/aloha.alo"; }
  std::string TempFolder() const { return options_.folder + "/temp"; }

  const TSendOptions& options_;
  std::ostream& out_;
  std::ostream& err_;
  // Opened only by the listing and photo modes; the update and request modes never open it.
  TDeviceCatalog catalog_;
  platform::THttpClient http_;
  std::set<std::string> usedIds_;
};

// Modes are tested in a fixed order: the listings win over --update-catalog, which wins over
// --request, which wins over photos. Photo arguments given with another mode are not used. Any
// std::exception from any mode, filesystem errors included, becomes one error line and status 1.
int TSendCommand::Run() {
  try {
    // Both listings may run in one call, vendors first, sharing one opening of the catalog.
    if (options_.listVendors || !options_.listModels.empty()) {
      catalog_.OpenCatalog(CatalogPath());
      if (options_.listVendors) ListVendors();
      if (!options_.listModels.empty()) ListModels();
      return 0;
    }
    if (options_.updateCatalog) return static_cast<int>(UpdateCatalog());
    if (!options_.request.empty()) return static_cast<int>(RequestModel());
    if (options_.photos.empty()) throw ESendError("no photo given (see --help)");
    if (options_.vendor.empty() || options_.model.empty()) {
      throw ESendError("--vendor and --model choose the phone (see --list-vendors)");
    }
    // With several photos, each in turn would overwrite the one output file, so the call is
    // refused before any photo is made.
    if (!options_.output.empty() && options_.photos.size() > 1) {
      throw ESendError("--output takes the picture of one photo, not of " +
                       std::to_string(options_.photos.size()));
    }
    return static_cast<int>(SendPhotos());
  } catch (const std::exception& error) {
    Fail(error.what());
    return static_cast<int>(TOutcome::kFailed);
  }
}

void TSendCommand::ListVendors() {
  const std::vector<std::string> vendors = VendorNames(catalog_);
  if (options_.json) {
    // A single JSON array on one line, e.g. ["A","B"].
    out_ << nlohmann::json(vendors).dump() << '\n';
    return;
  }
  for (const std::string& vendor : vendors) out_ << vendor << '\n';
}

void TSendCommand::ListModels() {
  const std::vector<TModelText> models =
      ModelsOf(catalog_, RequireVendor(catalog_, options_.listModels));
  // In JSON, width and height become numbers through StrToInt; in text they stay the trimmed
  // catalog texts, tab-separated.
  if (options_.json) {
    nlohmann::json list = nlohmann::json::array();
    for (const TModelText& model : models) {
      list.push_back({{"model", tessdb::Trim(model.type)},
                      {"width", tessdb::StrToInt(tessdb::Trim(model.width))},
                      {"height", tessdb::StrToInt(tessdb::Trim(model.height))}});
    }
    out_ << list.dump() << '\n';
    return;
  }
  for (const TModelText& model : models) {
    out_ << tessdb::Trim(model.type) << '\t' << tessdb::Trim(model.width) << '\t'
         << tessdb::Trim(model.height) << '\n';
  }
}

// The update link's work: the published version against the recorded one, then the download, the
// check and the one rename, and the new version recorded.
TOutcome TSendCommand::UpdateCatalog() {
  // Loads the recorded version into the global CatalogVersion, which the comparison below reads
  // and which is later written back.
  ReadCatalogVersion();
  const std::string remote = FetchCatalogVersion(http_, options_.service, TExchangeTimeouts());
  // Any difference counts as newer, not only a higher version, so a service that goes back a
  // version also replaces the catalog.
  const bool newer = remote != CatalogVersion;
  if (newer) {
    // A separate file, so a download that fails leaves the catalog in use untouched.
    const std::string download = options_.folder + "/tem.alo";
    if (!DownloadCatalogFile(http_, options_.service, download, {}, TExchangeTimeouts())) {
      throw ESendError("the catalog download failed; the catalog in use is kept");
    }
    // The window passes a callable here that closes its open catalog; this mode never opens
    // catalog_, so it passes none.
    if (InstallCatalogFile(download, CatalogPath(), nullptr) == TInstallOutcome::kDamaged) {
      throw ESendError(
          "The mobile device data downloaded from the server is damaged. The mobile device data "
          "in use is kept.");
    }
    // Recorded only after the install succeeds, so after any failure the old version stays and the
    // next run tries again.
    CatalogVersion = remote;
    WriteCatalogVersion();
  }
  if (options_.json) {
    // Reports whether anything was installed together with the service's version, e.g.
    // {"updated":false,"version":...}.
    out_ << nlohmann::json({{"updated", newer}, {"version", remote}}).dump() << std::endl;
  } else {
    out_ << (newer ? "Update successfully!"
                   : "There is no new version of mobile device database on server.")
         << std::endl;
  }
  return TOutcome::kDone;
}

// The new-device link's work: the model and the e-mail address sent, the answer tested.
TOutcome TSendCommand::RequestModel() {
  // A false result maps to status 2 rather than 1; anything the exchange throws still reaches Run
  // and gives 1.
  if (!SendNewDeviceRequest(http_, options_.service, options_.request, options_.email,
                            TExchangeTimeouts())) {
    Fail("Submission failed! Please try again.");
    return TOutcome::kRefused;
  }
  if (options_.json) {
    out_ << nlohmann::json({{"requested", options_.request}, {"email", options_.email}}).dump()
         << std::endl;
  } else {
    out_ << "Submit successfully." << std::endl;
  }
  return TOutcome::kDone;
}

TOutcome TSendCommand::SendPhotos() {
  TPhotoSettings settings;
  // Integer division turns the checked degrees into quarter turns: 270 gives 3.
  settings.quarterTurns = options_.rotate / 90;
  // Written as !(zoom > 0) so that NaN is refused too, not only zero and negatives.
  if (!(options_.zoom > 0)) throw ESendError("--zoom must be a percentage above 0");
  settings.zoom = options_.zoom;
  // Without --at, frameAt keeps the value TPhotoSettings starts with.
  if (!options_.at.empty()) settings.frameAt = ParsePoint(options_.at);

  // The catalog, the device and the temp folder are settled once, before any photo; a failure here
  // throws to Run, and no photo is tried.
  catalog_.OpenCatalog(CatalogPath());
  const TDevice device = FindDevice(catalog_, options_.vendor, options_.model);
  std::filesystem::create_directories(TempFolder());

  // Tests the real stderr descriptor, not err_, so scripted runs get only error lines on stderr.
  const bool progress = isatty(STDERR_FILENO);
  bool failed = false;
  bool refused = false;
  for (size_t i = 0; i < options_.photos.size(); ++i) {
    const std::string& photo = options_.photos[i];
    if (progress) {
      err_ << kCommand << ": [" << i + 1 << "/" << options_.photos.size() << "] " << photo
           << std::endl;
    }
    TOutcome outcome;
    // A photo's exception is reported under its name and counted as failed, and the loop goes on
    // to the next photo.
    try {
      outcome = SendPhoto(photo, device, settings);
    } catch (const std::exception& error) {
      Fail(photo + ": " + error.what());
      outcome = TOutcome::kFailed;
    }
    failed = failed || outcome == TOutcome::kFailed;
    refused = refused || outcome == TOutcome::kRefused;
  }
  // One refused and one failed photo give 1; refusals alone give 2.
  return failed ? TOutcome::kFailed : refused ? TOutcome::kRefused : TOutcome::kDone;
}

TOutcome TSendCommand::SendPhoto(const std::string& photo, const TDevice& device,
                                 const TPhotoSettings& settings) {
  // The picture is made for the device's screen size, and its actual dimensions are recorded from
  // the result.
  const QImage picture = MakePhotoPicture(photo, device.width, device.height, settings);
  TSentPhoto sent;
  sent.photo = photo;
  sent.width = picture.width();
  sent.height = picture.height();
  // Only --no-upload together with --output saves straight to the output path with no identifier;
  // every other case draws an identifier and a temp file, which is the file the upload posts.
  if (options_.noUpload && !options_.output.empty()) {
    sent.file = options_.output;
  } else {
    sent.id = FreshPhotoId();
    sent.file = TempFolder() + "/" + sent.id + ".jpg";
  }
  SavePhotoJpeg(picture, sent.file);
  sent.size = std::filesystem::file_size(sent.file);
  // In the other cases, --output gets a copy of the temp file, replacing any file already there.
  if (!options_.output.empty() && sent.file != options_.output) {
    std::filesystem::copy_file(sent.file, options_.output,
                               std::filesystem::copy_options::overwrite_existing);
  }
  // Stops after saving: the temp file, if one was made, stays, and nothing is posted.
  if (options_.noUpload) {
    Print(sent);
    return TOutcome::kDone;
  }

  TPhotoPost post;
  post.url = service::ServiceAddress(options_.service, service::kUploadPath);
  post.filePath = sent.file;
  std::string reply;
  // PostPhotoFile fills reply, and UploadAccepted judges the photo by that text alone; a refusal
  // quotes it as one bounded line.
  PostPhotoFile(http_, post, reply);
  if (!service::UploadAccepted(reply)) {
    Fail(photo + ": the service refused the photo: " + OneLine(reply));
    return TOutcome::kRefused;
  }
  // The address names the uploaded file's own identifier: a second draw, as the wizard makes
  // it, names another photo whenever the clock's millisecond turned in between.
  sent.address = service::ServiceAddress(options_.service, service::kRegistrationPath) + sent.id;
  Print(sent);
  // Opening comes after printing, so the address is on stdout first; if opening throws, SendPhotos
  // still counts the photo as failed.
  if (options_.open) OpenAddress(sent.address);
  return TOutcome::kDone;
}

// Identifiers come from the clock's millisecond: one call may not reuse an earlier photo's, or
// its file and its upload would replace that photo's.
std::string TSendCommand::FreshPhotoId() {
  std::string id = service::NewPhotoId();
  while (usedIds_.count(id) != 0) {
    // Waiting a millisecond lets the clock move on before the next draw.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    id = service::NewPhotoId();
  }
  usedIds_.insert(id);
  return id;
}

// JSON always carries the same seven keys, with id and address null when empty. Text shows the id
// only beside an address, giving either photo, id, file, size, address or photo, file, size.
void TSendCommand::Print(const TSentPhoto& sent) {
  if (options_.json) {
    nlohmann::json object = {{"photo", sent.photo},
                             {"file", sent.file},
                             {"size", sent.size},
                             {"width", sent.width},
                             {"height", sent.height}};
    object["id"] = sent.id.empty() ? nlohmann::json() : nlohmann::json(sent.id);
    object["address"] = sent.address.empty() ? nlohmann::json() : nlohmann::json(sent.address);
    out_ << object.dump() << std::endl;
    return;
  }
  out_ << sent.photo;
  if (!sent.id.empty() && !sent.address.empty()) out_ << '\t' << sent.id;
  out_ << '\t' << sent.file << '\t' << sent.size;
  if (!sent.address.empty()) out_ << '\t' << sent.address;
  out_ << std::endl;
}

}  // namespace

int RunSendCommand(int argc, char** argv, std::ostream& out, std::ostream& err) {
  TSendOptions options;
  // Needs the application object to exist already; parsing overwrites these defaults only when
  // --folder or --service is given.
  options.folder = QCoreApplication::applicationDirPath().toStdString();
  options.service = service::ServiceHost();

  CLI::App app(
      "Frames photos for a phone's screen as the Tessivo wizard does, uploads them to the "
      "service and prints their registration addresses.",
      kCommand);
  app.add_option("photos", options.photos, "Photo files, each framed and uploaded in turn");
  app.add_option("--vendor", options.vendor, "The phone's vendor, as --list-vendors names it");
  app.add_option("--model", options.model, "The phone's model, as --list-models names it");
  app.add_option("--at", options.at,
                 "X,Y: the frame's top-left corner in the picture view (231 x 255 pixels); "
                 "default 68,58");
  // capture_default_str lets the help text show the starting value, 100.
  app.add_option("--zoom", options.zoom, "Zoom percentage, as the zoom buttons reach it")
      ->capture_default_str();
  // Limits the value to what SendPhotos divides by 90 into whole quarter turns.
  app.add_option("--rotate", options.rotate,
                 "Quarter turns as the turn buttons make them: 90 (left), 180, 270 (right)")
      ->check(CLI::IsMember({0, 90, 180, 270}))
      ->capture_default_str();
  app.add_option("--output", options.output, "Also write the picture (JPEG) to this file");
  app.add_flag("--no-upload", options.noUpload, "Only make the picture");
  app.add_flag("--open", options.open, "Open each registration address in the browser");
  app.add_flag("--json", options.json, "One JSON object per photo (or list) on each line");
  app.add_flag("--list-vendors", options.listVendors, "List the catalog's vendors");
  app.add_option("--list-models", options.listModels, "List a vendor's models and screen sizes");
  app.add_flag("--update-catalog", options.updateCatalog,
               "Replace the catalog by the service's newer one, as the update link does");
  app.add_option(
      "--request", options.request,
      "Ask the service to add this model (\"Vendor Model\"), as the new-device window does");
  app.add_option("--email", options.email, "With --request: where the service answers");
  app.add_option("--folder", options.folder,
                 "The program folder: its aloha.alo and temp/ (default: this program's folder)");
  app.add_option("--service", options.service, "The service's host[:port]")->capture_default_str();
  app.footer(
      "Exit status: 0 done; 1 an error (one line on stderr each); 2 the service refused a "
      "photo or did not acknowledge a request.");
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    out << app.help();
    return 0;
  } catch (const CLI::ParseError& error) {
    err << kCommand << ": " << error.what() << std::endl;
    return static_cast<int>(TOutcome::kFailed);
  }
  // The uploaded file's full path is its filename in the body, as the wizard sends it.
  options.folder = std::filesystem::absolute(options.folder).lexically_normal().string();
  // lexically_normal keeps a trailing separator ("/opt/app/" stays as it is); dropping it keeps
  // the later joins to one slash, while "/" alone is left whole.
  if (options.folder.size() > 1 && options.folder.back() == '/') options.folder.pop_back();
  return TSendCommand(options, out, err).Run();
}
