// vantori-server: the dedicated room server.
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string>

#include "server/room_server.h"

namespace {

// The handler only sets this flag, of a type that a signal handler may write; the main loop reads
// it between steps and does the actual stopping.
volatile std::sig_atomic_t stopRequested = 0;
void onSignal(int) { stopRequested = 1; }

const char* kUsage =
    "usage: vantori-server [options]\n"
    "\n"
    "  --config FILE      read settings from FILE (key = value lines; see\n"
    "                     packaging/vantori-server.conf for every key and its default)\n"
    "  --port N           UDP port to listen on (default 7350; overrides the file)\n"
    "  --bind ADDRESS     IPv4 address to listen on (default 0.0.0.0)\n"
    "  --log-file FILE    also log to FILE, rotated by size\n"
    "  --log-level LEVEL  error, warn, info (default) or debug\n"
    "  --help             show this text\n"
    "\n"
    "Stops cleanly on SIGTERM or SIGINT: clients are told and rooms closed.\n";

// Exit status 2 covers bad options and bad settings; a server that fails to start exits with 1.
int usageError(const std::string& what) {
    std::cerr << "vantori-server: " << what << "\n(try vantori-server --help)\n";
    return 2;
}

}  // namespace

// Options are collected first and applied after the file, so their order does not matter: "--port
// 8000 --config FILE" still listens on 8000. When an option is repeated, the last value counts.
int main(int argc, char** argv) {
    server::ServerConfig cfg;
    std::string configFile, port, bind, logFile, logLevel;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::cout << kUsage;
            return 0;
        }
        std::string* target = a == "--config" ? &configFile : a == "--port" ? &port : a == "--bind" ? &bind
                            : a == "--log-file" ? &logFile : a == "--log-level" ? &logLevel : nullptr;
        if (!target) return usageError("unknown option '" + a + "'");
        // An empty value is refused because an empty string means "not given" further down.
        if (i + 1 >= argc || !*argv[i + 1]) return usageError(a + " needs a value");
        *target = argv[++i];
    }
    std::string error;
    if (!configFile.empty() && !server::loadConfigFile(configFile, cfg, error)) return usageError(error);
    // Command-line values go through the same parser as the file.
    std::string overrides;
    // Each given option becomes a settings line, so "--port 8000" turns into "port = 8000".
    if (!port.empty()) overrides += "port = " + port + "\n";
    if (!bind.empty()) overrides += "bind = " + bind + "\n";
    if (!logFile.empty()) overrides += "log_file = " + logFile + "\n";
    if (!logLevel.empty()) overrides += "log_level = " + logLevel + "\n";
    if (!overrides.empty() && !server::parseConfig(overrides, cfg, error)) return usageError(error);

    server::RoomServer srv(cfg);
    if (!srv.start(error)) {
        srv.log().error(error);
        return 1;
    }
    // The braces zero the flags, so SA_RESTART is off and a signal can interrupt a blocking system
    // call instead of having it resumed.
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    // Without this, writing to a pipe whose reader has gone, such as piped log output, would end
    // the process; now the write just fails.
    std::signal(SIGPIPE, SIG_IGN);
    while (!stopRequested) srv.step(20);
    srv.log().info("stop requested; closing rooms and telling clients");
    srv.shutdown(500);
    return 0;
}
