// SPDX-License-Identifier: GPL-3.0-or-later
// korvalen in a browser tab: the game folder kept in the browser and brought up to the site's
// files, the game on the tab's platform with the manual as a program of the same tab, and the end
// told to the page, which offers to play again with a fresh instance of this program. The command
// line is the page's: its query, each & read as a blank (the page hands it over as one argument).
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "console/console.h"
#include "console/program_end.h"
#include "console/random.h"
#include "game/help/korvadoc.h"
#include "game/help/trivhelp.h"
#include "game/play/startup.h"
#include "platforms/web/web_platform.h"
#include "tab_folder.h"

namespace {

// Where the game folder lies in the tab's file system (kept in IndexedDB), and where the site's
// files are (packed with the program).
constexpr const char* kFolder = "/korvalen";
constexpr const char* kShipped = "/shipped";

}  // namespace

int main(int argc, char** argv) {
  namespace con = korvalen::console;
  const std::vector<std::string> args(argv + 1, argv + argc);
  const bool kept = con::OpenWebFolder(kFolder);
  {
    // The first visit writes all its files at once: saved together.
    con::SaveEveryWrite(false);
    con::Random random;
    random.SeedFromTimeOfDay();
    std::vector<std::string> problems = korvalen::PrepareTabFolder(kFolder, kShipped, random);
    con::SaveEveryWrite(true);
    if (kept) {
      const std::string why = con::SaveWebFolder();
      if (!why.empty()) problems.push_back("the game folder could not be saved: " + why);
    }
    for (const std::string& problem : problems) con::TellPage("Korvalen: " + problem + ".");
  }

  korvalen::RunOutcome outcome;
  try {
    con::WebOptions options;
    // The manual is a program of its own on the other platforms; in the tab it runs on the same
    // platform, over the game's screen, and F1 on a help page brings it up as there.
    options.programs.push_back(
        {korvalen::kManualProgram, [](con::Platform& platform) {
           con::Console console(platform);
           korvalen::korvadoc::RunKorvadoc(
               console, korvalen::korvadoc::ManualCandidates(std::nullopt, kFolder, kFolder));
         }});
    std::unique_ptr<con::Platform> platform = con::MakeWebPlatform(std::move(options));
    outcome = korvalen::RunKorvalen(*platform, args, kFolder);
  } catch (const con::Notice& notice) {
    outcome.status = notice.status() != 0 ? notice.status() : korvalen::kStatusFailure;
    outcome.errors = std::string("korvalen: ") + notice.what() + "\n";
  } catch (const std::bad_alloc&) {
    outcome.status = korvalen::kStatusFailure;
    outcome.errors = "korvalen: Out of memory\n";
  } catch (const std::exception& e) {
    outcome.status = korvalen::kStatusFailure;
    outcome.errors = std::string("korvalen: ") + e.what() + "\n";
  }
  con::TellPageEnded(outcome.status, outcome.output, outcome.errors);
  return outcome.status;
}
