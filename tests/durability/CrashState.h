#pragma once
// What the saving child tells the crash loop while it runs: a small record
// in shared memory, which keeps the child's last stores after a SIGKILL.
#include <atomic>
#include <cstdint>

struct CrashState {
    std::atomic<std::uint64_t> committed;   // last version whose save returned
    std::atomic<std::uint64_t> writing;     // version of the save under way
    std::atomic<int> inSave;                // 1 from the start to the end of a save
    std::atomic<std::int64_t> saveNs;       // time of the last save
    std::atomic<std::int64_t> roundNs;      // time of the last make-and-save round
};
