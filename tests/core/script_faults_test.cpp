// Scripts with numbers that do not fit what they ask for, and scripts that cannot be read:
// each is a malformed script (exit code 2) with a message naming the line, and nothing of the
// faulty line happens.
#include <gtest/gtest.h>

#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/script_runner.h"
#include "support/engine_fixture.h"

namespace {

using namespace engine;

// One row makes one test: the script runs whole, and the message must start with the file and line
// and contain the words in says, which may be just a fragment. The line defaults to 2 because the
// scripts here put one valid line before the fault.
struct ScriptFault {
    const char* name;
    const char* script;
    const char* says;  // after "faults.txt:<line>: "
    int line = 2;
};

// The first line of each script runs; the second is the fault.
const ScriptFault kScriptFaults[] = {
    {"PrefIntBeyondTheIntRange", "wait 1 frames\npref set int money 3000000000\n",
     "expected a whole number from -2147483648 to 2147483647, found '3000000000'"},
    {"PrefIntWithAFraction", "wait 1 frames\npref set int money 2.5\n", "expected a whole number, found '2.5'"},
    {"PrefFloatBeyondAFloat", "wait 1 frames\npref set float money 1e300\n", "a float can hold"},
    {"WaitMoreFramesThanAnInt", "wait 1 frames\nwait 3e9 frames\n",
     "expected a whole number of frames from 0 to 2147483646, found '3e9'"},
    {"WaitAFractionOfAFrame", "wait 1 frames\nwait 1.5 frames\n", "expected a whole number of frames, found '1.5'"},
    {"WaitNegativeFrames", "wait 1 frames\nwait -1 frames\n", "expected a whole number of frames from 0"},
    {"WaitAnAgeOfSeconds", "wait 1 frames\nwait 1e300 s\n", "expected a number of seconds from 0 to"},
    {"WaitNegativeSeconds", "wait 1 frames\nwait -2 s\n", "expected a number of seconds from 0 to"},
    {"WaitInfiniteSeconds", "wait 1 frames\nwait inf s\n", "expected a number of seconds, found 'inf'"},
    {"KeyHeldForAnAge", "wait 1 frames\nkey w 1e300\n", "expected a number of seconds from 0 to"},
    {"KeyHeldForNotANumber", "wait 1 frames\nkey w nan\n", "expected a number of seconds, found 'nan'"},
    {"NegativeTimeout", "wait 1 frames\nwait until scene == Garage timeout -5\n",
     "expected a timeout in seconds from 0 to"},
    {"TimeoutOfAnAge", "wait 1 frames\nwait until scene == Garage timeout 1e300\n",
     "expected a timeout in seconds from 0 to"},
};

// GoogleTest finds this function by argument-dependent lookup, so it must stay in the same
// namespace as ScriptFault. Without it a failing case would print the struct as raw bytes.
void PrintTo(const ScriptFault& fault, std::ostream* out) { *out << fault.name; }

class ScriptFiles : public testing_support::EngineTest {
protected:
    // A new runner serves each call and the error text is cleared first, so what a test reads from
    // err_ belongs to its latest run. Printed output is dropped. The result is the script's exit
    // code.
    int runText(const std::string& script) {
        std::ostringstream out;
        err_.str("");
        app::ScriptRunner runner(out, err_);
        return runner.runText(script, "faults.txt");
    }
    std::ostringstream err_;
};

class ScriptFaultTest : public ScriptFiles, public ::testing::WithParamInterface<ScriptFault> {};

TEST_P(ScriptFaultTest, IsMalformedNamingTheLineAndDoesNothing) {
    const ScriptFault& fault = GetParam();
    // A known value tells "left alone" from "written": a 3000000000 cut down to fit an int would
    // replace the 7.
    Prefs::setInt("money", 7);
    const auto framesBefore = Time::frameCount();
    EXPECT_EQ(runText(fault.script), 2) << err_.str();
    const std::string expected = "faults.txt:" + std::to_string(fault.line) + ": ";
    // Searching backwards from position 0 can match only at the very start, so the message has to
    // begin with "faults.txt:2: " and not just contain it.
    EXPECT_EQ(err_.str().rfind(expected, 0), 0u) << err_.str();
    EXPECT_NE(err_.str().find(fault.says), std::string::npos) << err_.str();
    // The first line ran one frame; the faulty line ran none and wrote nothing.
    EXPECT_EQ(Time::frameCount(), framesBefore + 1);
    EXPECT_EQ(Prefs::getInt("money"), 7);
    // The key holds an int at this point, and reading it as a float gives the default. A stored
    // 1e300, even clamped or turned to infinity, would show up here.
    EXPECT_EQ(Prefs::getFloat("money", -1.0f), -1.0f);
}

// The row's name becomes the end of the test's name, so names must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Scripts, ScriptFaultTest, ::testing::ValuesIn(kScriptFaults),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScriptFiles, NumbersAtTheEdgeOfTheirRangeStillWork) {
    // Zero is a valid wait, key time and timeout. The last line passes with no time to spare
    // because the time scale is already 1 when the condition is first checked.
    EXPECT_EQ(runText("pref set int a 2147483647\npref set int b -2147483648\n"
                      "pref set float c 3e38\nwait 0 frames\nwait 0 s\nkey w 0\n"
                      "wait until timescale == 1 timeout 0\n"),
              0)
        << err_.str();
    EXPECT_EQ(Prefs::getInt("a"), 2147483647);
    // The literal 2147483648 does not fit an int, so the lowest int is written as a subtraction
    // that stays in int throughout.
    EXPECT_EQ(Prefs::getInt("b"), -2147483647 - 1);
    EXPECT_EQ(Prefs::getFloat("c"), 3e38f);
}

