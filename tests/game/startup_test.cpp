// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/play/startup.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/keys.h"
#include "console/program_end.h"
#include "game/questions/question_bank.h"
#include "platforms/virtual/virtual_platform.h"
#include "questions/bank_fixture.h"

namespace korvalen {
namespace {

namespace fs = std::filesystem;
using console::ScreenImage;
using testing::Bytes;
namespace key = console::key;

// Every screen the game showed, in order.
class RecordingPlatform : public console::VirtualPlatform {
 public:
  void show(const ScreenImage& cells, const console::CursorState& cursor) override {
    VirtualPlatform::show(cells, cursor);
    if (shown.empty() || shown.back() != cells) shown.push_back(cells);
  }
  // Once the script has no keys left, the terminal has gone: every read ends the program as a
  // hang-up does on a closed terminal.
  std::optional<console::KeyCode> readKey(int64_t deadlineNs) override {
    if (hangUpWhenIdle && PendingKeys() == 0) throw console::SignalExit{1};
    return VirtualPlatform::readKey(deadlineNs);
  }
  std::vector<ScreenImage> shown;
  bool hangUpWhenIdle = false;
};

// A picture whose every cell differs from its neighbours in character and attribute.
ScreenImage Pattern(char first, int attributeStep) {
  ScreenImage image{};
  for (int i = 0; i < console::kCellCount; ++i) {
    image[static_cast<size_t>(i)] = {static_cast<uint8_t>(first + i % 26),
                                     static_cast<uint8_t>((i * attributeStep) % 256)};
  }
  return image;
}

Bytes ImageFile(const ScreenImage& image) {
  Bytes out = {0xFD, 0x00, 0xB8, 0x00, 0x00, 0xA0, 0x0F};
  for (const auto& cell : image) {
    out.push_back(cell.character);
    out.push_back(cell.attribute);
  }
  return out;
}

ScreenImage Monochrome(ScreenImage image) {
  console::ToMonochrome(image, console::kCellCount);
  return image;
}

std::string RowText(const ScreenImage& image, int row, int column = 1, int length = 80) {
  std::string out;
  for (int i = 0; i < length; ++i) {
    out += static_cast<char>(
        image[static_cast<size_t>(console::CellIndex(row, column + i))].character);
  }
  return out;
}

// What the game entry saw when start-up handed over.
struct HandOver {
  GameState state;
  ScreenImage gameImage{};
  ScreenImage titleImage{};
  ScreenImage screen{};
  int64_t tick = 0;
};

class StartupTest : public testing::BankTest {
 protected:
  StartupTest() {
    testing::WriteAll(folder / kGameImageFile, ImageFile(gameImage));
    testing::WriteAll(folder / kTitleImageFile, ImageFile(titleImage));
    Install(60, 5);
  }

  // Runs the program; the game entry notes what it was handed and ends the run as the exit
  // screen does, unless `play` says otherwise.
  RunOutcome Run(const std::vector<std::string>& args, GameEntry play = {}) {
    return RunKorvalen(recorder, args, folder, [&](Game& g) {
      g.console.Present();  // as the game's first wait will
      handOver = HandOver{g.state, g.gameImage, g.titleImage, g.console.cells(), g.console.Ticks()};
      if (play) play(g);
      throw console::ProgramExit{0};
    });
  }

  bool Shown(const ScreenImage& image) const {
    for (const auto& s : recorder.shown) {
      if (s == image) return true;
    }
    return false;
  }

