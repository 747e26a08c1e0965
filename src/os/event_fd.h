#pragma once
// A non-blocking eventfd: one thread raises it, another's poll wakes on it.
namespace accessgate {

class EventFd {
  public:
    // Throws HostError when the kernel refuses; `what` names the event in the message.
    explicit EventFd(const char* what);
    ~EventFd();
    EventFd(const EventFd&) = delete;
    EventFd& operator=(const EventFd&) = delete;

    int fd() const { return fd_; }
    // Safe from any thread; a full counter still wakes the poller.
    void raise() const;
    // Clears what was raised, without waiting.
    void clear() const;

  private:
    int fd_;
};

}  // namespace accessgate
