#pragma once
// A display of the test's own making: a socket where Xlib looks for ":N",
// at a number held by a lock file as an X server holds it, so that no Xvfb
// takes it meanwhile. It relays each client to a real server, so that the
// test sees the moment a program connects, or it never answers at all.

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace e2e {

class FakeDisplay {
public:
    // `relayTo`: ":M", a real server on this machine; empty: accept
    // clients, read what they send and never answer. `record`: keep what
    // each client sends, for sent().
    explicit FakeDisplay(const std::string& relayTo = "", bool record = false);
    ~FakeDisplay();
    FakeDisplay(const FakeDisplay&) = delete;
    FakeDisplay& operator=(const FakeDisplay&) = delete;

    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    const std::string& display() const { return display_; }  // ":N"

    // Clients accepted so far; when the last one was.
    int clients() const { return clients_; }
    std::chrono::steady_clock::time_point lastAccepted() const;
    // Bytes the clients have sent, all told.
    long received() const { return received_; }
    // What client `index` (0 for the first accepted) has sent so far, when
    // recording; when it last sent anything.
    std::string sent(int index) const;
    std::chrono::steady_clock::time_point lastReceived() const;

private:
    bool listenAt(int number);
    void run();

    std::string relayTo_;
    bool record_;
    mutable std::mutex recordLock_;
    std::vector<std::string> sent_;  // by client, when recording
    std::string display_, error_, socketPath_, lockPath_;
    int listeners_[2] = {-1, -1};  // abstract and file-system names
    int wake_[2] = {-1, -1};
    std::atomic<int> clients_{0};
    std::atomic<long> received_{0};
    std::atomic<std::chrono::steady_clock::rep> acceptedAt_{0};
    std::atomic<std::chrono::steady_clock::rep> receivedAt_{0};
    std::thread thread_;
};

}  // namespace e2e
