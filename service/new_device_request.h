// The request that asks the service to add a phone model to the catalog: its target, built from
// the model and e-mail texts the user typed, and the test of the service's reply.
#pragma once

#include <string>
#include <string_view>

namespace service {

// The text with every space replaced by "%20"; every other byte is copied unchanged.
std::string EncodeSpaces(std::string_view text);

// A text made safe as one value of a query: what EncodeSpaces does, and also '&', '=', '#', '%',
// '+', control bytes, bytes above 127 and the characters a request target may not hold
// ('"', '<', '>', '\', '^', '`', '{', '|', '}') become %XX (upper-case hexadecimal). Everything
// else is sent as typed, so a server decodes the value back to the same text.
std::string EncodeQueryValue(std::string_view text);

// "/000jngtirp/requestnew.php?newmodel=" + the encoded model + "&email=" + the encoded e-mail.
std::string NewDeviceRequestTarget(std::string_view model, std::string_view email);

// The service acknowledged the request: its reply contains "ok" (case-sensitive), anywhere.
bool NewDeviceRequestAcknowledged(std::string_view reply);

}  // namespace service
