// A small UDP proxy on loopback that loses, delays and so reorders datagrams, for the soak test.
// It only ever talks to 127.0.0.1, and its thread stops by itself after `maxSeconds`.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <queue>
#include <random>
#include <thread>
#include <vector>

namespace nettest {

// Relays datagrams between many clients and one server, dropping some and holding the others back
// for a random time. The constructor binds the listening socket and starts a thread in run, which
// alone uses the client map, the queue and the random generator until the destructor joins it.
// Each client address gets its own upstream socket, so the server sees separate peers and a reply
// is matched to its client by the socket it arrives on. Both directions pass through schedule, and
// run sends each datagram when it falls due.
class LossyProxy {
public:
    struct Link {
        double loss = 0.05;   ///< fraction of datagrams dropped, each way
        int delayMs = 80;     ///< mean one-way delay
        int jitterMs = 30;    ///< uniform spread around the mean
    };
    // The fixed default seed repeats the same random sequence, but which datagram meets which draw
    // still depends on arrival order.
    LossyProxy(std::uint16_t serverPort, Link link, double maxSeconds, std::uint32_t seed = 1234)
        : serverPort_(serverPort), link_(link), rng_(seed) {
        listen_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
        // Port 0 makes the system choose a free port; getsockname then reads the choice back into
        // a.
        sockaddr_in a = loopback(0);
        ::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        ::getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        // The cast is needed because a duration in fractional seconds does not convert implicitly
        // to the clock's integer ticks.
        deadline_ = std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                            std::chrono::duration<double>(maxSeconds));
        // Started last, because run uses the socket, port and deadline set above.
        thread_ = std::thread([this] { run(); });
    }
    // The thread must end before the sockets it polls are closed. Datagrams still queued are
    // discarded.
    ~LossyProxy() {
        stop_ = true;
        thread_.join();
        for (auto& [k, c] : clients_) ::close(c.upstream);
        ::close(listen_);
    }
    // Set before the thread starts and not changed afterwards, so it needs no lock.
    std::uint16_t port() const { return port_; }
    std::uint64_t forwarded() const { return forwarded_; }
    std::uint64_t droppedCount() const { return dropped_; }

private:
    // addr is where replies go, and upstream is the socket that speaks to the server for this
    // client.
    struct Client {
        sockaddr_in addr;
        int upstream;
    };
    struct Pending {
        std::chrono::steady_clock::time_point due;
        // Socket to send from: the client's upstream towards the server, or listen_ towards the
        // client, so that replies come from the port the client addressed.
        int fd;
        sockaddr_in to;
        // A copy of its own, because run reuses its buffer for the next datagram.
        std::vector<char> bytes;
        // With std::greater the priority queue keeps the earliest due time on top.
        bool operator>(const Pending& o) const { return due > o.due; }
    };
    static sockaddr_in loopback(std::uint16_t port) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return a;
    }
    void schedule(int fd, const sockaddr_in& to, const char* data, std::size_t n) {
        // The draw lies in [0, 1), so a loss of 0 drops nothing and a loss of 1 drops everything.
        if (std::uniform_real_distribution<double>(0, 1)(rng_) < link_.loss) {
            ++dropped_;
            return;
        }
        // A mean of 80 with a jitter of 30 gives 50 to 110 ms. A jitter larger than the mean can
        // give a negative delay, which simply makes the datagram due at once.
        int d = link_.delayMs + std::uniform_int_distribution<int>(-link_.jitterMs, link_.jitterMs)(rng_);
        queue_.push({std::chrono::steady_clock::now() + std::chrono::milliseconds(d), fd, to, std::vector<char>(data, data + n)});
    }
    // Alternates between reading the sockets and sending what is due. The poll waits at most 1 ms,
    // which bounds how late a queued datagram leaves when the link is idle and how long the
    // destructor waits for an idle thread.
    void run() {
        char buf[65536];
        while (!stop_ && std::chrono::steady_clock::now() < deadline_) {
            // Rebuilt on each pass because clients_ may have grown. Slot 0 is the listening
            // socket, and keys runs parallel to fds, so its first entry is only a filler.
            std::vector<pollfd> fds{{listen_, POLLIN, 0}};
            std::vector<std::uint64_t> keys{0};
            for (auto& [k, c] : clients_) {
                fds.push_back({c.upstream, POLLIN, 0});
                keys.push_back(k);
            }
            ::poll(fds.data(), fds.size(), 1);
            for (std::size_t i = 0; i < fds.size(); ++i) {
                if (!(fds[i].revents & POLLIN)) continue;
                // The cap of 256 stops one busy socket from holding up the others and the send
                // queue.
                for (int burst = 0; burst < 256; ++burst) {
                    sockaddr_in from{};
                    socklen_t len = sizeof from;
                    ssize_t n = ::recvfrom(fds[i].fd, buf, sizeof buf, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &len);
                    // Only a negative result ends the burst; an empty datagram gives 0 and is
                    // passed on.
                    if (n < 0) break;
                    if (i == 0) {
                        // Packs the 32-bit address above the 16-bit port. Both stay in network
                        // byte order, as the key is only compared for identity.
                        std::uint64_t key = (std::uint64_t(from.sin_addr.s_addr) << 16) | from.sin_port;
                        auto it = clients_.find(key);
                        if (it == clients_.end()) {
                            // First datagram from this address: it gets a socket of its own, which
                            // is polled from the next pass on.
                            int up = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
                            sockaddr_in any = loopback(0);
                            ::bind(up, reinterpret_cast<sockaddr*>(&any), sizeof any);
                            it = clients_.emplace(key, Client{from, up}).first;
                        }
                        schedule(it->second.upstream, loopback(serverPort_), buf, static_cast<std::size_t>(n));
                    } else {
                        schedule(listen_, clients_.at(keys[i]).addr, buf, static_cast<std::size_t>(n));
                    }
                }
            }
            auto now = std::chrono::steady_clock::now();
            while (!queue_.empty() && queue_.top().due <= now) {
                // p refers into the queue, so pop has to come after its last use.
                const Pending& p = queue_.top();
                ::sendto(p.fd, p.bytes.data(), p.bytes.size(), 0, reinterpret_cast<const sockaddr*>(&p.to), sizeof p.to);
                ++forwarded_;
                queue_.pop();
            }
        }
    }
    std::uint16_t serverPort_, port_ = 0;
    Link link_;
    std::mt19937 rng_;
    int listen_ = -1;
    std::map<std::uint64_t, Client> clients_;
    std::priority_queue<Pending, std::vector<Pending>, std::greater<Pending>> queue_;
    std::atomic<bool> stop_{false};
    std::chrono::steady_clock::time_point deadline_;
    std::thread thread_;
    // Atomic because the test reads the counts while the thread is still adding to them.
    std::atomic<std::uint64_t> forwarded_{0}, dropped_{0};
};

}  // namespace nettest