  ScreenImage gameImage = Pattern('A', 7);
  ScreenImage titleImage = Pattern('a', 11);
  RecordingPlatform recorder;
  std::optional<HandOver> handOver;
};

// --- The command line ---

struct TextCase {
  std::vector<std::string> args;
  std::string text;
};

class CommandLineTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(CommandLineTextTest, JoinsConvertsAndUpperCases) {
  EXPECT_EQ(CommandLineText(GetParam().args), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineTextTest,
    ::testing::Values(TextCase{{}, ""}, TextCase{{"nosound"}, "NOSOUND"},
                      TextCase{{"  p:ann"}, "P:ANN"},
                      // One blank between arguments; blanks inside and at the end stay.
                      TextCase{{"p:", "ann", "b  "}, "P: ANN B  "}, TextCase{{"", "x"}, "X"},
                      TextCase{{"   "}, ""},
                      // Only a to z change: code page 437 letters stay as they are.
                      TextCase{{"p:\xC3\xA5sa"}, "P:\x86SA"},
                      // No code page 437 form: a question mark, one per character.
                      TextCase{{"p:\xE6\x97\xA5\xE6\x9C\xAC"}, "P:??"},
                      TextCase{{"p:\xFF"}, "P:?"}));

struct OptionCase {
  std::string text;
  SoundMode sound;
  bool noColor;
  std::string name;
  bool tooLong;
};

class ScanOptionsTest : public ::testing::TestWithParam<OptionCase> {};

TEST_P(ScanOptionsTest, FindsTheOptionWordsAnywhere) {
  const OptionCase& c = GetParam();
  const StartOptions options = ScanOptions(c.text);
  EXPECT_EQ(options.soundMode, c.sound) << c.text;
  EXPECT_EQ(options.noColor, c.noColor) << c.text;
  EXPECT_EQ(options.presetName, c.name) << c.text;
  EXPECT_EQ(options.nameTooLong, c.tooLong) << c.text;
}

constexpr SoundMode kOn = SoundMode::kOn;
constexpr SoundMode kOff = SoundMode::kOff;
constexpr SoundMode kClicks = SoundMode::kClicksOnly;

INSTANTIATE_TEST_SUITE_P(
    Cases, ScanOptionsTest,
    ::testing::Values(OptionCase{"", kOn, false, "", false},
                      OptionCase{"NOSOUND", kOff, false, "", false},
                      OptionCase{"SOMESOUND", kClicks, false, "", false},
                      OptionCase{"NOSOUND SOMESOUND", kClicks, false, "", false},
                      OptionCase{"SOMESOUND NOSOUND", kClicks, false, "", false},
                      OptionCase{"NOCOLOR", kOn, true, "", false},
                      OptionCase{"NOSOUND P:ANN", kOff, false, "ANN", false},
                      // The name runs to the end of the line, options and all.
                      OptionCase{"P:ANN NOSOUND", kOff, false, "", true},
                      OptionCase{"P:ABCDEFGHI", kOn, false, "ABCDEFGHI", false},
                      OptionCase{"P:ABCDEFGHIJ", kOn, false, "", true},
                      OptionCase{"XNOSOUNDX", kOff, false, "", false},
                      OptionCase{"NOSOUNDNOCOLOR", kOff, true, "", false},
                      OptionCase{"NOSOUNDP:ANN", kOff, false, "ANN", false},
                      OptionCase{"P:", kOn, false, "", false},
                      OptionCase{"P:   ", kOn, false, "   ", false},
                      // The first P: counts; the second is part of the name.
                      OptionCase{"P:A P:BOB", kOn, false, "A P:BOB", false},
                      OptionCase{"NOCOLOR P:NOCOLOR", kOn, true, "NOCOLOR", false},
                      OptionCase{"NO SOUND NOCOLOUR", kOn, false, "", false}));

TEST(CommandLine, TheNameIsCountedInTheCharactersTheGameShows) {
  // Nine letters that take 18 bytes in UTF-8 are nine cells on the screen.
  const StartOptions options = ScanOptions(CommandLineText(
      {"p:\xC3\xA5\xC3\xA4\xC3\xB6\xC3\xA5\xC3\xA4\xC3\xB6\xC3\xA5\xC3\xA4\xC3\xB6"}));
  EXPECT_FALSE(options.nameTooLong);
  EXPECT_EQ(options.presetName, "\x86\x84\x94\x86\x84\x94\x86\x84\x94");
}

TEST(CommandLine, HelpAndVersionOnlyAsTheOnlyArgument) {
  const std::string usage = *InformationRequested({"--help"});
  const std::string version = *InformationRequested({"--version"});
  EXPECT_NE(usage.find("Usage: korvalen"), std::string::npos);
  EXPECT_EQ(version.rfind("korvalen ", 0), 0u);
  EXPECT_EQ(InformationRequested({"-h"}), usage);
  EXPECT_EQ(InformationRequested({"-V"}), version);
  // Anything else is a DOS command line: words anywhere, P: to the end of the line.
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"--help", "NOSOUND"},
                                             {"--HELP"},
                                             {},
                                             {"-H"},
                                             {"-v"},
                                             {"-h", "-V"},
                                             {"P:-h"},
                                             {"-hNOSOUND"},
                                             {"--nosound"}}) {
    EXPECT_FALSE(InformationRequested(args)) << ::testing::PrintToString(args);
  }
  // "--nosound" holds NOSOUND once it is upper-cased; "P:" takes the rest of the line, -h and all.
  EXPECT_EQ(ScanOptions(CommandLineText({"--nosound"})).soundMode, SoundMode::kOff);
  EXPECT_EQ(ScanOptions(CommandLineText({"P:-h"})).presetName, "-H");
  EXPECT_EQ(ScanOptions(CommandLineText({"-h", "NOSOUND"})).soundMode, SoundMode::kOff);
}

