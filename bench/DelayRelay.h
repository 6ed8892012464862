#pragma once
// A TCP relay that stands for a distant database server: it listens on a port of 127.0.0.1 and
// passes every connection on to a local server (a unix socket, as the test server listens on),
// holding each piece of data for a fixed delay in each direction. Nothing on the machine's network
// changes; only the programs that connect to the relay's port see the distance.
//
// The pieces are held, not paced: a piece leaves when its own delay is over, whatever follows it,
// so the relay adds latency without cutting the bandwidth.
#include <atomic>
#include <chrono>
#include <string>
#include <thread>

class TDelayRelay {
public:
    // Starts relaying to the unix socket at target; throws std::runtime_error when it cannot listen.
    TDelayRelay(std::string target, std::chrono::milliseconds delay);
    ~TDelayRelay();
    TDelayRelay(const TDelayRelay&) = delete;
    TDelayRelay& operator=(const TDelayRelay&) = delete;

    // The port on 127.0.0.1 to connect to.
    int Port() const { return ListenPort; }
    // Round trips so far: the times a client spoke after the server had answered it (or first),
    // over all connections. What a distant server costs, whatever the load of the machine.
    long RoundTrips() const { return Trips.load(); }

private:
    std::string Target;
    std::chrono::milliseconds Delay;
    int Listener = -1;
    int Wake[2] = {-1, -1};
    int ListenPort = 0;
    std::atomic<long> Trips{0};
    std::thread Worker;

    void Run();
};
