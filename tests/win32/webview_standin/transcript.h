// What the stand-in saw and did, one event per line, appended to the file named by
// VELQUIN_WEBVIEW_STANDIN_TRANSCRIPT at once (a test may read it while the program runs). The
// lines stay in memory too: the script's await steps look for them there.
#pragma once

#include <string>
#include <vector>

namespace standin {

void record(const std::string& line);

// The lines recorded so far, oldest first.
const std::vector<std::string>& recorded();

// A document-created script's text, beside the transcript as <transcript>.script<index>.js.
void save_script_text(int index, const std::string& text);

}  // namespace standin
