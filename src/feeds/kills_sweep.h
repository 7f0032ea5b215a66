// The kills sweep: one request for the NPC, ship and pod kills of every solar
// system, one KillsOutcome sent, then the channel closes. The pump keeps the result
// and stores it with the answer's cache entry; this job only reads the held entry
// from the pilot store: no request while the held answer is fresh, a conditional
// one after its Expires. An empty list is no answer (the API always lists systems).
#pragma once
#include <string>
#include <string_view>

#include "feeds/messages.h"
#include "threads/channel.h"

namespace korva {

std::string kills_address();

// The reply read into kills per system: elements without a usable "system_id" are
// skipped, a missing count reads 0; a reply that is not an array is an error, and
// so is an empty array.
KillsOutcome read_kills_reply(std::string_view body);

// Folds one hour's answer into the running means of ship plus pod kills. The
// answer lists only the systems that had kills, so every system it leaves out had
// none that hour: each held mean takes the hour as zero, and a system listed for
// the first time counts every hour folded before as a quiet one. After the fold
// every entry's `samples` is the number of hours folded in; entries written when
// only the listed hours counted are brought to that number first, their missing
// hours quiet ones.
void fold_kills_hour(KillAverageMap& means, const KillCountsMap& hour);

void run_kills_sweep(Sender<KillsOutcome> tx);
bool spawn_kills_sweep(Sender<KillsOutcome> tx);

}  // namespace korva
