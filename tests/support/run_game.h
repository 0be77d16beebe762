// Runs a program (the game's binary, or xvfb-run around it) in a process group of its own, with
// standard output and error in files, and kills the whole group after a time limit: the one way
// the tests run a program.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/game_command.h"

extern char** environ;

namespace test_support {

inline std::string readFile(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// The non-empty pieces of `text` between `sep`s.
inline std::vector<std::string> splitOn(const std::string& text, char sep) {
  std::vector<std::string> out;
  std::string item;
  std::istringstream in(text);
  while (std::getline(in, item, sep))
    if (!item.empty()) out.push_back(item);
  return out;
}

inline bool onPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "");
  for (std::string dir; std::getline(dirs, dir, ':');)
    if (!dir.empty() && access((std::filesystem::path(dir) / program).c_str(), X_OK) == 0)
      return true;
  return false;
}

// This process's environment with `env`'s entries ("NAME=value") in place of the inherited ones of
// the same name; an entry of a name alone ("DISPLAY") leaves that one out.
inline std::vector<std::string> environmentWith(const std::vector<std::string>& env) {
  std::vector<std::string> vars;
  for (char** e = environ; *e; ++e) {
    std::string v = *e;
    bool replaced = false;
    for (const std::string& n : env)
      replaced = replaced || v.rfind(n.substr(0, n.find('=')) + "=", 0) == 0;
    if (!replaced) vars.push_back(v);
  }
  for (const std::string& n : env)
    if (n.find('=') != std::string::npos) vars.push_back(n);
  return vars;
}

struct Run {
  int code = -1;  // the exit code, 128 + signal, or -1 when it could not start or timed out
  bool timedOut = false;
  std::chrono::seconds limit{0};
  std::string out, err;
  std::vector<std::string> lines;  // standard output, line by line, an empty line included
};

// How a run ended and what it printed (up to its end, or up to the kill), for a failure message.
inline std::string describe(const Run& r) {
  std::string how = r.timedOut ? "killed after its " + std::to_string(r.limit.count()) + " s"
                               : "exit code " + std::to_string(r.code);
  return how + "\n--- standard output ---\n" + r.out + "--- standard error ---\n" + r.err;
}

