#pragma once
// The exit statuses of accessgate's programs. The gate lets a caller go on only after
// the access-granted screen, so every other way out reports failure. Constants alone,
// so that the static start-up command may include them too.

namespace accessgate::exit_status {

inline constexpr int kGranted = 0;
// A run-time error was reported.
inline constexpr int kRuntimeError = 1;
// A start-up check failed or the command line was refused: nothing was shown.
inline constexpr int kStartupFailure = 2;
// Ended by signal N from outside: kSignalBase + N, as a shell reports it.
inline constexpr int kSignalBase = 128;
// The display went away: the terminal hung up or its input ended, or the window's
// display server is gone. As for a hang-up (SIGHUP is 1 on every Linux).
inline constexpr int kDisplayLost = kSignalBase + 1;

}  // namespace accessgate::exit_status