TEST(PlatformChoice, TheHelpNamesBoth) {
  const std::string help = *InformationRequested({"--help"});
  EXPECT_NE(help.find("--window"), std::string::npos);
  EXPECT_NE(help.find("--terminal"), std::string::npos);
}

TEST(CommandLine, HelpDescribesTheInstalledGame) {
  const std::string help = *InformationRequested({"--help"});
  for (const char* words : {"~/.local/share/korvalen", "XDG_DATA_HOME", "question file",
                            "80 columns and 25 rows", "korvalen(6)"}) {
    EXPECT_NE(help.find(words), std::string::npos) << words;
  }
  // How to build and play in the source tree is the README's alone.
  for (const char* words : {"build", "scripts/", "current directory"}) {
    EXPECT_EQ(help.find(words), std::string::npos) << words;
  }
}

TEST_F(StartupTest, HelpIsPrintedWithoutShowingAnything) {
  for (const char* ask : {"--help", "-h"}) {
    const RunOutcome outcome = Run({ask});
    EXPECT_EQ(outcome.status, 0) << ask;
    EXPECT_NE(outcome.output.find("NOSOUND"), std::string::npos) << ask;
    EXPECT_EQ(recorder.ShowCount(), 0) << ask;
    EXPECT_FALSE(handOver) << ask;
  }
}

// The platform is opened once, for a game, and never for help or the version: a terminal or a
// window that cannot open does not keep them from being printed.
TEST_F(StartupTest, ThePlatformIsOpenedOnlyForAGame) {
  struct Case {
    std::vector<std::string> args;
    int opened;
  };
  const Case cases[] = {{{"--help"}, 0}, {{"-V"}, 0}, {{"NOSOUND"}, 1}, {{"--help", "NOSOUND"}, 1}};
  for (const Case& c : cases) {
    int opened = 0;
    console::VirtualPlatform machine;
    machine.PressAtTick(5, ' ');  // the key that ends the title screen
    const RunOutcome outcome = RunKorvalen(
        [&]() -> console::Platform& {
          ++opened;
          return machine;
        },
        c.args, folder, [](Game&) { throw console::ProgramExit{0}; });
    SCOPED_TRACE(::testing::PrintToString(c.args));
    EXPECT_EQ(outcome.status, 0) << outcome.errors;
    EXPECT_EQ(opened, c.opened);
    EXPECT_EQ(outcome.output.empty(), c.opened == 1);
  }
}

