// The log file stays under its size: it rotates to FILE.1, FILE.2 ... and keeps only so many.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

#include "platform/log.h"

namespace {

using namespace engine;
namespace fs = std::filesystem;

std::string read(const fs::path& p) {
    std::ifstream f(p);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

class LogFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("vantori-log-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        file = (dir / "vantori.log").string();
    }
    void TearDown() override {
        Log::setFile("");
        Log::setFileLimit(1u << 20, 3);
        fs::remove_all(dir);
    }
    fs::path dir;
    std::string file;
};

/// "line NN ..........." : 19 characters, 20 bytes with the newline.
std::string line(int n) { return std::string("line ") + (n < 10 ? "0" : "") + std::to_string(n) + " ..........."; }

std::string lines(int from, int to) {
    std::string s;
    for (int i = from; i <= to; ++i) s += line(i) + "\n";
    return s;
}

TEST_F(LogFileTest, RotatesPastItsSizeAndKeepsOnlySoMany) {
    Log::setFileLimit(100, 2);
    Log::setFile(file);
    // The sixth line takes a file past 100 bytes; it rotates after it.
    for (int i = 0; i < 40; ++i) Log::info(line(i));
    EXPECT_EQ(read(file), lines(36, 39));
    EXPECT_EQ(read(file + ".1"), lines(30, 35));
    EXPECT_EQ(read(file + ".2"), lines(24, 29));
    EXPECT_FALSE(fs::exists(file + ".3")) << "only two earlier files are kept";
}

TEST_F(LogFileTest, AnOversizedFileFromAnEarlierRunIsRotatedOnOpen) {
    {
        std::ofstream old(file);
        old << std::string(500, 'x') << '\n';
    }
    Log::setFileLimit(100, 3);
    Log::setFile(file);
    Log::info("a new run");
    EXPECT_EQ(read(file), "a new run\n");
    EXPECT_EQ(fs::file_size(file + ".1"), 501u);
}

}  // namespace
