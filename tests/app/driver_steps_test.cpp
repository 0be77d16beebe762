// The tests' own tools for playing the game: a table of steps says which step failed and how, and
// the runner kills a program that hangs but keeps what it printed.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/support/run_game.h"
#include "tests/support/steps.h"

namespace {

using namespace test_support;

// The failures `check` reports, as messages.
template <typename Check>
std::vector<std::string> failuresOf(Check check) {
  ::testing::TestPartResultArray results;
  {
    ::testing::ScopedFakeTestPartResultReporter reporter(
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
    // The reporter takes over for as long as the inner scope lasts, so a failure raised in here
    // lands in `results` and does not fail the calling test. Leaving the scope puts the normal
    // reporter back before the messages are read.
    check();
  }
  std::vector<std::string> out;
  for (int i = 0; i < results.size(); ++i) out.push_back(results.GetTestPartResult(i).message());
  return out;
}

TEST(DriverSteps, AFailingStepNamesItsPlaceItsCommandAndBothAnswers) {
  // The first step carries no expectation and is satisfied by the "ok" given below.
  const Steps steps = {
      {"load GamePlay"},
      {"fps hp", "100"},
      {"timescale", near(0.2, 0.01), "the slow motion"},
      {"sounds", hasWord("pickup")},
  };
  // Three answers fit. The third, 1, lies 0.8 from 0.2 where 0.01 is allowed. Steps are numbered
  // from 0, so it is reported as step 2 of 4.
  std::vector<std::string> failures = failuresOf([&] {
    checkAnswers(steps, {"ok", "100", "1", "click pickup"});
  });
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0],
            "Failed\nstep 2 of 4, `timescale`\n  expected: a number within 0.01 of 0.2\n"
            "  answered: \"1\"\n  (the slow motion)");
}

TEST(DriverSteps, EachKindOfExpectationTakesWhatItShouldAndRefusesTheRest) {
  struct Case {
    const char* what;
    Expect expected;
    std::string good, bad;
  };
  // The bad answers are mostly near misses that fix the edges: "ok " has a trailing space, 601 is
  // 1 away from 600 where 0.5 is allowed, and 100 and 58 are the excluded upper limits of `below`
  // and `between`. In "time 6 speed 4" the number judged is the 4 after the key, not the 6.
  const Case cases[] = {
      {"exact", "ok", "ok", "ok "},
      {"starts with", startsWith("fire "), "fire 0.5 0.5", "a fire "},
      {"contains", contains("Lock "), "Level2/Lock Level3", "Level2/Lock"},
      {"lacks", lacks("Level1/Lock"), "Level2/Lock", "Level1/Lock"},
      {"a word", hasWord("pickup"), "click pickup", "pickups"},
      {"words", wordCount(2), "a b", "a b c"},
      {"near", near(600, 0.5), "600.4", "601"},
      {"below", below(100), "99.9", "100"},
      {"at most", atMost(0), "0", "0.1"},
      {"between", between(30, 58), "45", "58"},
      {"not a number", below(100), "50", "50 hp"},
      {"after a key", valueAfter("speed", above(5)), "speed 6.0 time 58", "time 6 speed 4"},
      {"all of", allOf({contains("a"), contains("b")}), "ab", "a"},
      {"a pattern", matchesRegex("mission \\d+"), "mission 12", "mission 1 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // `unmetBy` gives nullopt when the answer is accepted. The empty `Answers` will do because
    // none of these kinds refers to an earlier step.
    EXPECT_EQ(c.expected.unmetBy(c.good, Answers()), std::nullopt);
    EXPECT_NE(c.expected.unmetBy(c.bad, Answers()), std::nullopt);
    EXPECT_EQ(any().unmetBy(c.bad, Answers()), std::nullopt);
  }
}

TEST(DriverSteps, AnAnswerCanBeTheOneAnEarlierStepGave) {
  // Steps 1 and 3 get their expected text from an earlier answer, found by its command: 41 becomes
  // "Time left: 41 Sec".
  const Steps steps = {
      {"get Time", any()},
      {"field detailText",
       fromEarlier("get Time",
                   [](const std::string& t) { return Expect("Time left: " + t + " Sec"); })},
      {"car drive 2 0", any()},
      {"car drive 1", sameAs("car drive 2 0")},
  };
  EXPECT_TRUE(failuresOf([&] {
                checkAnswers(steps, {"41", "Time left: 41 Sec", "error: x", "error: x"});
              }).empty());
  std::vector<std::string> failures = failuresOf([&] {
    checkAnswers(steps, {"41", "Time left: 40 Sec", "error: x", "error: y"});
  });
  // Two failures show that the check carries on after a wrong step. The assertion also guards the
  // indexing below.
  ASSERT_EQ(failures.size(), 2u);
  EXPECT_NE(failures[0].find("expected: \"Time left: 41 Sec\""), std::string::npos) << failures[0];
  EXPECT_NE(failures[1].find("expected: \"error: x\""), std::string::npos) << failures[1];
}

TEST(DriverSteps, AnswersMissingOrLeftOverFail) {
  const Steps steps = {{"frames 1"}, {"scene", "Splash"}};
  std::vector<std::string> missing = failuresOf([&] { checkAnswers(steps, {"ok"}); });
  ASSERT_EQ(missing.size(), 1u);
  EXPECT_NE(missing[0].find("step 1 of 2, `scene`: nothing came"), std::string::npos) << missing[0];
  std::vector<std::string> more = failuresOf([&] {
    checkAnswers(steps, {"ok", "Splash", "surprise"});
  });
  ASSERT_EQ(more.size(), 1u);
  EXPECT_NE(more[0].find("\"surprise\""), std::string::npos) << more[0];
}

TEST(ProcessRunner, AProgramThatHangsIsKilledAtItsLimitAndWhatItPrintedIsKept) {
  TempDir dir;
  // The sleep of 30 s far outlasts the limit of 1 s, and both echoes come before it, so there is
  // output to keep when the kill comes.
  test_support::Run r = runProgram({"sh", "-c", "echo started; echo trouble >&2; sleep 30"},
                                   dir.path(), std::chrono::seconds(1));
  EXPECT_TRUE(r.timedOut);
  EXPECT_EQ(r.code, -1);
  EXPECT_EQ(r.lines, std::vector<std::string>{"started"});
  EXPECT_EQ(r.err, "trouble\n");
  EXPECT_NE(describe(r).find("killed after its 1 s"), std::string::npos) << describe(r);
}

TEST(ProcessRunner, GivesTheExitCodeAndBothOutputsOfAProgramThatEnds) {
  TempDir dir;
  // The bare `echo` prints an empty line, which has to stay as its own entry in `lines`; the final
  // line break adds none.
  test_support::Run r =
      runProgram({"sh", "-c", "echo one; echo; echo three; echo oops >&2; exit 3"}, dir.path(),
                 std::chrono::seconds(60));
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.code, 3);
  EXPECT_EQ(r.lines, (std::vector<std::string>{"one", "", "three"}));
  EXPECT_EQ(r.err, "oops\n");
}

}  // namespace
