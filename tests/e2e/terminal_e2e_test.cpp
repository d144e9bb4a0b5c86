#include <gtest/gtest.h>

#include "pty_harness.h"

namespace korvalen::e2e {
namespace {

TEST(Smoke, Starts) {
  PtyTerminal term({.program = KORVALEN_KEYECHO});
  ASSERT_TRUE(term.WaitForText(1, 1, "KEYECHO COLOUR")) << term.Dump();
  term.Send("\x1bOP");
  ASSERT_TRUE(term.WaitForText(11, 1, "LAST -59")) << term.Dump();
  auto c = term.At(2, 15);
  printf("fg %d bg %d bold %d\n", c.fg, c.bg, c.bold);
  c = term.At(5, 1);
  printf("fg %d bg %d blink %d\n", c.fg, c.bg, c.blink);
  printf("%s", term.Dump().c_str());
  term.Signal(SIGTERM);
  auto e = term.WaitExit();
  ASSERT_TRUE(e);
  EXPECT_EQ(e->Status(), 143);
  EXPECT_FALSE(term.AltScreen());
}

}  // namespace
}  // namespace korvalen::e2e
