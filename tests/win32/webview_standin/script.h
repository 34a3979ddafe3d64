// The steps of VELQUIN_WEBVIEW_STANDIN_SCRIPT, played on the queue's thread: each waits for its
// condition (what it needs to exist, or the transcript line it awaits) at most 60 s, and starts
// only once the work of the step before is done.
#pragma once

namespace standin {

// Reads the script, once, and starts playing it.
void start_script();

}  // namespace standin