// Runs the script file in a child process, as a user file permissions apply to.
int runFileUnprivileged(const std::string& path, std::string* message) {
    // After the fork the child has its own copy of memory, so its error text can only come back
    // through a pipe. The exit status carries the script's code.
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return -1;
    const pid_t child = fork();
    if (child == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        ::close(pipeFds[0]);
        // Root ignores permission bits and would read the locked file, so root is given up first.
        // The group goes before the user, since after setuid the process may no longer change its
        // group. Code 100 keeps a failure here apart from the script codes.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(100);
        std::ostringstream out, err;
        app::ScriptRunner runner(out, err);
        const int code = runner.runFile(path);
        const std::string text = err.str();
        if (write(pipeFds[1], text.data(), text.size()) < 0) _exit(101);
        // Leaving with _exit skips the exit handlers and stdio buffers copied from the parent, so
        // the child cannot repeat the test program's output.
        _exit(code);
    }
    ::close(pipeFds[1]);
    char buffer[1024];
    // The read returns 0 only once every write end is closed, which is why the parent closes its
    // own copy first. Reading comes before waitpid so that a child with a long message cannot
    // block on a full pipe.
    for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;) message->append(buffer, static_cast<std::size_t>(n));
    ::close(pipeFds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    // A child ended by a signal has no exit code and gives -1, which no expected result equals.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(ScriptFiles, AScriptThatCannotBeReadIsMalformedWithAMessage) {
    const std::filesystem::path scripts = dir_ / "scripts";
    std::filesystem::create_directories(scripts / "a directory");
    std::ofstream(scripts / "locked.txt") << "pref set int money 1\n";
    std::filesystem::permissions(scripts / "locked.txt", std::filesystem::perms::none);
    // The unprivileged user must reach the folder to be refused the file.
    std::filesystem::permissions(dir_, std::filesystem::perms::owner_all | std::filesystem::perms::others_exec);
    // Search permission on the folder also matters for the missing file: without it the system
    // would answer "Permission denied" instead of "No such file or directory".
    std::filesystem::permissions(scripts, std::filesystem::perms::owner_all | std::filesystem::perms::others_all);

    struct Case {
        std::filesystem::path path;
        const char* says;
    };
    const Case cases[] = {
        {scripts / "a directory", "cannot read the script: it is a directory"},
        {scripts / "locked.txt", "cannot read the script: Permission denied"},
        {scripts / "missing.txt", "cannot read the script: No such file or directory"},
    };
    for (const Case& c : cases) {
        std::string message;
        EXPECT_EQ(runFileUnprivileged(c.path.string(), &message), 2) << c.path << ": " << message;
        // The whole text is compared. There is no line number, as no line was ever read.
        EXPECT_EQ(message, c.path.string() + ": " + c.says + "\n");
    }
    EXPECT_EQ(Prefs::getInt("money", -1), -1);
}

}  // namespace
