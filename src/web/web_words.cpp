/*
 * Turns the web client's refusals and waits into fixed English text with two separate switches,
 * which keep no state and give an empty view for a value they do not list.
 */
#include "web/web_words.h"

namespace korva {

// The view points at a string literal, so it stays valid for the whole run and the caller frees
// nothing.
std::string_view tls_sentence(WebTls tls) {
  switch (tls) {
    case WebTls::None: return {};
    case WebTls::Refused:
      return "The game's servers could not be checked: the connection's certificate was refused (an antivirus or "
             "proxy that inspects HTTPS, or a wrong clock, can cause this).";
    case WebTls::NotYetValid:
      return "The game's servers could not be checked: the connection's certificate is not valid yet by this "
             "computer's clock (is the clock set right?).";
    case WebTls::Handshake:
      return "The game's servers could not be checked: the secure connection could not be set up (an antivirus or "
             "proxy that inspects HTTPS can cause this).";
  }
  // The switch has no default case, so a compiler's switch warning can point out an enumerator
  // that still lacks words.
  return {};
}

std::string_view wait_reason(WebWait wait) {
  switch (wait) {
    case WebWait::None: return {};
    case WebWait::RateReserve: return "the API's rate limit for these requests is nearly spent";
    case WebWait::RateLimited: return "the API asked for a pause";
    case WebWait::ErrorLimit: return "the API's error limit is reached";
  }
  return {};
}

}  // namespace korva
