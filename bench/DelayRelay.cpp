/*
 * Relays each accepted loopback TCP connection to a unix socket on one worker thread, holding
 * every received chunk until its own due time before sending it on. The constructor binds and
 * starts Run, and the destructor wakes Run through a pipe and joins it, so Run alone owns the
 * links and only Trips is read from other threads. Each pass of Run builds a poll set from the
 * links and sleeps until input, writability, a stop request or the earliest due chunk. It then
 * accepts new clients, reads and flushes both ways of every link, and closes the links marked
 * dead.
 */
#include "DelayRelay.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <list>
#include <optional>
#include <poll.h>
#include <stdexcept>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using TClock = std::chrono::steady_clock;

// A chunk as one recv returned it, with the time it may leave; Sent counts the bytes already sent,
// so a partial send resumes at that offset.
struct TPiece {
    TClock::time_point Due;
    std::string Bytes;
    size_t Sent = 0;
};

// One direction of a connection.
struct TWay {
    int From = -1, To = -1;
    std::deque<TPiece> Queue;
    bool Ended = false;   // From has closed or failed
    bool Blocked = false; // To would not take more at the last try
};

struct TLink {
    TWay Up, Down; // client to server, server to client
    bool Dead = false;
    // Starts true so that a client's first bytes count as a round trip.
    bool Answered = true; // the server has spoken since the client last did
};

void NonBlocking(int fd) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

