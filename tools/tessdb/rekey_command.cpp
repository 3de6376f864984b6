// `tessdb rekey FILE [--password TEXT | --ask-password] [--new-password TEXT |
// --ask-new-password] [--cipher NAME] [--mode 0..4] [--remove-encryption]`: rewrites the file
// with another password, cipher or mode, encrypts an unencrypted one or decrypts it.
#include <cstdlib>
#include <iostream>
#include <memory>

#include "tessdb/storage/database_rewrite.h"
#include "tools/tessdb/commands.h"
#include "tools/tessdb/latin1.h"
#include "tools/tessdb/table_access.h"

namespace tessdb_tool {
namespace {

// The environment variable that CLI11 reads for --new-password when that option is not given.
constexpr char kNewPasswordVariable[] = "TESSDB_NEW_PASSWORD";

// Filled by CLI11 while it parses and read by RunRekey. An empty cipher and an absent mode mean
// "keep the current one".
struct RekeyOptions {
  std::string file;
  PasswordOptions password;
  std::optional<std::string> newPassword;
  bool askNewPassword = false;
  std::string cipher;
  std::optional<int> mode;
  bool removeEncryption = false;
};

// --ask-new-password wins over --new-password and the environment variable. Giving neither yields
// no value, which means the current password stays.
std::optional<std::string> NewPassword(const RekeyOptions& options) {
  std::optional<std::string> password;
  if (options.askNewPassword) {
    password = ReadPasswordFromTerminal("the new key of " + options.file);
    if (!password) throw ToolError("No new password was given");
  } else if (options.newPassword) {
    password = Utf8ToLatin1(*options.newPassword, "The new password");
  }
  // An empty key would leave the file listed as encrypted yet open to anyone.
  if (password && password->empty()) throw ToolError("The new password must not be empty");
  // An empty value here is never an empty key: it was refused above.
  return password;
}

// Describes the settings the file was rewritten with, for the closing line of output.
std::string Describe(const tessdb::TNewDatabase& settings) {
  if (!settings.encrypted) return "not encrypted";
  return "encrypted with " + settings.cipher + ", mode " + std::to_string(settings.mode);
}

// The file is unlocked with the current password first, so a wrong password fails before anything
// else is asked or changed.
void RunRekey(const RekeyOptions& options) {
  tessdb::TTessDBFileIO fileIO;
  OpenForRewrite(fileIO, options.file);
  const std::string password = UnlockFile(fileIO, options.file, options.password);
  // Asked after the current one: from standard input, the second line.
  const std::optional<std::string> newPassword = NewPassword(options);
  // The current settings are the base, and only what the options name is changed.
  tessdb::TNewDatabase settings = tessdb::SettingsOf(fileIO, password);
  // Removing encryption clears the password, cipher and mode and ignores any new password.
  if (options.removeEncryption) {
    if (!settings.encrypted) throw ToolError("The database is not encrypted");
    settings.encrypted = false;
    settings.cipher.clear();
    settings.mode = 0;
    settings.password.clear();
  } else {
    // Giving --mode alone counts as a change, even when it names the current mode.
    if (!newPassword && options.cipher.empty() && !options.mode) {
      throw ToolError(
          "Nothing to change: give a new password, --cipher, --mode or --remove-encryption");
    }
    // An encrypted file keeps whatever is not given. An unencrypted one has no password or cipher
    // to keep, so both must be given.
    if (!settings.encrypted && (!newPassword || options.cipher.empty())) {
      throw ToolError("Encrypting the database needs a new password and --cipher");
    }
    settings.encrypted = true;
    if (newPassword) settings.password = *newPassword;
    if (!options.cipher.empty()) settings.cipher = options.cipher;
    // The CLI11 range check keeps the mode within 0..4, so the narrowing cast keeps its value.
    if (options.mode) settings.mode = static_cast<uint8_t>(*options.mode);
  }
  // The whole file is rewritten with the new settings before the result is printed.
  tessdb::RewriteDatabase(fileIO, settings);
  std::cout << "Rewrote " << options.file << ": " << Latin1ToUtf8(Describe(settings)) << '\n';
}

}  // namespace

void AddRekeyCommand(CLI::App& app) {
  // Shared so the options outlive this function. CLI11 writes into them during parsing, and the
  // callback reads them afterwards.
  auto options = std::make_shared<RekeyOptions>();
  CLI::App* command = app.add_subcommand(
      "rekey", "Change the password, cipher or mode of a database, or add or remove encryption.");
  command->add_option("FILE", options->file, "Database file")->required();
  // The current password: --password, TESSDB_PASSWORD or --ask-password.
  AddPasswordOptions(*command, options->password);
  command
      ->add_option("--new-password", options->newPassword,
                   std::string("The new password (default: the environment variable ") +
                       kNewPasswordVariable + ")")
      ->envname(kNewPasswordVariable);
  // When standard input is not a terminal, the new password is read from it after the current one
  // (see RunRekey).
  CLI::Option* askNew = command->add_flag(
      "--ask-new-password", options->askNewPassword,
      "Ask for the new password on the terminal (without echo), or read it from standard input "
      "(after the current one, with --ask-password) when that is not a terminal");
  CLI::Option* cipher = AddCipherOption(
      *command, options->cipher, "The new cipher (any letter case; default: the current one)");
  // Out-of-range modes are refused by CLI11 before RunRekey runs.
  CLI::Option* mode = command
                          ->add_option("--mode", options->mode,
                                       "The new cipher mode: 0 chain, 1 CBC, 2 CFB8, 3 OFB8, 4 ECB")
                          ->check(CLI::Range(0, 4));
  // --remove-encryption excludes the options that would set new encryption, but not
  // --new-password.
  CLI::Option* remove = command->add_flag("--remove-encryption", options->removeEncryption,
                                          "Store the database unencrypted");
  // A new password from the environment does not clash with --remove-encryption: it is unused.
  for (CLI::Option* other : {askNew, cipher, mode}) remove->excludes(other);
  command->footer(std::string(kRewriteFooter) +
                  " Without a new password the current one stays; an unencrypted database "
                  "needs a new password and --cipher.");
  // Runs only after the whole command line has parsed and passed its checks.
  command->callback([options] { RunRekey(*options); });
}

}  // namespace tessdb_tool