// `env` entries replace the inherited ones of the same name (environmentWith); standard input is
// read from `input`.
inline Run runProgram(std::vector<std::string> args, const std::filesystem::path& dir,
                      std::chrono::seconds limit, const std::vector<std::string>& env = {},
                      const std::filesystem::path& input = "/dev/null") {
  std::vector<std::string> vars = environmentWith(env);
  std::vector<char*> argv, envp;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (std::string& v : vars) envp.push_back(v.data());
  envp.push_back(nullptr);

  const std::string out = (dir / "stdout").string(), err = (dir / "stderr").string();
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  const std::string in = input.string();
  posix_spawn_file_actions_addopen(&fa, 0, in.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&fa, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attr, 0);
  Run r;
  r.limit = limit;
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[0], &fa, &attr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&fa);
  posix_spawnattr_destroy(&attr);
  if (spawned != 0) {
    r.err = "cannot start " + args[0];
    return r;
  }
  const auto deadline = std::chrono::steady_clock::now() + limit;
  int status = 0;
  for (;;) {
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (done < 0 || std::chrono::steady_clock::now() > deadline) {
      r.timedOut = done >= 0;
      kill(-pid, SIGKILL);
      waitpid(pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (!r.timedOut) r.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  r.out = readFile(out);
  r.err = readFile(err);
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) r.lines.push_back(line);
  return r;
}

// Long enough for the slowest run of the game the tests make (a sanitized build playing all twenty
// levels of a table); a run that hangs is killed then.
inline constexpr std::chrono::seconds kGameLimit{240};

// The game's binary (through its emulator or host where there is one) with `args`, in `dir`.
inline Run runGame(const std::vector<std::string>& args, const std::filesystem::path& dir,
                   std::chrono::seconds limit = kGameLimit,
                   const std::vector<std::string>& env = {},
                   const std::filesystem::path& input = "/dev/null") {
  std::vector<std::string> command = gameCommand();
  command.insert(command.end(), args.begin(), args.end());
  return runProgram(std::move(command), dir, limit, env, input);
}

// A program with pipes on standard input and output (standard error to /dev/null), in a process
// group of its own, spoken to one line at a time: a command out, its answer line back.
struct Session {
  pid_t pid = -1;
  int in = -1, out = -1;
  std::string pending;

  // `env` entries replace the inherited ones of the same name.
  bool start(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
    // A program that died must fail the test, not kill it with SIGPIPE.
    signal(SIGPIPE, SIG_IGN);
    std::vector<std::string> vars = environmentWith(env);
    int toGame[2], fromGame[2];
    if (pipe(toGame) != 0 || pipe(fromGame) != 0) return false;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, toGame[0], 0);
    posix_spawn_file_actions_adddup2(&fa, fromGame[1], 1);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclose(&fa, toGame[1]);
    posix_spawn_file_actions_addclose(&fa, fromGame[0]);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attr, 0);
    std::vector<char*> argv, envp;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (std::string& v : vars) envp.push_back(v.data());
    envp.push_back(nullptr);
    int r = posix_spawnp(&pid, argv[0], &fa, &attr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    posix_spawnattr_destroy(&attr);
    close(toGame[0]);
    close(fromGame[1]);
    in = toGame[1];
    out = fromGame[0];
    if (r != 0) pid = -1;
    return r == 0;
  }

  // Writes one line to its input; false when it could not (the program has gone).
  bool send(const std::string& command) {
    std::string line = command + "\n";
    return in >= 0 && write(in, line.data(), line.size()) == static_cast<ssize_t>(line.size());
  }
  // The next line of its output, waiting at most a minute (the wait guards against a hang, it
  // does not measure speed); nothing at the end of the output or when no line came.
  std::optional<std::string> readLine() {
    for (;;) {
      if (size_t nl = pending.find('\n'); nl != std::string::npos) {
        std::string answer = pending.substr(0, nl);
        pending.erase(0, nl + 1);
        return answer;
      }
      if (out < 0) return std::nullopt;
      pollfd p{out, POLLIN, 0};
      if (poll(&p, 1, 60000) <= 0) return std::nullopt;
      char buf[512];
      ssize_t n = read(out, buf, sizeof buf);
      if (n <= 0) return std::nullopt;
      pending.append(buf, static_cast<size_t>(n));
    }
  }
  // Sends one command and waits (at most a minute) for its answer line.
  std::string ask(const std::string& command) {
    if (!send(command)) return "(closed)";
    return readLine().value_or("(no answer)");
  }
  // Stops reading its output, as a reader that goes away.
  void closeOutput() {
    if (out >= 0) close(out);
    out = -1;
  }

  // Closes its input and waits (at most `limit`) for it to end; its exit code, or -1.
  int finish(std::chrono::seconds limit) {
    if (in >= 0) close(in);
    in = -1;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (pid > 0) {
      pid_t done = waitpid(pid, &status, WNOHANG);
      if (done == pid) {
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      if (done < 0 || std::chrono::steady_clock::now() > deadline) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill();
    return -1;
  }

  // Ends the whole group at once, as a phone ends an app in the background: SIGKILL.
  void kill() {
    if (pid > 0) {
      ::kill(-pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      pid = -1;
    }
    if (in >= 0) close(in);
    if (out >= 0) close(out);
    in = out = -1;
  }
  ~Session() { kill(); }
};

// A fresh folder under the system's temporary one, removed with the object.
class TempDir {
 public:
  TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "fps-test-XXXXXX").string();
    if (mkdtemp(tmpl.data()))
      path_ = tmpl;
    else
      ADD_FAILURE() << "mkdtemp failed";
  }
  ~TempDir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace test_support
