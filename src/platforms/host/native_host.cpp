// SPDX-License-Identifier: GPL-3.0-or-later
#include "platforms/host/native_host.h"

#include "platforms/host/child_program.h"
#include "platforms/host/exit_signals.h"
#include "platforms/host/restore_actions.h"
#include "platforms/host/signal_wake.h"

namespace korvalen::console {

namespace {

// Lends a platform the process's own signal, restore and child-program functions through the
// PlatformHost interface. Native has no fields: its overrides pass straight to the namespace
// functions, which keep the shared state. FindProgram alone adds a step, wrapping what it finds in
// a FoundProgram that owns the ChildProgram.
class FoundProgram final : public PlatformHost::Program {
 public:
  explicit FoundProgram(std::unique_ptr<ChildProgram> program) : program_(std::move(program)) {}
  bool RunAndWait() override { return program_->RunAndWait(); }

 private:
  std::unique_ptr<ChildProgram> program_;
};

class Native final : public PlatformHost {
 public:
  // The console:: prefix is needed here and below: inside the class the bare name means this
  // member, which would call itself without end.
  void InstallExitSignalHandlers() override { console::InstallExitSignalHandlers(); }
  void RemoveExitSignalHandlers() override { console::RemoveExitSignalHandlers(); }
  void ClearPendingExitSignal() override { console::ClearPendingExitSignal(); }
  int PendingExitSignal() override { return console::PendingExitSignal(); }
  int SignalWakeFd() override { return console::SignalWakeFd(); }
  void DrainSignalWake() override { console::DrainSignalWake(); }
  void RestoreAtExit(void (*restore)(void*), void* owner) override {
    console::RestoreAtExit(restore, owner);
  }
  void CancelRestoreAtExit(void* owner) override { console::CancelRestoreAtExit(owner); }
  std::unique_ptr<Program> FindProgram(const std::string& name,
                                       const std::vector<std::string>& args,
                                       const std::vector<std::string>& env) override {
    auto program = ChildProgram::Find(name, args, env);
    // Checked before wrapping, since RunAndWait dereferences program_ without a test of its own.
    if (!program) return nullptr;
    return std::make_unique<FoundProgram>(std::move(program));
  }
};

}  // namespace

PlatformHost& NativeHost() {
  // Built on the first call and shared by later ones.
  static Native host;
  return host;
}

}  // namespace korvalen::console
