// Driver scripts as tables of steps: a command and what its answer must be. One check for every
// table, so that a step that fails says where it is in the table, what it asked, what it wanted
// and what came back.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <regex>
#include <source_location>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/game_command.h"
#include "tests/support/run_game.h"

namespace test_support {

// The commands asked so far and their answers, for a step whose answer depends on an earlier one.
class Answers {
 public:
  void add(std::string command, std::string answer) {
    items_.emplace_back(std::move(command), std::move(answer));
  }
  // The answer to the latest step of `command`; nothing when no step asked it yet.
  std::optional<std::string> to(const std::string& command) const {
    for (auto it = items_.rbegin(); it != items_.rend(); ++it)
      if (it->first == command) return it->second;
    return std::nullopt;
  }

 private:
  std::vector<std::pair<std::string, std::string>> items_;
};

// What an answer must be. Its test gives nothing when the answer will do, else what was wanted.
class Expect {
 public:
  using Test = std::function<std::optional<std::string>(const std::string&, const Answers&)>;

  Expect(std::string exact)  // NOLINT(google-explicit-constructor): a plain string is exact
      : test_([exact](const std::string& answer, const Answers&) -> std::optional<std::string> {
          if (answer == exact) return std::nullopt;
          return quoted(exact);
        }) {}
  Expect(const char* exact) : Expect(std::string(exact)) {}  // NOLINT(google-explicit-constructor)
  explicit Expect(Test test) : test_(std::move(test)) {}

  std::optional<std::string> unmetBy(const std::string& answer, const Answers& earlier) const {
    return test_(answer, earlier);
  }

  static std::string quoted(const std::string& s) { return "\"" + s + "\""; }

