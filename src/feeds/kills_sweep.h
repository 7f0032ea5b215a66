// The kills sweep: one request for the NPC, ship and pod kills of every solar
// system, one KillsOutcome sent, then the channel closes. The pump keeps the result
// and stores it; this job does not touch the pilot store.
#pragma once
#include <string>
#include <string_view>

#include "feeds/channel.h"
#include "feeds/messages.h"

namespace korva {

std::string kills_address();

// The reply read into kills per system: elements without a usable "system_id" are
// skipped, a missing count reads 0; a reply that is not an array is an error.
KillsOutcome read_kills_reply(std::string_view body);

void run_kills_sweep(Sender<KillsOutcome> tx);
bool spawn_kills_sweep(Sender<KillsOutcome> tx);

}  // namespace korva
