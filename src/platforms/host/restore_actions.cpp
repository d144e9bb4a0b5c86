// SPDX-License-Identifier: GPL-3.0-or-later
#include "platforms/host/restore_actions.h"

#include <atomic>
#include <cstdlib>

namespace korvalen::console {

namespace {

// Lock-free, so a signal handler may take an action out while the program adds another.
std::atomic<RestoreAction> gActions[kMaxRestoreActions];
// Keeps two separate ways of giving back: a table of slots that RunRestoreActions empties, and one
// owner handed back by an atexit callback. A slot is filled, cleared or taken in one atomic step,
// so a signal landing between steps cannot make an added action run twice.
static_assert(std::atomic<RestoreAction>::is_always_lock_free);

ExitRestore gExitRestore = nullptr;
void* gExitOwner = nullptr;

void RestoreOwnerAtExit() {
  if (gExitOwner == nullptr) return;
  void* const owner = gExitOwner;
  gExitOwner = nullptr;
  gExitRestore(owner);
}

}  // namespace

bool AddRestoreAction(RestoreAction action) {
  for (auto& slot : gActions) {
    // Set anew for each slot, because a failed exchange overwrites it with the action found there.
    RestoreAction empty = nullptr;
    if (slot.compare_exchange_strong(empty, action)) return true;
  }
  return false;
}

void RemoveRestoreAction(RestoreAction action) {
  for (auto& slot : gActions) {
    RestoreAction added = action;
    if (slot.compare_exchange_strong(added, nullptr)) return;
  }
}

void RunRestoreActions() {
  for (auto& slot : gActions) {
    if (const RestoreAction action = slot.exchange(nullptr)) action();
  }
}

void RestoreAtExit(ExitRestore restore, void* owner) {
  static bool registered = false;
  gExitRestore = restore;
  gExitOwner = owner;
  if (!registered) {
    std::atexit(RestoreOwnerAtExit);
    registered = true;
  }
}

void CancelRestoreAtExit(void* owner) {
  // A late cancel by an owner already replaced leaves the newer one in place.
  if (gExitOwner == owner) gExitOwner = nullptr;
}

}  // namespace korvalen::console
