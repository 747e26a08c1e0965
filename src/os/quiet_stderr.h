#pragma once
// Standard error pointed at /dev/null for a while: libraries probing for a sound
// device or a display print their failures there, which would land on the terminal
// the gate is started from (or takes over). Use it only while no other thread runs:
// they would lose their standard error for that moment too.
namespace accessgate {

class QuietStandardError {
  public:
    QuietStandardError();
    ~QuietStandardError();  // puts standard error back
    QuietStandardError(const QuietStandardError&) = delete;
    QuietStandardError& operator=(const QuietStandardError&) = delete;

  private:
    int saved_ = -1;
};

}  // namespace accessgate
