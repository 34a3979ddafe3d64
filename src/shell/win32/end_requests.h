#pragma once
// Ends of the shell that come from outside its windows: console control events (Ctrl-C, the
// console closed, logging off, shutting down) and the end of the Windows session, handed to the
// application's end-request hook.
namespace velquin::shell {

class AppState;

namespace win32 {

// Before the loop runs.
void watch_console_events(AppState& app);

// WM_ENDSESSION: Windows ends the process once the message returns, so the hook runs now
// and the process ends after it, without the run events.
void end_for_session(AppState& app);

}  // namespace win32
}  // namespace velquin::shell
