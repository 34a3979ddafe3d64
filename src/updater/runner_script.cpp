/*
 * Builds the runner script text for cmd and for sh. The cmd lines get the executable and installer
 * names through {0} and {1}, and read the folders from TEMP and MARVO_INSTALL_DIR. The sh script
 * has its values prepended as single-quoted assignments to a fixed body and takes the PID as $1.
 * Both wait for the app to end, run the installer silently into the install folder, delete it,
 * relaunch the app if present, and delete themselves.
 */
#include "updater/runner_script.h"

#include <array>

namespace velquin::updater {
namespace {

// While tasklist still lists the image, find succeeds and the loop goes round again, with ping -n
// 2 as a pause. After 90 tries the script runs the installer anyway. RC is saved before del so the
// script exits with the installer's code.
constexpr std::array<std::string_view, 18> kCmdLines{
    "@echo off",
    "setlocal enabledelayedexpansion",
    "set /a tries=0",
    ":wait",
    "tasklist /FI \"IMAGENAME eq {0}\" 2>NUL | find /I \"{0}\" >NUL",
    "if not errorlevel 1 (",
    "  set /a tries+=1",
    "  if !tries! GEQ 90 goto :run",
    "  ping -n 2 127.0.0.1 >NUL",
    "  goto :wait",
    ")",
    ":run",
    "\"%TEMP%\\{1}\" /S /D=%MARVO_INSTALL_DIR%",
    "set RC=%ERRORLEVEL%",
    "del \"%TEMP%\\{1}\" >NUL 2>&1",
    "if exist \"%MARVO_INSTALL_DIR%\\{0}\" start \"\" \"%MARVO_INSTALL_DIR%\\{0}\"",
    "del \"%~f0\" >NUL 2>&1",
    "exit /b %RC%",
};

// The values are assigned once at the top, single-quoted, so nothing in them is interpreted.
constexpr std::string_view kPosixBody = R"sh(pid=$1
running() {
  kill -0 "$pid" 2>/dev/null || return 1
  if stat=$(cat "/proc/$pid/stat" 2>/dev/null); then
    rest=${stat##*) }
    [ "${rest%% *}" = Z ] && return 1
  fi
  if link=$(readlink "/proc/$pid/exe" 2>/dev/null); then
    [ "$link" = "$MARVO_INSTALL_DIR/$exe" ] || [ "$link" = "$MARVO_INSTALL_DIR/$exe (deleted)" ] || return 1
  fi
  return 0
}
tries=0
while running; do
  tries=$((tries + 1))
  [ "$tries" -ge 90 ] && break
  sleep 1
done
installer="$(dirname -- "$0")/$installer_name"
rc=1
# What is hashed is what runs: a copy in a folder made for this user alone.
if [ -f "$installer" ] && [ ! -L "$installer" ] &&
   run_dir=$(mktemp -d "$(dirname -- "$0")/marvo-run.XXXXXX"); then
  copy="$run_dir/$installer_name"
  if cp -- "$installer" "$copy" && [ "$(sha256sum < "$copy" | cut -c1-64)" = "$sha256" ]; then
    chmod u+x "$copy"
    "$copy" /S "/D=$MARVO_INSTALL_DIR"
    rc=$?
  fi
  rm -rf -- "$run_dir"
fi
rm -f -- "$installer"
if [ -f "$MARVO_INSTALL_DIR/$exe" ]; then
  "$MARVO_INSTALL_DIR/$exe" &
fi
rm -f -- "$0"
exit $rc
)sh";

// One pass, so that an inserted text holding "{0}" or "{1}" stays as it is.
std::string fill(std::string_view line, std::string_view zero, std::string_view one) {
    std::string filled;
    for (std::size_t at = 0; at < line.size();) {
        // For example, fill("{0}-{1}", "a{1}", "b") gives "a{1}-b", because inserted text is never
        // rescanned.
        if (line.substr(at, 3) == "{0}" || line.substr(at, 3) == "{1}") {
            filled += line[at + 1] == '0' ? zero : one;
            at += 3;
        } else {
            filled.push_back(line[at++]);
        }
    }
    return filled;
}

std::string single_quoted(std::string_view value) {
    std::string quoted = "'";
    for (const char c : value) {
        // Each quote becomes close, escaped quote, reopen. For example, it's becomes 'it'\''s'.
        if (c == '\'') {
            quoted += "'\\''";
        } else {
            quoted.push_back(c);
        }
    }
    return quoted + "'";
}

}  // namespace

std::string cmd_runner_script(std::string_view executable_name, std::string_view installer_name) {
    std::string script;
    for (const std::string_view line : kCmdLines) {
        script += fill(line, executable_name, installer_name);
        // cmd scripts are written with CRLF line ends.
        script += "\r\n";
    }
    return script;
}

std::string posix_runner_script(std::string_view executable_name, std::string_view installer_name,
                                std::string_view sha256) {
    // The assignments come before the body, so $exe, $installer_name and $sha256 there are these
    // values. The body compares the hash with sha256sum's output. The lower-case hash that
    // verified_hash returns, equal to the hash tool's lowered output, fits that comparison.
    std::string script = "#!/bin/sh\n";
    script += "exe=" + single_quoted(executable_name) + "\n";
    script += "installer_name=" + single_quoted(installer_name) + "\n";
    script += "sha256=" + single_quoted(sha256) + "\n";
    script += kPosixBody;
    return script;
}

}  // namespace velquin::updater