 private:
  Test test_;
};

// A plain test of the answer alone, described by `what`.
inline Expect satisfies(std::string what, std::function<bool(const std::string&)> test) {
  return Expect(
      [what, test](const std::string& answer, const Answers&) -> std::optional<std::string> {
        if (test(answer)) return std::nullopt;
        return what;
      });
}

// Any answer at all: the step only moves the game on.
inline Expect any() {
  return satisfies("any answer", [](const std::string&) { return true; });
}

inline Expect startsWith(const std::string& prefix) {
  return satisfies("an answer starting " + Expect::quoted(prefix),
                   [prefix](const std::string& a) { return a.rfind(prefix, 0) == 0; });
}

inline Expect contains(const std::string& part) {
  return satisfies("an answer containing " + Expect::quoted(part),
                   [part](const std::string& a) { return a.find(part) != std::string::npos; });
}

inline Expect lacks(const std::string& part) {
  return satisfies("an answer without " + Expect::quoted(part),
                   [part](const std::string& a) { return a.find(part) == std::string::npos; });
}

// The whole answer matched by the regular expression `pattern`.
inline Expect matchesRegex(const std::string& pattern) {
  return satisfies("an answer matching /" + pattern + "/", [pattern](const std::string& a) {
    return std::regex_match(a, std::regex(pattern));
  });
}

// Every one of `expects` at once.
inline Expect allOf(std::vector<Expect> expects) {
  return Expect(
      [expects](const std::string& answer, const Answers& earlier) -> std::optional<std::string> {
        for (const Expect& e : expects)
          if (std::optional<std::string> unmet = e.unmetBy(answer, earlier)) return unmet;
        return std::nullopt;
      });
}

// The space-separated words of an answer.
inline std::vector<std::string> wordsOf(const std::string& answer) {
  return splitOn(answer, ' ');
}

inline Expect hasWord(const std::string& word) {
  return satisfies("an answer with the word " + Expect::quoted(word), [word](const std::string& a) {
    for (const std::string& w : wordsOf(a))
      if (w == word) return true;
    return false;
  });
}

inline Expect wordCount(size_t n) {
  return satisfies("an answer of " + std::to_string(n) + " words",
                   [n](const std::string& a) { return wordsOf(a).size() == n; });
}

// The word after `key` in an answer of "key value" pairs ("speed 3.2 time 58") must meet
// `expected`.
inline Expect valueAfter(const std::string& key, Expect expected) {
  return Expect([key, expected](const std::string& answer,
                                const Answers& earlier) -> std::optional<std::string> {
    std::vector<std::string> words = wordsOf(answer);
    for (size_t i = 0; i + 1 < words.size(); ++i)
      if (words[i] == key) {
        std::optional<std::string> unmet = expected.unmetBy(words[i + 1], earlier);
        if (unmet) return "after " + Expect::quoted(key) + ": " + *unmet;
        return std::nullopt;
      }
    return "an answer with a value after " + Expect::quoted(key);
  });
}

// The whole answer read as a number; nothing when it is none.
inline std::optional<double> numberIn(const std::string& answer) {
  if (answer.empty()) return std::nullopt;
  char* end = nullptr;
  const double v = std::strtod(answer.c_str(), &end);
  if (end != answer.c_str() + answer.size() || std::isnan(v)) return std::nullopt;
  return v;
}

// A number that `test` accepts, described by `what`.
inline Expect number(std::string what, std::function<bool(double)> test) {
  return satisfies("a number " + what, [test](const std::string& a) {
    std::optional<double> v = numberIn(a);
    return v && test(*v);
  });
}

inline Expect near(double value, double tolerance) {
  std::ostringstream what;
  what << "within " << tolerance << " of " << value;
  return number(what.str(),
                [value, tolerance](double v) { return std::fabs(v - value) <= tolerance; });
}
inline Expect below(double limit) {
  std::ostringstream what;
  what << "below " << limit;
  return number(what.str(), [limit](double v) { return v < limit; });
}
inline Expect above(double limit) {
  std::ostringstream what;
  what << "above " << limit;
  return number(what.str(), [limit](double v) { return v > limit; });
}
inline Expect atMost(double limit) {
  std::ostringstream what;
  what << "at most " << limit;
  return number(what.str(), [limit](double v) { return v <= limit; });
}
// Strictly between `low` and `high`.
inline Expect between(double low, double high) {
  std::ostringstream what;
  what << "between " << low << " and " << high;
  return number(what.str(), [low, high](double v) { return v > low && v < high; });
}

// What the latest earlier step of `command` answered decides what this answer must be.
inline Expect fromEarlier(const std::string& command,
                          std::function<Expect(const std::string& earlierAnswer)> make) {
  return Expect([command, make](const std::string& answer,
                                const Answers& earlier) -> std::optional<std::string> {
    std::optional<std::string> before = earlier.to(command);
    if (!before) return "an earlier step " + Expect::quoted(command) + " (there is none)";
    return make(*before).unmetBy(answer, earlier);
  });
}

// The same answer as the latest earlier step of `command`.
inline Expect sameAs(const std::string& command) {
  return fromEarlier(command, [](const std::string& a) { return Expect(a); });
}

// Checks made by the test itself (EXPECT_... on the answer); a failure among them is reported
// under the step's place and command.
inline Expect inspectedBy(std::function<void(const std::string& answer, const Answers&)> check) {
  return Expect([check](const std::string& answer, const Answers& earlier) {
    check(answer, earlier);
    return std::optional<std::string>();
  });
}

// One command of a script and what its answer must be: "ok" unless said.
struct Step {
  std::string command;
  Expect expected = Expect("ok");
  std::string why = {};  // said when the step fails
};
using Steps = std::vector<Step>;

inline Steps operator+(Steps a, const Steps& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

namespace detail {

// Checks `got[i]` against `wanted[i]`, `label(i)` naming the place in a failure.
inline void checkInTurn(size_t count, const std::function<const Expect&(size_t)>& wanted,
                        const std::function<std::string(size_t)>& label,
                        const std::function<std::string(size_t)>& why,
                        const std::function<void(size_t, Answers&, const std::string&)>& remember,
                        const std::vector<std::string>& got, const std::string& context,
                        std::source_location at) {
  Answers earlier;
  for (size_t i = 0; i < count; ++i) {
    const std::string where = label(i);
    if (i >= got.size()) {
      ADD_FAILURE_AT(at.file_name(), at.line())
          << where << ": nothing came (" << got.size() << " in all)" << context;
      return;
    }
    std::optional<std::string> unmet;
    {
      // For the checks a test makes itself.
      ::testing::ScopedTrace trace(at.file_name(), static_cast<int>(at.line()),
                                   where + " answered " + Expect::quoted(got[i]));
      unmet = wanted(i).unmetBy(got[i], earlier);
    }
    if (unmet) {
      const std::string because = why(i);
      ADD_FAILURE_AT(at.file_name(), at.line())
          << where << "\n  expected: " << *unmet << "\n  answered: " << Expect::quoted(got[i])
          << (because.empty() ? "" : "\n  (" + because + ")");
    }
    remember(i, earlier, got[i]);
  }
  if (got.size() > count)
    ADD_FAILURE_AT(at.file_name(), at.line())
        << got.size() - count << " more than the " << count << " expected, the first "
        << Expect::quoted(got[count]) << context;
}

}  // namespace detail

// Checks each answer against its step, in order; one failure per step that fails (steps counted
// from 0), reported at `at`, the test's own line. Answers missing or left over fail too.
inline void checkAnswers(const Steps& steps, const std::vector<std::string>& answers,
                         const std::string& context = "",
                         std::source_location at = std::source_location::current()) {
  const size_t n = steps.size();
  detail::checkInTurn(
      n, [&](size_t i) -> const Expect& { return steps[i].expected; },
      [&](size_t i) {
        return "step " + std::to_string(i) + " of " + std::to_string(n) + ", `" + steps[i].command +
               "`";
      },
      [&](size_t i) { return steps[i].why; },
      [&](size_t i, Answers& earlier, const std::string& answer) {
        earlier.add(steps[i].command, answer);
      },
      answers, context, at);
}

// Checks a program's lines of output against `expected`, line by line (counted from 0).
inline void checkLines(const std::vector<std::string>& lines, const std::vector<Expect>& expected,
                       const std::string& context = "",
                       std::source_location at = std::source_location::current()) {
  const size_t n = expected.size();
  detail::checkInTurn(
      n, [&](size_t i) -> const Expect& { return expected[i]; },
      [&](size_t i) { return "line " + std::to_string(i) + " of " + std::to_string(n); },
      [](size_t) { return std::string(); }, [](size_t, Answers&, const std::string&) {}, lines,
      context, at);
}

// Asks `ask` each step's command in turn (an in-process driver) and checks the answers.
inline void driveSteps(const Steps& steps,
                       const std::function<std::string(const std::string&)>& ask,
                       std::source_location at = std::source_location::current()) {
  std::vector<std::string> answers;
  answers.reserve(steps.size());
  for (const Step& s : steps) answers.push_back(ask(s.command));
  checkAnswers(steps, answers, "", at);
}

// fps-game --headless --store STORE --seed 1 over the real scenes, with the steps' commands as its
// script (and `arguments` after), each answer checked; the run, which must end with 0 within the
// time limit, is given back for checks of its own.
inline Run playSteps(const Steps& steps, const std::string& store = ":memory:",
                     const std::vector<std::string>& arguments = {},
                     std::source_location at = std::source_location::current()) {
  TempDir dir;
  const std::filesystem::path script = dir.path() / "script.txt";
  {
    std::ofstream out(script, std::ios::binary);
    for (const Step& s : steps) out << s.command << '\n';
  }
  std::vector<std::string> args = {"--headless", "--store",  store,          "--seed",
                                   "1",          "--script", script.string()};
  args.insert(args.end(), arguments.begin(), arguments.end());
  Run r = runGame(args, dir.path());
  if (r.code != 0) ADD_FAILURE_AT(at.file_name(), at.line()) << describe(r);
  checkAnswers(steps, r.lines, "\n" + describe(r), at);
  return r;
}

}  // namespace test_support