TEST_F(StartupTest, TooLongANameShowsTheCommandLineErrorAndExitsWithStatusTwo) {
  // Nothing is loaded first: the error comes even without any data file.
  fs::remove(folder / kGameImageFile);
  fs::remove(Cfg());
  const RunOutcome outcome = Run({"P:ANN", "NOSOUND"});
  EXPECT_EQ(outcome.status, kStatusCommandLine);
  EXPECT_FALSE(handOver);
  const ScreenImage& screen = recorder.Screen();
  EXPECT_EQ(RowText(screen, 1), std::string(kCommandLineError) + std::string(34, ' '));
  for (int row = 2; row <= 24; ++row) EXPECT_EQ(RowText(screen, row), std::string(80, ' '));
  for (int i = 0; i < 24 * 80; ++i) ASSERT_EQ(screen[static_cast<size_t>(i)].attribute, 7) << i;
  // The line break after the message.
  EXPECT_EQ(recorder.Cursor().row, 2);
  EXPECT_EQ(recorder.Cursor().column, 1);
  // Told again once the terminal is back, where it stays readable, with the reason: the name as
  // it was taken and the limit.
  EXPECT_EQ(outcome.errors, std::string(kCommandLineError) +
                                "\nkorvalen: the name after P: may have at most 9 characters, and "
                                "everything after P: counts, later words included: \"ANN "
                                "NOSOUND\" has 11.\n");
}

TEST_F(StartupTest, NineCharactersAfterPColonPresetTheFirstPlayer) {
  recorder.Press('x');
  recorder.PressAtTick(1, 'x');
  const RunOutcome outcome = Run({"nosound", "p:abcdefghi"});
  EXPECT_EQ(outcome.status, 0);
  ASSERT_TRUE(handOver);
  EXPECT_EQ(handOver->state.playerNames[1], "ABCDEFGHI");
  EXPECT_EQ(handOver->state.soundMode, SoundMode::kOff);
}

// --- The sequence ---

TEST_F(StartupTest, TitleUntilAKeyThenTheGameScreenWithTheSoundLabel) {
  // A key typed ahead does not end the title wait; the one at tick 3 does.
  recorder.Press('a');
  recorder.PressAtTick(3, 'b');
  const RunOutcome outcome = Run({});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.errors, "");
  ASSERT_TRUE(handOver);
  EXPECT_GE(handOver->tick, 3);
  EXPECT_TRUE(Shown(titleImage));

  ScreenImage expected = gameImage;
  for (int i = 0; i < 9; ++i) {
    expected[static_cast<size_t>(console::CellIndex(25, 71 + i))] = {
        static_cast<uint8_t>("Sound ON "[i]), 15};
  }
  EXPECT_EQ(handOver->screen, expected);
  EXPECT_EQ(handOver->state.soundMode, SoundMode::kOn);
  EXPECT_FALSE(handOver->state.monoDisplay);
  EXPECT_EQ(handOver->gameImage, gameImage);
  EXPECT_EQ(handOver->titleImage, titleImage);
  EXPECT_EQ(handOver->state.playerNames[1], "");
  // The question order resumed at the saved position.
  EXPECT_EQ(handOver->state.questionPosition, 5);
}

