// The desktop shell: opening an address with the user's default handler (the web browser for an
// http address). Every opening goes through OpenAddress, so that a test installs a handler that
// records the address instead of starting a browser.
#pragma once

#include <functional>
#include <string>

using TOpenAddressHandler = std::function<void(const std::string& address)>;

// Replaces the handler (an empty one restores the desktop's); returns the previous one.
TOpenAddressHandler SetOpenAddressHandler(TOpenAddressHandler handler);

// Asks the desktop to open the address; whether it could is not reported.
void OpenAddress(const std::string& address);
