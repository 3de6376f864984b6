// tessdb: inspect and author TessDB database files from the command line.
#include <cstdio>
#include <exception>
#include <iostream>
#include <string>

#include "platform/locale.h"
#include "tessdb/core/exceptions.h"
#include "tessdb/storage/file_format.h"
#include "tools/tessdb/commands.h"
#include "tools/tessdb/latin1.h"

namespace {

// Every failure is one line on stderr.
int Fail(std::string message) {
  for (char& c : message) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  std::cerr << "tessdb: " << message << '\n';
  return 1;
}

bool IsCommand(CLI::App& app, const std::string& name) {
  for (const CLI::App* command : app.get_subcommands({})) {
    if (command->get_name() == name) return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  // The engine reads the dates of filters in the locale's form: the tool's one, YYYY-MM-DD.
  tessdb::TLocaleSettings locale;
  locale.dateSeparator = '-';
  locale.dateOrder = tessdb::TDateOrder::doYMD;
  tessdb::SetLocaleSettings(locale);
  CLI::App app(
      "Inspect, create, fill, search, check, compact and rekey TessDB database files. Every "
      "command that opens a database takes its password from --password, the environment "
      "variable TESSDB_PASSWORD or --ask-password.",
      "tessdb");
  app.require_subcommand(1);
  app.set_version_flag("--version", std::string("tessdb ") + TESSDB_TOOL_VERSION +
                                        " (database files of version " + tessdb::kCurrentVersion +
                                        ")");
  tessdb_tool::AddInfoCommand(app);
  tessdb_tool::AddCreateCommand(app);
  tessdb_tool::AddImportCommand(app);
  tessdb_tool::AddDumpCommand(app);
  tessdb_tool::AddFindCommand(app);
  tessdb_tool::AddCountCommand(app);
  tessdb_tool::AddDeleteCommand(app);
  tessdb_tool::AddUpdateCommand(app);
  tessdb_tool::AddExportCommand(app);
  tessdb_tool::AddCheckCommand(app);
  tessdb_tool::AddCompactCommand(app);
  tessdb_tool::AddRekeyCommand(app);
  // CLI11 would report an unknown command as a missing one.
  if (argc > 1 && argv[1][0] != '-' && !IsCommand(app, argv[1])) {
    return Fail(std::string("Unknown command '") + argv[1] + "'");
  }
  try {
    app.parse(argc, argv);
    // Output lost (a full disk) is a failure, never a success.
    std::cout.flush();
    if (!std::cout) return Fail("Cannot write the output");
  } catch (const CLI::CallForHelp& help) {
    return app.exit(help);
  } catch (const CLI::CallForAllHelp& help) {
    return app.exit(help);
  } catch (const CLI::CallForVersion& version) {
    return app.exit(version);
  } catch (const CLI::ParseError& error) {
    return Fail(error.what());
  } catch (const tessdb_tool::NotFound& notFound) {
    Fail(notFound.what());
    return 2;
  } catch (const tessdb::EAbort&) {
    return 1;
  } catch (const std::exception& error) {
    return Fail(tessdb_tool::ErrorMessage(error));
  }
  return 0;
}