TEST_F(StartupTest, FOneOnTheTitleShowsHelpSevenAndTheTitleComesBack) {
  recorder.PressAtTick(1, key::kF1);
  recorder.PressAtTick(2, 'x');  // closes the help
  recorder.PressAtTick(3, key::kF1);
  recorder.PressAtTick(4, key::kEsc);  // closes the help again
  recorder.PressAtTick(5, 'z');        // ends the title wait
  Run({});
  ASSERT_TRUE(handOver);
  EXPECT_GE(handOver->tick, 5);
  std::vector<std::string> seen;
  for (const auto& s : recorder.shown) {
    if (s == titleImage) {
      seen.push_back("title");
    } else if (RowText(s, 1).find("Starting the game") != std::string::npos) {
      if (seen.empty() || seen.back() != "help") seen.push_back("help");
    } else if (RowText(s, 25, 71, 9) == "Sound ON ") {
      seen.push_back("game");
    }
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"title", "help", "title", "help", "title", "game"}));
  EXPECT_TRUE(recorder.ProgramsRun().empty());
}

struct DisplayCase {
  std::vector<std::string> args;
  console::DisplayKind kind;
  bool mono;
};

class DisplayTest : public StartupTest, public ::testing::WithParamInterface<DisplayCase> {};

TEST_P(DisplayTest, MonochromeConvertsBothPicturesBeforeEitherIsShown) {
  recorder.SetDisplayKind(GetParam().kind);
  recorder.PressAtTick(1, 'k');
  Run(GetParam().args);
  ASSERT_TRUE(handOver);
  EXPECT_EQ(handOver->state.monoDisplay, GetParam().mono);
  const ScreenImage title = GetParam().mono ? Monochrome(titleImage) : titleImage;
  const ScreenImage picture = GetParam().mono ? Monochrome(gameImage) : gameImage;
  EXPECT_EQ(handOver->titleImage, title);
  EXPECT_EQ(handOver->gameImage, picture);
  EXPECT_TRUE(Shown(title));
  // The colour pictures never show once the display is treated as monochrome.
  if (GetParam().mono) {
    EXPECT_FALSE(Shown(titleImage));
  }
  EXPECT_EQ(RowText(handOver->screen, 24), RowText(picture, 24));
  for (int i = 0; i < 24 * 80; ++i) {
    ASSERT_EQ(handOver->screen[static_cast<size_t>(i)], picture[static_cast<size_t>(i)]) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DisplayTest,
    ::testing::Values(DisplayCase{{}, console::DisplayKind::kColour, false},
                      DisplayCase{{"NOCOLOR"}, console::DisplayKind::kColour, true},
                      DisplayCase{{}, console::DisplayKind::kMonochrome, true},
                      DisplayCase{{"nocolor"}, console::DisplayKind::kMonochrome, true}));

// --- The ways out ---

// The row of "Hit any key to return to system" below a fatal error report; 0 when there is none.
int PromptRow(const ScreenImage& screen) {
  for (int row = 1; row <= 25; ++row) {
    if (RowText(screen, row, 1, 31) == "Hit any key to return to system") return row;
  }
  return 0;
}

class MissingImageTest : public StartupTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(MissingImageTest, IsAFatalErrorNamingTheFileBeforeAnythingOfTheGameShows) {
  fs::remove(folder / GetParam());
  recorder.PressAtTick(1, 'k');
  const RunOutcome outcome = Run({});
  EXPECT_EQ(outcome.status, kStatusFailure);
  EXPECT_FALSE(handOver);
  EXPECT_FALSE(Shown(titleImage));
  const ScreenImage& screen = recorder.Screen();
  EXPECT_EQ(RowText(screen, 1).find("File not found in"), 0u) << RowText(screen, 1);
  EXPECT_NE(RowText(screen, 1).find(GetParam()), std::string::npos);
  // One row below the report, however many rows its paths take.
  EXPECT_GE(PromptRow(screen), 3);
  EXPECT_EQ(RowText(screen, PromptRow(screen) - 1), std::string(80, ' '));
  // The report waited for the key.
  EXPECT_EQ(recorder.PendingKeys(), 0u);
  EXPECT_NE(outcome.errors.find("File not found"), std::string::npos);
  EXPECT_NE(outcome.errors.find(GetParam()), std::string::npos);
  // Where the picture was looked for, and the command that puts the pictures there.
  const std::string shownFolder = fs::absolute(folder).lexically_normal().string();
  EXPECT_NE(outcome.errors.find("File not found in LoadScreenImage (" + shownFolder + "/" +
                                GetParam() + ").  korvabank fresh " + shownFolder +
                                "/KORVALEN.ANS puts the pictures in " + shownFolder),
            std::string::npos)
      << outcome.errors;
}

INSTANTIATE_TEST_SUITE_P(Files, MissingImageTest,
                         ::testing::Values(kGameImageFile, kTitleImageFile));

TEST_F(StartupTest, AFatalErrorReportDoesNotWaitForATerminalThatHasGone) {
  fs::remove(folder / kGameImageFile);
  recorder.hangUpWhenIdle = true;
  const RunOutcome outcome = Run({});
  EXPECT_EQ(outcome.status, kStatusFailure);
  EXPECT_GE(PromptRow(recorder.Screen()), 3);
}

TEST_F(StartupTest, AnImageShorterThanItsHeaderSaysIsAFatalError) {
  testing::WriteAll(folder / kTitleImageFile, testing::Cut(ImageFile(titleImage), 1000));
  recorder.PressAtTick(1, 'k');
  const RunOutcome outcome = Run({});
  EXPECT_EQ(outcome.status, kStatusFailure);
  EXPECT_FALSE(handOver);
  EXPECT_NE(outcome.errors.find(kTitleImageFile), std::string::npos);
}

TEST_F(StartupTest, LowerCaseImageFilesAreFound) {
  fs::rename(folder / kGameImageFile, folder / "korvalen.scr");
  fs::rename(folder / kTitleImageFile, folder / "Korvalen.Opn");
  recorder.PressAtTick(1, 'k');
  EXPECT_EQ(Run({}).status, 0);
  ASSERT_TRUE(handOver);
  EXPECT_EQ(handOver->gameImage, gameImage);
  EXPECT_EQ(handOver->titleImage, titleImage);
}

TEST_F(StartupTest, AMissingStateFileEndsTheProgramBeforeTheTitle) {
  fs::remove(Cfg());
  recorder.PressAtTick(1, 'k');
  const RunOutcome outcome = Run({});
  EXPECT_NE(outcome.status, 0);
  EXPECT_FALSE(handOver);
  EXPECT_FALSE(Shown(titleImage));
  EXPECT_NE(outcome.errors.find(kStateFile), std::string::npos);
  // The notice is told after the terminal is restored, not as a fatal error report.
  EXPECT_EQ(RowText(recorder.Screen(), 3, 1, 31).find("Hit any key"), std::string::npos);
}

TEST_F(StartupTest, AHangUpDuringTheGameSavesTheQuestionPosition) {
  recorder.PressAtTick(1, 'k');
  const RunOutcome outcome = Run({}, [](Game& g) {
    g.state.questionPosition = 9;
    throw console::SignalExit{15};
  });
  EXPECT_EQ(outcome.status, 128 + 15);
  EXPECT_EQ(StateWord(), 9);
}

// The question file cut short in the middle of a game: the notice ends the run, and the position
// reached is saved, so the questions already asked are not asked again.
TEST_F(StartupTest, ABankCutShortInTheMiddleOfAGameSavesThePositionReached) {
  recorder.PressAtTick(1, 'k');
  const RunOutcome outcome = Run({}, [&](Game& g) {
    g.state.questionPosition = 12;
    fs::resize_file(Ans(), question_file::RecordOffset(4));
    LoadQuestion(g);
  });
  EXPECT_EQ(outcome.status, kStatusFailure);
  EXPECT_NE(outcome.errors.find("KORVALEN.ANS"), std::string::npos) << outcome.errors;
  EXPECT_EQ(StateWord(), 12);
}

// A folder named with escape sequences (here one that sets the terminal's title) is named in the
// messages after the game with those bytes shown, never sent.
TEST_F(StartupTest, AFolderNamedWithEscapeSequencesCannotReachTheTerminal) {
  const fs::path odd = folder /
                       "x\x1b]0;pwned\x07\x9b"
                       "2J";
  fs::create_directory(odd);
  for (const char* image : {kGameImageFile, kTitleImageFile})
    fs::copy_file(folder / image, odd / image);
  auto controlFree = [](const std::string& text) {
    for (char c : text) {
      if ((static_cast<unsigned char>(c) < 0x20 && c != '\n') || c == '\x7f' ||
          static_cast<unsigned char>(c) == 0x9b)
        return false;
    }
    return true;
  };
  // A notice: the state file is missing there.
  RecordingPlatform other;
  other.PressAtTick(1, 'k');
  RunOutcome outcome = RunKorvalen(other, {}, odd);
  EXPECT_TRUE(controlFree(outcome.errors)) << outcome.errors;
  EXPECT_NE(outcome.errors.find("/x\\x1b]0;pwned\\x07\\x9b2J."), std::string::npos)
      << outcome.errors;
  // A fatal error: a picture is missing there.
  fs::remove(odd / kTitleImageFile);
  RecordingPlatform another;
  another.PressAtTick(1, 'k');
  outcome = RunKorvalen(another, {}, odd);
  EXPECT_EQ(outcome.status, kStatusFailure);
  EXPECT_TRUE(controlFree(outcome.errors)) << outcome.errors;
  EXPECT_NE(outcome.errors.find("x\\x1b]0;pwned\\x07\\x9b2J/KORVALEN.OPN"), std::string::npos)
      << outcome.errors;
}

TEST_F(StartupTest, AHangUpOnTheTitleLeavesTheStateFileAlone) {
  recorder.hangUpWhenIdle = true;
  const Bytes before = testing::ReadAll(Cfg());
  const RunOutcome outcome = Run({});
  EXPECT_EQ(outcome.status, 128 + 1);
  EXPECT_FALSE(handOver);
  EXPECT_EQ(testing::ReadAll(Cfg()), before);
}

TEST_F(StartupTest, WaysOutOfTheGame) {
  struct Case {
    const char* name;
    std::function<void(Game&)> play;
    int status;
    std::string errorsContain;
    bool report;
  };
  const std::vector<Case> cases = {
      {"regular end", [](Game&) { throw console::ProgramExit{0}; }, 0, "", false},
      {"notice", [](Game&) { throw console::Notice("The question file is damaged.", 1); }, 1,
       "korvalen: The question file is damaged.\n", false},
      {"fatal error", [](Game&) { throw console::FatalError("Disk full", "UpdateHighScores"); },
       kStatusFailure, "Disk full in UpdateHighScores", true},
      {"unexpected error", [](Game&) { throw std::runtime_error("bad thing"); }, kStatusFailure,
       "bad thing", true},
      {"out of memory", [](Game&) { throw std::bad_alloc(); }, kStatusFailure,
       "Out of memory in Korvalen", true},
      {"failed save",
       [](Game& g) {
         g.saveFailures.push_back("The high scores could not be saved.");
         throw console::ProgramExit{0};
       },
       0, "The high scores could not be saved.\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingPlatform other;
    other.PressAtTick(1, 'k');
    other.PressAtTick(2, 'k');  // for the report's key
    const RunOutcome outcome = RunKorvalen(other, {}, folder, c.play);
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_NE(outcome.errors.find(c.errorsContain), std::string::npos) << outcome.errors;
    const bool reported = RowText(other.Screen(), 3, 1, 31) == "Hit any key to return to system";
    EXPECT_EQ(reported, c.report);
    if (c.report) {
      EXPECT_NE(RowText(other.Screen(), 1).find(c.errorsContain), std::string::npos);
      EXPECT_EQ(other.PendingKeys(), 0u);
    }
  }
}

}  // namespace
}  // namespace korvalen
