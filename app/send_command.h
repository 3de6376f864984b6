// tessivo-send: the wizard's road for photos, from a terminal or a script. It picks the phone
// from the catalog beside the program (the wizard's catalog queries), makes each photo's picture
// with the photo step's own pipeline (MakePhotoPicture), saves it as the wizard's JPEG in the
// temp folder and uploads it as page 4 does, then prints the registration address (and opens it
// only when asked).
//
// Output: one line per photo on stdout (tab-separated: photo, identifier, file, size in bytes,
// registration address; without an upload: photo, file, size), or with --json one JSON object
// per line. Errors: one line each on stderr, "tessivo-send: " and the engine's, the picture
// library's, the HTTP client's or the service's message. A progress line per photo goes to
// stderr when it is a terminal.
//
// Exit status: 0 when every photo was made (and accepted); 1 when anything failed (options,
// catalog, a photo, the exchange); otherwise 2 when the service refused a photo. The photos
// after a failed or refused one are still tried.
#pragma once

#include <iosfwd>

// Runs the command; needs a QApplication. Returns the exit status.
int RunSendCommand(int argc, char** argv, std::ostream& out, std::ostream& err);
