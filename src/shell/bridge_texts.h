#pragma once
// The bridge's own answers, the same from every host (docs/page-api.md lists them).
namespace velquin::shell::texts {

inline constexpr const char* kWindowClosed = "the window was closed";
inline constexpr const char* kNavigatedAway = "the calling page has navigated away";
inline constexpr const char* kInvalidMessage = "invalid bridge message";
inline constexpr const char* kTooLarge = "the call's arguments are too large to be read";

}  // namespace velquin::shell::texts
