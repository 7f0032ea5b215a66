// What the web client's refusals and waits mean, in the plain words the program
// shows: on JOURNAL after an import, on the feeds' cards, and beside a missing
// price. The detail (address, the library's words) goes to standard error.
#pragma once
#include <string_view>

#include "web/web_client.h"

namespace korva {

// The sentence of a secure connection that could not be made; empty for None.
std::string_view tls_sentence(WebTls tls);

// Why the client waits, in a few words to follow "waiting, as ...": "the rate
// limit is nearly spent"; empty for None.
std::string_view wait_reason(WebWait wait);

}  // namespace korva