// The server's answers are small and wait on each other: no coalescing delay on our side either.
void NoDelay(int fd) {
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

// Returns a connected descriptor or -1; the socket is still blocking here, so the connect waits
// for the server.
int ConnectUnix(const std::string& path) {
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0)
        return -1;
    sockaddr_un to{};
    to.sun_family = AF_UNIX;
    // sun_path needs room for the terminating zero that the memcpy below copies, so a path exactly
    // as long as sun_path is refused.
    if (path.size() >= sizeof to.sun_path) {
        close(fd);
        return -1;
    }
    std::memcpy(to.sun_path, path.c_str(), path.size() + 1);
    if (connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Reads what From has; false when it has ended.
void Receive(TWay& way, std::chrono::milliseconds delay) {
    char buffer[65536];
    for (;;) {
        ssize_t n = recv(way.From, buffer, sizeof buffer, 0);
        if (n > 0) {
            // Each chunk gets its due time on arrival, so chunks read 1 ms apart with a 50 ms
            // delay also leave 1 ms apart.
            way.Queue.push_back({TClock::now() + delay, std::string(buffer, size_t(n))});
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        if (n < 0 && errno == EINTR)
            continue;
        // A zero return (orderly close) or any other error ends this way; the chunks already
        // queued still go out.
        way.Ended = true;
        return;
    }
}

// Passes on every piece whose delay is over; false when To has failed.
bool Deliver(TWay& way) {
    // Cleared first, so it stays set only when a send in this call hits EAGAIN.
    way.Blocked = false;
    const auto now = TClock::now();
    while (!way.Queue.empty() && way.Queue.front().Due <= now) {
        TPiece& p = way.Queue.front();
        ssize_t n = send(way.To, p.Bytes.data() + p.Sent, p.Bytes.size() - p.Sent, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                way.Blocked = true;
                return true;
            }
            return false;
        }
        p.Sent += size_t(n);
        // A short send leaves the piece at the front, which keeps the byte order.
        if (p.Sent == p.Bytes.size())
            way.Queue.pop_front();
    }
    return true;
}

} // namespace

TDelayRelay::TDelayRelay(std::string target, std::chrono::milliseconds delay)
    : Target(std::move(target)), Delay(delay) {
    Listener = socket(AF_INET, SOCK_STREAM, 0);
    // The port is left at zero, so the kernel picks a free one, and getsockname reads it back for
    // ListenPort.
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof at;
    if (Listener < 0 || bind(Listener, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 ||
        listen(Listener, 64) != 0 || getsockname(Listener, reinterpret_cast<sockaddr*>(&at), &size) != 0 ||
        pipe(Wake) != 0) {
        std::string why = std::strerror(errno);
        if (Listener >= 0)
            close(Listener);
        throw std::runtime_error("the relay cannot listen: " + why);
    }
    ListenPort = ntohs(at.sin_port);
    // Non-blocking so that Run's accept loop ends with an error once the backlog is empty.
    NonBlocking(Listener);
    // The thread starts last, once every field that Run reads is set.
    Worker = std::thread([this] { Run(); });
}

TDelayRelay::~TDelayRelay() {
    char stop = 1;
    (void)!write(Wake[1], &stop, 1);
    // Joined before the descriptors are closed, so Run never polls one that has been closed under
    // it.
    Worker.join();
    close(Listener);
    close(Wake[0]);
    close(Wake[1]);
}

void TDelayRelay::Run() {
    std::list<TLink> links;
    for (;;) {
        std::vector<pollfd> fds = {{Wake[0], POLLIN, 0}, {Listener, POLLIN, 0}};
        std::optional<TClock::time_point> next;
        for (TLink& l : links) {
            for (TWay* w : {&l.Up, &l.Down}) {
                short events = w->Ended ? 0 : POLLIN;
                fds.push_back({w->From, events, 0});
                // A blocked way waits for POLLOUT instead of a timer; otherwise its front chunk's
                // due time can shorten the sleep.
                if (w->Blocked)
                    fds.push_back({w->To, POLLOUT, 0});
                else if (!w->Queue.empty())
                    next = std::min(next.value_or(w->Queue.front().Due), w->Queue.front().Due);
            }
        }
        timespec wait{};
        timespec* timeout = nullptr;
        if (next) {
            // A due time already past gives a zero timeout; with 1.5 s left, tv_sec is 1 and
            // tv_nsec is 500000000.
            auto left = std::max(TClock::duration::zero(), *next - TClock::now());
            auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
            wait.tv_sec = time_t(ns / 1000000000);
            wait.tv_nsec = long(ns % 1000000000);
            timeout = &wait;
        }
        // A ppoll error other than EINTR ends the worker in the same way a stop request does.
        if (ppoll(fds.data(), fds.size(), timeout, nullptr) < 0 && errno != EINTR)
            break;
        if (fds[0].revents)
            break;
        if (fds[1].revents & POLLIN) {
            for (int client; (client = accept(Listener, nullptr, nullptr)) >= 0;) {
                int server = ConnectUnix(Target);
                // When the server cannot be reached, the client is closed at once and accepting
                // goes on.
                if (server < 0) {
                    close(client);
                    continue;
                }
                NonBlocking(client);
                NonBlocking(server);
                NoDelay(client);
                TLink& l = links.emplace_back();
                l.Up.From = l.Down.To = client;
                l.Up.To = l.Down.From = server;
            }
        }
        // Every way is tried on each pass, not only those ppoll flagged; on non-blocking sockets
        // an idle try returns at once.
        for (TLink& l : links) {
            for (TWay* w : {&l.Up, &l.Down}) {
                if (!w->Ended) {
                    size_t before = w->Queue.size();
                    Receive(*w, Delay);
                    if (w->Queue.size() > before) {
                        // Example: the client sends (Trips 1), the server answers, and the client
                        // sends again (Trips 2); two client chunks in a row count once.
                        if (w == &l.Up && l.Answered)
                            ++Trips;
                        l.Answered = w == &l.Down;
                    }
                }
                if (!Deliver(*w))
                    l.Dead = true;
                // A side that has closed ends the link once what it sent has arrived.
                if (w->Ended && w->Queue.empty())
                    l.Dead = true;
            }
        }
        for (auto it = links.begin(); it != links.end();) {
            if (it->Dead) {
                // Down uses the same two descriptors as Up, so closing Up's pair releases the
                // whole link.
                close(it->Up.From);
                close(it->Up.To);
                it = links.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (TLink& l : links) {
        close(l.Up.From);
        close(l.Up.To);
    }
}
