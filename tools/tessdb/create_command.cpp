// `tessdb create FILE --schema SCHEMA.json [--password TEXT --cipher NAME [--mode 0..4]]
// [--compress [--level 0..3]] [--verify-writes]`: a new, empty database with the schema's tables.
#include <cstdlib>
#include <memory>
#include <optional>

#include "platform/file_system.h"
#include "tessdb/core/exceptions.h"
#include "tessdb/storage/database_authoring.h"
#include "tools/tessdb/commands.h"
#include "tools/tessdb/latin1.h"
#include "tools/tessdb/schema.h"
#include "tools/tessdb/table_access.h"

namespace tessdb_tool {
namespace {

// The password is optional so that "not given" differs from "given empty". The level default of 1
// and mode default of 0 are what info reports for a plain file.
struct CreateOptions {
  std::string file;
  std::string schema;
  std::optional<std::string> password;
  bool askPassword = false;
  std::string cipher;
  int mode = 0;
  bool compress = false;
  int level = 1;
  bool verifyWrites = false;
};

// The new file's password: asked for, given, or with --cipher from the environment.
std::optional<std::string> NewFilePassword(const CreateOptions& options) {
  // The terminal answer is turned into UTF-8, the form every other source gives, because Create
  // later converts the password back to Latin-1.
  if (options.askPassword) {
    std::optional<std::string> asked = ReadPasswordFromTerminal(options.file);
    if (!asked) throw ToolError("No password was given");
    return Latin1ToUtf8(*asked);
  }
  // A given --password is used as it is; with no --cipher, no password is looked for and the file
  // is not encrypted.
  if (options.password || options.cipher.empty()) return options.password;
  // The environment variable is read only when --cipher is set without either password option. If
  // it is set but empty, Create rejects it as an empty password.
  if (const char* variable = std::getenv(kPasswordVariable)) return std::string(variable);
  throw ToolError(std::string("--cipher requires --password, --ask-password or ") +
                  kPasswordVariable);
}

void Create(const CreateOptions& given) {
  // A copy, so the resolved password can replace the given one while the original options are only
  // read.
  CreateOptions options = given;
  options.password = NewFilePassword(given);
  // An empty key would leave the file listed as encrypted yet open to anyone.
  if (options.password && options.password->empty()) {
    throw ToolError("The password must not be empty");
  }
  // Password errors come first, then an existing file, and only then the schema, which is read and
  // checked after this point.
  if (platform::FileExists(options.file)) {
    throw ToolError("File '" + options.file + "' already exists");
  }
  const std::vector<tessdb::TTableDefinition> tables = ReadSchemaFile(options.schema);

  tessdb::TNewDatabase settings;
  settings.compressed = options.compress;
  // The narrowing to uint8_t keeps the value, since --level is checked to lie in 0 to 3.
  settings.level = static_cast<uint8_t>(options.level);
  settings.encrypted = options.password.has_value();
  // Cipher and mode are set only for an encrypted file; otherwise they keep TNewDatabase's values,
  // which info reports as "" and 0.
  if (options.password) {
    settings.password = Utf8ToLatin1(*options.password, "The password");
    settings.cipher = options.cipher;
    settings.mode = static_cast<uint8_t>(options.mode);
  }
  settings.verifyWrites = options.verifyWrites;

  // The whole database is made in memory first: a schema fault leaves no file behind.
  tessdb::TMemoryStream image;
  tessdb::CreateDatabase(image, settings);
  // Tables are added in schema order, which is the order info lists them in.
  for (const tessdb::TTableDefinition& table : tables) tessdb::AddTable(image, table);
  // The file is written only once every table has been added to the image.
  tessdb::WriteNewFile(options.file, image);
}

}  // namespace

void AddCreateCommand(CLI::App& app) {
  auto options = std::make_shared<CreateOptions>();
  CLI::App* command =
      app.add_subcommand("create", "Create a new, empty database with the tables of a schema.");
  command->add_option("FILE", options->file, "Database file to create (must not exist)")
      ->required();
  command
      ->add_option("--schema", options->schema,
                   "JSON schema of the tables (the output of info --json is one)")
      ->required();
  CLI::Option* password = command->add_option("--password", options->password,
                                              "Encrypt the database with this password");
  CLI::Option* cipher =
      AddCipherOption(*command, options->cipher, "Cipher of the encryption (any letter case)");
  CLI::Option* mode = command
                          ->add_option("--mode", options->mode,
                                       "Cipher mode: 0 chain, 1 CBC, 2 CFB8, 3 OFB8, 4 ECB")
                          ->check(CLI::Range(0, 4));
  CLI::Option* ask = command->add_flag(
      "--ask-password", options->askPassword,
      std::string("Ask for the password on the terminal (without echo), or read it from standard "
                  "input when that is not a terminal; with --cipher and neither option, the "
                  "environment variable ") +
          kPasswordVariable + " gives it");
  // CLI11 enforces these rules before Create runs. For example, --password p alone fails with
  // "--password requires --cipher", and --ask-password together with --password is refused.
  password->needs(cipher);
  ask->needs(cipher);
  ask->excludes(password);
  mode->needs(cipher);
  CLI::Option* compress =
      command->add_flag("--compress", options->compress, "Compress blob data (ZLIB)");
  // --level checked against 0 to 3 and requiring --compress: "--level 2" alone fails with "--level
  // requires --compress".
  command
      ->add_option("--level", options->level,
                   "Compression level code: 0 smallest (zlib 9), 1 zlib's default (the default), "
                   "2 and 3 fastest (zlib 1); `import` writes values at this level")
      ->check(CLI::Range(0, 3))
      ->needs(compress);
  command->add_flag("--verify-writes", options->verifyWrites,
                    "Writers read every blob back and check it");
  command->callback([options] { Create(*options); });
}

}  // namespace tessdb_tool
